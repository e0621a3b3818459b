// What the machine does to the data file: a file or folder the user cannot write, a disk that fills up in the
// middle of a batch, a process killed in the middle of one.
#include "common/UException.h"
#include "common/UntPublic.h"
#include "data/DataFileLock.h"
#include "data/Engine.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "support/TestFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a start (lock, connect, let go, as the program does it) showed.
struct TStart {
    bool connected = false;
    QString message;
};

TStart StartOn(const QString& file, TRecordingMessages& messages) {
    messages.Clear();
    LockDataFile(file);
    gDbAccess->Connect();
    TStart s{gDbAccess->Connection->Connected(), QString()};
    if (!messages.shown.empty()) s.message = messages.shown[0].text;
    gDbAccess->Connection->Close();
    ReleaseDataFile(file);
    return s;
}

constexpr uid_t kNobody = 65534;

// Runs f in a child process and returns what it handed back; empty when the child died first. The child
// ends without tearing down anything of the test's own state.
QByteArray InChild(const std::function<QByteArray()>& f) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const QByteArray out = f();
        const bool written = write(fds[1], out.constData(), size_t(out.size())) == out.size();
        _exit(written ? 0 : 2);
    }
    close(fds[1]);
    QByteArray got;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        got.append(buf, int(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got;
}

// Permissions do not stop root; the start runs in a child that has become nobody. Returns false with the
// reason when the child could not become nobody.
bool StartAsNobody(const QString& file, TRecordingMessages& messages, TStart& result, QString& why) {
    const QByteArray got = InChild([&] {
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0 || getuid() != kNobody)
            return QByteArray("-");
        const TStart s = StartOn(file, messages);
        return (s.connected ? "1" : "0") + s.message.toUtf8();
    });
    if (got.isEmpty() || got == "-") {
        why = QStringLiteral("running as root and the process cannot become nobody (uid 65534)");
        return false;
    }
    result = {got.startsWith('1'), QString::fromUtf8(got.mid(1))};
    return true;
}

