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
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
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

// Permissions do not stop root; the start runs in a child that has become nobody. Returns false with the
// reason when the child could not become nobody.
bool StartAsNobody(const QString& file, TRecordingMessages& messages, TStart& result, QString& why) {
    int fds[2];
    if (pipe(fds) != 0) {
        why = QStringLiteral("no pipe");
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        QByteArray out;
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0 ||
            getuid() != kNobody) {
            out = "-";
        } else {
            const TStart s = StartOn(file, messages);
            out = (s.connected ? "1" : "0") + s.message.toUtf8();
        }
        if (write(fds[1], out.constData(), size_t(out.size())) != out.size()) _exit(2);
        _exit(0); // nothing of the test's own state is torn down twice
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
    } moments[] = {{0, 0},  {60, 0},         {120, 0},      {180, 0},      {250, 0},
                   {-1, 1}, {-1, 512 << 10}, {-1, 3 << 19}, {-1, 3 << 20}, {-1, -1}};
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
            if (!tool.waitForFinished(0)) ++killedMidway;
            ::kill(pid_t(tool.processId()), SIGKILL);
        }
        ASSERT_TRUE(tool.waitForFinished(30000));

        EXPECT_EQ(TDatabase::CheckIntegrity(DataFile()), QStringList{QStringLiteral("ok")}) << "run " << run;
        gDbAccess->Connect();
        ASSERT_TRUE(gDbAccess->Connection->Connected()) << "run " << run;
        const int kept = QueryInt(QStringLiteral("select count(*) from Customer where [GUID] like ?"),
                                  {QStringLiteral("R%1-%").arg(run)});
        EXPECT_TRUE(kept == 0 || kept == 10000) << "run " << run << " kept " << kept;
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

// The disk fills up in the middle of a batch: the whole batch is rolled back, the user is told why in
// Chinese with the engine's own words, and the file is whole when opened again.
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

    QStringList statements;
    for (int i = 0; i < 5000; ++i)
        statements << QStringLiteral("insert into Customer([GUID],TypeID,商品名称) values ('B%1',0,'%2')")
                          .arg(i)
                          .arg(QString(200, QChar(u'货')));
    messages.Clear();
    Guard([&] { ExecSql(statements.join(QStringLiteral("@#@"))); });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(
        QStringLiteral("数据库操作失败！\r\n详细信息：磁盘空间不足。（database or disk is full）")))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select [GUID] from Customer")), QStringList{QStringLiteral("before")});

    // What the disk has left still takes a small booking, and the file opened again is whole.
    ExecSql(QStringLiteral("insert into Customer([GUID],TypeID,商品名称) values ('after',0,'b')"));
    gDbAccess->Connection->Close();
    EXPECT_EQ(TDatabase::CheckIntegrity(file), QStringList{QStringLiteral("ok")});
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    EXPECT_EQ(Rows(QStringLiteral("select [GUID] from Customer order by [GUID]")),
              (QStringList{QStringLiteral("after"), QStringLiteral("before")}));
    gDbAccess->Connection->Close();
}