void SetMode(const QString& path, mode_t mode) {
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// Every folder above dir lets others through, so that nobody reaches the data file.
bool OthersReach(const QString& dir) {
    for (QString d = QFileInfo(dir).absolutePath(); d != QLatin1String("/");
         d = QFileInfo(d).absolutePath()) {
        struct stat st {};
        if (stat(QFile::encodeName(d).constData(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    }
    return true;
}

// A small disk of its own, mounted for one test and taken away after it; only root may mount one. The
// mount is made in a mount namespace of this process where it can, so that a test that dies leaves none.
class TSmallDisk {
public:
    bool Mount(const QString& folder, int kilobytes, QString& why) {
        if (geteuid() != 0) {
            why = QStringLiteral("mounting a small disk needs root");
            return false;
        }
        if (unshare(CLONE_NEWNS) == 0) mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
        if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
            why = QStringLiteral("mount -t tmpfs refused: ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_folder = folder;
        return true;
    }
    ~TSmallDisk() {
        if (!m_folder.isEmpty()) umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }

private:
    QString m_folder;
};

} // namespace

// A disk that fails reads of data files on request: a wrapper around the system's file layer of the engine,
// installed as its default for the test.
namespace flaky {

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
int g_failFrom = -1; // the read (counted from arming) that fails first; -1: none
int g_failCount = 0; // how many reads fail from there
int g_reads = 0;

struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool mainDb;
};

int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
    auto* file = reinterpret_cast<File*>(f);
    if (file->mainDb && g_failFrom >= 0) {
        const int read = g_reads++;
        if (read >= g_failFrom && read < g_failFrom + g_failCount) return SQLITE_IOERR_READ;
    }
    return file->real->pMethods->xRead(file->real, buf, n, at);
}
#define FORWARD(name, sig, args)                                                                             \
    int name sig {                                                                                           \
        auto* file = reinterpret_cast<File*>(f);                                                             \
        return file->real->pMethods->x##name args;                                                           \
    }
FORWARD(Write, (sqlite3_file * f, const void* b, int n, sqlite3_int64 o), (file->real, b, n, o))
FORWARD(Truncate, (sqlite3_file * f, sqlite3_int64 s), (file->real, s))
FORWARD(Sync, (sqlite3_file * f, int fl), (file->real, fl))
FORWARD(FileSize, (sqlite3_file * f, sqlite3_int64* s), (file->real, s))
FORWARD(Lock, (sqlite3_file * f, int l), (file->real, l))
FORWARD(Unlock, (sqlite3_file * f, int l), (file->real, l))
FORWARD(CheckReservedLock, (sqlite3_file * f, int* r), (file->real, r))
FORWARD(FileControl, (sqlite3_file * f, int op, void* a), (file->real, op, a))
FORWARD(SectorSize, (sqlite3_file * f), (file->real))
FORWARD(DeviceCharacteristics, (sqlite3_file * f), (file->real))
FORWARD(ShmMap, (sqlite3_file * f, int p, int s, int e, void volatile** a), (file->real, p, s, e, a))
FORWARD(ShmLock, (sqlite3_file * f, int o, int n, int fl), (file->real, o, n, fl))
FORWARD(ShmUnmap, (sqlite3_file * f, int d), (file->real, d))
#undef FORWARD
void ShmBarrier(sqlite3_file* f) {
    auto* file = reinterpret_cast<File*>(f);
    file->real->pMethods->xShmBarrier(file->real);
}
int Close(sqlite3_file* f) {
    auto* file = reinterpret_cast<File*>(f);
    const int rc = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
    sqlite3_free(file->real);
    return rc;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->base.pMethods = nullptr;
    file->real = static_cast<sqlite3_file*>(sqlite3_malloc(g_real->szOsFile));
    std::memset(file->real, 0, size_t(g_real->szOsFile));
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        sqlite3_free(file->real);
        return rc;
    }
    file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    file->base.pMethods = &g_methods;
    return SQLITE_OK;
}

// Installs the wrapper as the engine's default once.
void Install() {
    if (g_real) return;
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.zName = "flaky";
    g_vfs.szOsFile = int(sizeof(File));
    g_vfs.xOpen = Open;
    g_methods.iVersion = 2; // no memory-mapped reads: every read goes through Read
    g_methods.xClose = Close;
    g_methods.xRead = Read;
    g_methods.xWrite = Write;
    g_methods.xTruncate = Truncate;
    g_methods.xSync = Sync;
    g_methods.xFileSize = FileSize;
    g_methods.xLock = Lock;
    g_methods.xUnlock = Unlock;
    g_methods.xCheckReservedLock = CheckReservedLock;
    g_methods.xFileControl = FileControl;
    g_methods.xSectorSize = SectorSize;
    g_methods.xDeviceCharacteristics = DeviceCharacteristics;
    g_methods.xShmMap = ShmMap;
    g_methods.xShmLock = ShmLock;
    g_methods.xShmBarrier = ShmBarrier;
    g_methods.xShmUnmap = ShmUnmap;
    sqlite3_vfs_register(&g_vfs, 1);
}

void Arm(int failFrom, int count) {
    g_reads = 0;
    g_failCount = count;
    g_failFrom = failFrom;
}

} // namespace flaky

namespace {} // namespace

class DataFileFailureTest : public TDataFileTest {};

TEST_F(DataFileFailureTest, AReadOnlyFileOrFolderIsRefusedAtStartAndLeavesNothingBehind) {
    const bool root = geteuid() == 0;
    if (root && !OthersReach(QFileInfo(DataFile()).absolutePath()))
        GTEST_SKIP() << "running as root in a folder that nobody cannot reach";
    ExecSql(QStringLiteral("insert into AlamContext(ReMark) values ('kept')"));
    gDbAccess->Connection->Close();
    const QString folder = QFileInfo(DataFile()).absolutePath();
    for (const bool readOnlyFolder : {false, true}) {
        SCOPED_TRACE(readOnlyFolder ? "read-only folder" : "read-only file");
        TStart start;
        if (root) {
            // For nobody: a folder of root's that only root writes, or a file of root's in a folder anyone
            // writes.
            SetMode(folder, readOnlyFolder ? 0755 : 0777);
            SetMode(DataFile(), readOnlyFolder ? 0666 : 0644);
            QString why;
            if (!StartAsNobody(DataFile(), messages, start, why)) {
                SetMode(folder, 0700);
                SetMode(DataFile(), 0644);
                GTEST_SKIP() << why.toStdString();
            }
        } else {
            SetMode(readOnlyFolder ? folder : DataFile(), readOnlyFolder ? 0500 : 0400);
            start = StartOn(DataFile(), messages);
        }
        SetMode(folder, 0700);
        SetMode(DataFile(), 0644);
        EXPECT_FALSE(start.connected);
        EXPECT_TRUE(start.message.startsWith(
            QStringLiteral("数据库连接失败！\r\n详细信息：数据文件或其所在文件夹是只读的。")))
            << start.message.toStdString();
        for (const char* side : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFile::exists(DataFile() + QLatin1String(side))) << side;
        EXPECT_FALSE(QFile::exists(DataFileLockPath(DataFile())));
    }
    // A later start with the rights back connects and writes.
    const TStart later = StartOn(DataFile(), messages);
    EXPECT_TRUE(later.connected) << later.message.toStdString();
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    ExecSql(QStringLiteral("insert into AlamContext(ReMark) values ('later')"));
    EXPECT_EQ(Rows(QStringLiteral("select ReMark from AlamContext order by ID")),
              (QStringList{QStringLiteral("kept"), QStringLiteral("later")}));
}

// The tool is killed while it runs a batch of 10,000 inserts, at moments picked by time and by how far the
// engine's log has grown; every time the file holds all of the batch or none of it, and passes the check.
TEST_F(DataFileFailureTest, AKilledBatchIsAllOrNothing) {
    ExecSql(QStringLiteral("insert into Customer([GUID],TypeID,商品名称) values ('before1',0,'a')@#@"
                           "insert into Customer([GUID],TypeID,商品名称) values ('before2',0,'b')"));
    gDbAccess->Connection->Close();
    const QString wal = DataFile() + QStringLiteral("-wal");
    struct Moment {
        int afterMs;     // kill this long after the batch was handed over, or
        qint64 walBytes; // once the log has grown this far (-1: let it finish)
        bool touched;    // the file's times and mode are changed while the batch runs (a backup tool)
    } moments[] = {{0, 0, false},        {60, 0, false},  {120, 0, false},        {180, 0, false},
                   {250, 0, false},      {-1, 1, false},  {-1, 512 << 10, false}, {-1, 3 << 19, false},
                   {-1, 3 << 20, false}, {-1, -1, false}, {-1, 3 << 19, true},    {-1, -1, true}};
    int whole = 0, killedMidway = 0, run = 0;
    for (const Moment& m : moments) {
        ++run;
        QStringList statements;
        for (int i = 0; i < 10000; ++i)
            statements << QStringLiteral(
                              "insert into Customer([GUID],TypeID,商品名称) values ('R%1-%2',0,'%3')")
                              .arg(run)
                              .arg(i)
                              .arg(QString(100, QChar(u'货')));
        QProcess tool;
        tool.start(QStringLiteral(BOOKKEEP_SQL_PATH), {DataFile(), QStringLiteral("-")});
        ASSERT_TRUE(tool.waitForStarted(10000));
        tool.write(statements.join(QStringLiteral("@#@")).toUtf8());
        tool.closeWriteChannel();
        if (m.touched) {
            QElapsedTimer waited;
            waited.start();
            while (QFileInfo(wal).size() < 1 && !tool.waitForFinished(1) && waited.elapsed() < 20000) {
            }
            const QByteArray path = QFile::encodeName(DataFile());
            EXPECT_EQ(utimes(path.constData(), nullptr), 0);
            EXPECT_EQ(chmod(path.constData(), 0640), 0);
        }
        if (m.afterMs >= 0) {
            QThread::msleep(ulong(m.afterMs));
        } else if (m.walBytes > 0) {
            QElapsedTimer waited;
            waited.start();
            while (QFileInfo(wal).size() < m.walBytes && !tool.waitForFinished(1) &&
                   waited.elapsed() < 20000) {
            }
        }
        if (m.afterMs >= 0 || m.walBytes > 0) {
            // A finished tool has no process id any more; kill(0) would end this test's own group.
            if (!tool.waitForFinished(0)) {
                ++killedMidway;
                ::kill(pid_t(tool.processId()), SIGKILL);
            }
        }
        ASSERT_TRUE(tool.waitForFinished(30000));

        EXPECT_EQ(TDatabase::CheckIntegrity(DataFile()), QStringList{QStringLiteral("ok")}) << "run " << run;
        gDbAccess->Connect();
        ASSERT_TRUE(gDbAccess->Connection->Connected()) << "run " << run;
        const int kept = QueryInt(QStringLiteral("select count(*) from Customer where [GUID] like ?"),
                                  {QStringLiteral("R%1-%").arg(run)});
        EXPECT_TRUE(kept == 0 || kept == 10000) << "run " << run << " kept " << kept;
        // A batch left to finish is kept, also when the file's metadata changed under it.
        if (m.afterMs < 0 && m.walBytes < 0) {
            EXPECT_EQ(kept, 10000) << "run " << run;
        }
        if (kept == 10000) ++whole;
        EXPECT_EQ(Rows(QStringLiteral("select [GUID],商品名称 from Customer where [GUID] like 'before%' "
                                      "order by [GUID]")),
                  (QStringList{QStringLiteral("before1|a"), QStringLiteral("before2|b")}))
            << "run " << run;
        gDbAccess->Connection->Close();
    }
    // The moments are worth something only if some of them fell inside the batch.
    EXPECT_GE(killedMidway, 3);
    EXPECT_GE(whole, 1) << "the batch left to finish is kept";
}

// Parts of a report that pass through a pipe; shown messages hold line breaks of their own.
const QChar kPart(0x1E);

// A batch far larger than the room left: what the user was shown, one part per shown message, then the
// goods after it, then how many messages there were after a small booking.
QString FillWithABatch(TRecordingMessages& messages) {
    QStringList statements;
    for (int i = 0; i < 5000; ++i)
        statements << QStringLiteral("insert into Customer([GUID],TypeID,商品名称) values ('X%1',0,'%2')")
                          .arg(i)
                          .arg(QString(200, QChar(u'货')));
    messages.Clear();
    Guard([&] { ExecSql(statements.join(QStringLiteral("@#@"))); });
    QStringList report = messages.Texts();
    gDbAccess->OpenQuery(QStringLiteral("select [GUID] from Customer order by [GUID]"));
    QStringList guids;
    for (TResultSet* rs = gDbAccess->QueryData; !rs->Eof(); rs->Next())
        guids << rs->Fields(0).AsString();
    report << guids.join(QLatin1Char(','));
    Guard([] {
        ExecSql(QStringLiteral("insert into Customer([GUID],TypeID,商品名称) values ('after',0,'b')"));
    });
    report << QStringLiteral("after %1").arg(messages.shown.size());
    return report.join(kPart);
}

// The batch is rolled back, the user is told why in Chinese with the engine's own words in brackets, a
// small booking still fits, and the file opened again is whole.
void ExpectRolledBackAndWhole(const QString& report, const QString& file, const QString& shown) {
    const QStringList lines = report.split(kPart);
    ASSERT_EQ(lines.size(), 3) << report.toStdString();
    EXPECT_EQ(lines[0], shown);
    EXPECT_EQ(lines[1], QStringLiteral("before"));
    EXPECT_EQ(lines[2], QStringLiteral("after 1"));
    gDbAccess->Connection->Close();
    EXPECT_EQ(TDatabase::CheckIntegrity(file), QStringList{QStringLiteral("ok")});
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from Customer where [GUID] like 'X%'")), 0);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from Customer where [GUID] in ('before','after')")),
              2);
    gDbAccess->Connection->Close();
}

// A small disk of its own, filled up by the batch (root only).
TEST_F(DataFileFailureTest, ABatchThatFillsTheDiskIsRolledBackAndExplained) {
    gDbAccess->Connection->Close();
    const QString folder = Dir() + QStringLiteral("disk");
    ASSERT_TRUE(QDir().mkpath(folder));
    TSmallDisk disk;
    QString why;
    if (!disk.Mount(folder, 1024, why)) GTEST_SKIP() << why.toStdString();
    SetAppDir(folder);
    const QString file = TDbAccess::DataFilePath();
    CreateDataFile(file);
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    ExecSql(QStringLiteral("insert into Customer([GUID],TypeID,商品名称) values ('before',0,'a')"));
    ExpectRolledBackAndWhole(
        FillWithABatch(messages), file,
        QStringLiteral("数据库操作失败！\r\n详细信息：磁盘空间不足。（database or disk is full）"));
}

// A write refused in the middle of a batch, for any user: the file size limit of a child process. The
// engine reports it as an I/O error (it keeps no cause a full disk could be told by), and so does the user's
// explanation.
TEST_F(DataFileFailureTest, ABatchWhoseWriteFailsIsRolledBackAndExplained) {
    ExecSql(QStringLiteral("insert into Customer([GUID],TypeID,商品名称) values ('before',0,'a')"));
    gDbAccess->Connection->Close();
    const QByteArray report = InChild([&] {
        signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
        const rlimit limit{2 << 20, 2 << 20};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return QByteArray();
        gDbAccess->Connect();
        return FillWithABatch(messages).toUtf8();
    });
    ExpectRolledBackAndWhole(
        QString::fromUtf8(report), DataFile(),
        QStringLiteral("数据库操作失败！\r\n详细信息：读写数据文件时出错。（disk I/O error）"));
}

// A read that fails once (a disk or network share having a bad moment) is asked again: the file opens, and
// it is never called damaged. A read that keeps failing is reported as a read error, not as damage.
TEST_F(DataFileFailureTest, AOneOffReadErrorIsTriedAgainAndNotCalledDamaged) {
    ExecSql(QStringLiteral("insert into AlamContext(ReMark) values ('kept')"));
    gDbAccess->Connection->Close();
    flaky::Install();
    for (const int failing : {0, 1, 2, 4, 8, 12, 16}) {
        SCOPED_TRACE(failing);
        messages.Clear();
        flaky::Arm(failing, 1);
        gDbAccess->Connect();
        flaky::Arm(-1, 0);
        EXPECT_TRUE(gDbAccess->Connection->Connected())
            << messages.Texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(messages.shown.empty());
        if (gDbAccess->Connection->Connected()) {
            EXPECT_EQ(Rows(QStringLiteral("select ReMark from AlamContext")),
                      QStringList{QStringLiteral("kept")});
        }
        gDbAccess->Connection->Close();
    }
    messages.Clear();
    flaky::Arm(0, 1 << 30);
    gDbAccess->Connect();
    flaky::Arm(-1, 0);
    EXPECT_FALSE(gDbAccess->Connection->Connected());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("读写数据文件时出错")))
        << messages.shown[0].text.toStdString();
    EXPECT_FALSE(messages.shown[0].text.contains(QStringLiteral("损坏")))
        << messages.shown[0].text.toStdString();
    // The file itself is whole.
    EXPECT_EQ(TDatabase::CheckIntegrity(DataFile()), QStringList{QStringLiteral("ok")});
}

// A disk too full for the engine's shared index at start: the user is told the disk is full, in Chinese.
TEST_F(DataFileFailureTest, AFullDiskAtConnectIsExplained) {
    gDbAccess->Connection->Close();
    const QString folder = Dir() + QStringLiteral("disk");
    ASSERT_TRUE(QDir().mkpath(folder));
    TSmallDisk disk;
    QString why;
    if (!disk.Mount(folder, 512, why)) GTEST_SKIP() << why.toStdString();
    SetAppDir(folder);
    const QString file = TDbAccess::DataFilePath();
    CreateDataFile(file);
    const QString filler = folder + QStringLiteral("/filler");
    for (const qint64 room : {qint64(0), qint64(8 << 10)}) {
        SCOPED_TRACE(room);
        QFile::remove(filler);
        TDatabase::RemoveSideFiles(file);
        {
            QFile f(filler);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            const QByteArray block(1024, 'x');
            while (f.write(block) == block.size() && f.flush()) {
            }
            f.close();
        }
        if (room > 0) {
            ASSERT_TRUE(QFile(filler).resize(QFileInfo(filler).size() - room));
        }
        messages.Clear();
        gDbAccess->Connect();
        QString shown = messages.Texts().join(QLatin1Char('\n'));
        if (gDbAccess->Connection->Connected()) {
            // Opened after all: the first look at the data must say the same.
            Guard([] { QueryInt(QStringLiteral("select count(*) from Customer")); });
            shown = messages.Texts().join(QLatin1Char('\n'));
            gDbAccess->Connection->Close();
        }
        EXPECT_TRUE(shown.contains(QStringLiteral("磁盘空间不足"))) << shown.toStdString();
    }
}
