// Backup, restore, clearing and compaction of the data file, as the dialog and the command line run them.
#include "common/Seams.h"
#include "common/UException.h"
#include "common/UntPublic.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "data/sqlite/DataFileCopy.h"
#include "maint/DataMaint.h"
#include "maint/UntCompactDatabase.h"
#include "support/SqliteTestFile.h"
#include "support/TestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class DataMaintTest : public TDataFileTest {
protected:
    void Fill() {
        ExecSql(QStringLiteral(
            "insert into Customer(GUID,TypeID,商品编号,商品名称,库存) values ('G1',1,'C1','茶''叶',5)@#@"
            "insert into Customer(GUID,TypeID,商品编号,商品名称,库存) values ('G2',0,'C2','水',7)@#@"
            "insert into ConnFile(FileName) values ('f')@#@"
            "insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (1,0,'饮料')@#@"
            "insert into StorIn(GUID,SL) values ('G1',5)@#@"
            "insert into NoteType(SelfIndex,ParentIndex,TypeName) values (1,0,'日记')@#@"
            "insert into NoteBook(TypeID,ReMark) values (0,'根的记事')@#@"
            "insert into Alam(iHour,iMinute,iMonWeek,ReDay,ReMark) values (8,30,1,2,'开门')@#@"
            "insert into AlamContext(ReMark) values ('盘点')"));
    }
    // Every table's rows, in a fixed order, as text: two files hold equal data exactly when these agree.
    QStringList Everything() {
        QStringList out;
        for (const char* t : {"Customer", "CustomerType", "NoteType", "AppTitle", "StorIn", "StorOut",
                              "StorOk", "NoteBook", "Alam", "AlamContext", "SysSet", "ConnFile"}) {
            QStringList rows = Rows(QStringLiteral("select * from %1").arg(QLatin1String(t)));
            rows.sort();
            out << QLatin1String(t) + QLatin1Char(':') + rows.join(QLatin1Char(';'));
        }
        return out;
    }
    int Count(const char* table) {
        return QueryInt(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
    }
    QStringList LogEntries() {
        QStringList out;
        for (const QString& name : QDir(Dir()).entryList({QStringLiteral("Log*.log")}, QDir::Files))
            out << QString::fromUtf8(Bytes(Dir() + name)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        return out;
    }
    // Files in the folder apart from the data file, the logs and the named ones.
    QStringList Leftovers() {
        QStringList out;
        for (const QString& n : QDir(Dir()).entryList(QDir::Files | QDir::Hidden))
            if (!n.startsWith(QLatin1String("bookkeep.dat")) && !n.startsWith(QLatin1String("Log"))) out << n;
        return out;
    }
};

TEST_F(DataMaintTest, BackupNamesGetOneDatExtension) {
    const struct {
        const char* chosen;
        const char* file;
    } cases[] = {{"备份", "备份.dat"},
                 {"a.dat", "a.dat"},
                 {"b.DAT", "b.DAT"},
                 {"c.dat.bak", "c.dat.bak.dat"},
                 {"d.", "d..dat"}};
    for (const auto& c : cases) {
        EXPECT_EQ(BackupFileName(Dir() + QString::fromUtf8(c.chosen)), Dir() + QString::fromUtf8(c.file));
        messages.Clear();
        BackupDataAs(Dir() + QString::fromUtf8(c.chosen));
        EXPECT_TRUE(QFile::exists(Dir() + QString::fromUtf8(c.file))) << c.file;
        EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("备份成功!")});
    }
    EXPECT_FALSE(QFile::exists(Dir() + QStringLiteral("a.dat.dat")));
}

TEST_F(DataMaintTest, BackupAndRestoreRoundTripKeepsEveryRow) {
    Fill();
    const QStringList before = Everything();
    BackupDataAs(Dir() + QStringLiteral("week1"));
    // The backup is a complete data file of its own, without a log beside it.
    EXPECT_FALSE(QFile::exists(Dir() + QStringLiteral("week1.dat-wal")));
    VerifyDataFile(Dir() + QStringLiteral("week1.dat"), DatabasePassword());

    ExecSql(QStringLiteral("delete from Customer@#@delete from NoteBook@#@update Alam set ReMark='改'@#@"
                           "insert into StorOut(GUID,SL) values ('G2',1)"));
    const QStringList changed = Everything();
    ASSERT_NE(changed, before);
    messages.Clear();
    RestoreDataFrom(Dir() + QStringLiteral("week1.dat"));
    EXPECT_EQ(messages.Texts(),
              QStringList{QStringLiteral("数据恢复成功!\n") + SafetyCopyNote(SafetyCopyPath())});
    EXPECT_TRUE(gDbAccess->Connection->Connected());
    EXPECT_EQ(Everything(), before);
    // The safety copy holds the data as it was just before the restore.
    {
        TDatabase safety;
        safety.Open(SafetyCopyPath(), DatabasePassword());
        TResultSet rs(&safety);
        rs.Open(QStringLiteral("select count(*) from Customer"));
        EXPECT_EQ(rs.Fields(0).AsInteger(), 0);
        rs.Open(QStringLiteral("select count(*) from StorOut"));
        EXPECT_EQ(rs.Fields(0).AsInteger(), 1);
    }
    const QStringList log = LogEntries();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("：数据恢复！"))) << log[0].toStdString();
    EXPECT_TRUE(QFileInfo(SafetyCopyPath()).fileName().startsWith(QStringLiteral("tmpData-")));
    EXPECT_EQ(Leftovers(),
              (QStringList{QFileInfo(SafetyCopyPath()).fileName(), QStringLiteral("week1.dat")}));
}

TEST_F(DataMaintTest, TheRestoredFileTakesWritesAndKeepsThemAcrossAReconnect) {
    Fill();
    BackupData(Dir() + QStringLiteral("b.dat"));
    RestoreDataFrom(Dir() + QStringLiteral("b.dat"));
    ExecSql(QStringLiteral("insert into Customer(GUID,商品编号) values ('G3','C3')"));
    ExecSql(QStringLiteral("update Customer set 库存=库存+1 where GUID='G1'"));
    delete gDbAccess;
    gDbAccess = new TDbAccess;
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    EXPECT_EQ(Rows(QStringLiteral("select GUID,库存 from Customer order by GUID")),
              (QStringList{QStringLiteral("G1|6"), QStringLiteral("G2|7"), QStringLiteral("G3|0")}));
}

TEST_F(DataMaintTest, RestoringTheSafetyCopyItselfBringsBackWhatItHeld) {
    Fill();
    MakeSafetyCopy();
    ExecSql(QStringLiteral("delete from Customer"));
    RestoreDataFrom(SafetyCopyPath());
    EXPECT_EQ(Count("Customer"), 2);
}

TEST_F(DataMaintTest, AForeignFileIsRefusedWithFileConnectionAndSafetyCopyUnchanged) {
    Fill();
    MakeSafetyCopy();
    const QByteArray safetyBefore = Bytes(SafetyCopyPath());
    const QStringList before = Everything();

    // an SQLite file of another program, a file with a wrong password check, plain text, an empty file,
    // a damaged copy of a real data file, a missing file
    const QString other = Dir() + QStringLiteral("other.dat");
    MakeSqliteFile(other, "create table Customer(x); insert into Customer values (1)");
    const QString wrongPass = Dir() + QStringLiteral("wrongpass.dat");
    TDatabase::CreateFile(wrongPass, QStringLiteral("another"));
    const QString text = Dir() + QStringLiteral("text.dat");
    WriteBytes(text, "just some text");
    const QString empty = Dir() + QStringLiteral("empty.dat");
    WriteBytes(empty, QByteArray());
    const QString damaged = Dir() + QStringLiteral("damaged.dat");
    BackupData(damaged);
    QByteArray bytes = Bytes(damaged);
    bytes.truncate(bytes.size() / 2);
    WriteBytes(damaged, bytes);

    for (const QString& file :
         {other, wrongPass, text, empty, damaged, Dir() + QStringLiteral("missing.dat")}) {
        messages.Clear();
        try {
            RestoreDataFrom(file);
            ADD_FAILURE() << "restored " << file.toStdString();
        } catch (const EDBException& e) {
            EXPECT_EQ(e.UserMsg, QStringLiteral("数据库恢复失败！"));
            EXPECT_TRUE(e.SqlText.isEmpty());
        }
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(gDbAccess->Connection->Connected()) << file.toStdString();
        EXPECT_EQ(Everything(), before) << file.toStdString();
        EXPECT_EQ(Bytes(SafetyCopyPath()), safetyBefore);
    }
    EXPECT_TRUE(LogEntries().isEmpty());
    // nothing staged is left beside the data file
    for (const QString& n : Leftovers())
        EXPECT_FALSE(n.startsWith(QLatin1Char('~'))) << n.toStdString();
    // and the connection still writes
    ExecSql(QStringLiteral("delete from ConnFile"));
    EXPECT_EQ(Count("ConnFile"), 0);
}

TEST_F(DataMaintTest, AFailedSafetyCopyStopsTheRestoreAndTheClearing) {
    Fill();
    BackupData(Dir() + QStringLiteral("b.dat"));
    ExecSql(QStringLiteral("delete from Alam"));
    // the program's folder, where the safety copy goes, cannot be written to (it is gone)
    SetAppDir(Dir() + QStringLiteral("gone"));
    const QStringList before = Everything();
    for (int step = 0; step < 2; ++step) {
        messages.Clear();
        try {
            if (step == 0)
                RestoreDataFrom(Dir() + QStringLiteral("b.dat"));
            else
                ClearGoodsData();
            ADD_FAILURE();
        } catch (const EDBException& e) {
            EXPECT_EQ(e.UserMsg, QStringLiteral("数据库备份失败！"));
        }
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(gDbAccess->Connection->Connected());
        EXPECT_EQ(Everything(), before);
    }
    EXPECT_TRUE(LogEntries().isEmpty());
}

TEST_F(DataMaintTest, ClearingRemovesGoodsFilesAndGroupsOnly) {
    Fill();
    const QStringList before = Everything();
    ClearGoodsData();
    EXPECT_EQ(messages.Texts(),
              QStringList{QStringLiteral("清除成功!\n") + SafetyCopyNote(SafetyCopyPath())});
    for (const char* t : {"Customer", "ConnFile"})
        EXPECT_EQ(Count(t), 0) << t;
    // only the root group, through which goods without a group are listed
    EXPECT_EQ(Rows(QStringLiteral("select SelfIndex,ParentIndex,TypeName from CustomerType")),
              QStringList{QStringLiteral("0|0|未分组")});
    const QStringList after = Everything();
    for (int i = 0; i < before.size(); ++i) {
        if (before[i].startsWith(QLatin1String("Customer:")) ||
            before[i].startsWith(QLatin1String("CustomerType:")) ||
            before[i].startsWith(QLatin1String("ConnFile:")))
            continue;
        EXPECT_EQ(after[i], before[i]);
    }
    const QStringList log = LogEntries();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("：系统初始化！")));
    // the safety copy still has the goods
    TDatabase safety;
    safety.Open(SafetyCopyPath(), DatabasePassword());
    TResultSet rs(&safety);
    rs.Open(QStringLiteral("select count(*) from Customer"));
    EXPECT_EQ(rs.Fields(0).AsInteger(), 2);
}

TEST_F(DataMaintTest, ClearingIsAllOrNothing) {
    SKIP_ON_SERVER("the refusal is an SQLite trigger");
    Fill();
    // A trigger that refuses the last delete makes the whole batch fail.
    ExecSql(QStringLiteral("insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (9,0,'锁')"));
    RunEngineSql(QStringLiteral("create trigger keep before delete on CustomerType when old.SelfIndex=9 "
                                "begin select raise(abort,'locked group'); end"));
    const QStringList before = Everything();
    try {
        ClearGoodsData();
        FAIL();
    } catch (const EDBException& e) {
        EXPECT_EQ(e.UserMsg, QStringLiteral("数据库操作失败！"));
        EXPECT_EQ(e.SqlText,
                  QStringLiteral(
                      "delete from customer@#@delete from ConnFile@#@delete from CustomerType@#@"
                      "insert into CustomerType (SelfIndex, ParentIndex, TypeName) values (0, 0, '未分组')"));
    }
    EXPECT_EQ(Everything(), before);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(LogEntries().isEmpty());
}

TEST_F(DataMaintTest, CompactionKeepsEveryRowAndThePasswordCheckAndLeavesNoTemporaryFile) {
    SKIP_ON_SERVER("the server compacts its own tables");
    Fill();
    // Something to reclaim: many rows written and deleted again.
    QStringList batch;
    for (int i = 0; i < 400; ++i)
        batch << QStringLiteral("insert into AlamContext(ReMark) values ('%1')")
                     .arg(QString(200, QLatin1Char('x')));
    ExecSql(batch.join(QLatin1String(BatchSeparator)));
    ExecSql(QStringLiteral("delete from AlamContext where ReMark<>'盘点'"));
    const QStringList before = Everything();
    gDbAccess->Connection->Close();
    const qint64 sizeBefore = QFileInfo(DataFile()).size();

    QString error;
    EXPECT_TRUE(CompactDatabase(DataFile(), DatabasePassword(), &error)) << error.toStdString();
    EXPECT_LT(QFileInfo(DataFile()).size(), sizeBefore);
    EXPECT_EQ(Leftovers(), QStringList());
    EXPECT_FALSE(QFile::exists(DataFile() + QStringLiteral("-wal")));

    // the same password opens it, another is refused
    TDatabase other;
    EXPECT_THROW(other.Open(DataFile(), QStringLiteral("wrong")), EEngineError);
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    EXPECT_EQ(Everything(), before);
}

TEST_F(DataMaintTest, AFailedCompactionLeavesTheOldFileWholeAndNothingBeside) {
    SKIP_ON_SERVER("the server compacts its own tables");
    Fill();
    gDbAccess->Connection->Close();
    const QByteArray before = Bytes(DataFile());
    QString error;
    // the wrong password and a missing file
    EXPECT_FALSE(CompactDatabase(DataFile(), QStringLiteral("wrong"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(CompactDatabase(Dir() + QStringLiteral("missing.dat"), DatabasePassword()));
    EXPECT_EQ(Bytes(DataFile()), before);
    EXPECT_EQ(Leftovers(), QStringList());
    // a damaged file: the copy fails half way and the damaged file stays as it is, for the user to rescue
    QByteArray damaged = before;
    for (int i = 4096; i < damaged.size(); ++i)
        damaged[i] = char(0x5A);
    WriteBytes(DataFile(), damaged);
    error.clear();
    EXPECT_FALSE(CompactDatabase(DataFile(), DatabasePassword(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Bytes(DataFile()), damaged);
    EXPECT_EQ(Leftovers(), QStringList());
}

namespace {

unsigned ModeOf(const QString& path) {
    struct stat st {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
}

} // namespace

// A data file that is a symbolic link stays one through compaction and restore: the file it leads to takes
// the new contents, keeping the mode and owner the user gave it.
TEST_F(DataMaintTest, ALinkedDataFileStaysALinkThroughCompactAndRestore) {
    SKIP_ON_SERVER("a link to the data file");
    Fill();
    BackupData(Dir() + QStringLiteral("b.dat"));
    gDbAccess->Connection->Close();
    const QString realDir = Dir() + QStringLiteral("real/");
    ASSERT_TRUE(QDir().mkpath(realDir));
    const QString target = realDir + QStringLiteral("shop.dat");
    ASSERT_TRUE(QFile::rename(DataFile(), target));
    ASSERT_TRUE(QFile::link(target, DataFile()));
    ASSERT_EQ(chmod(QFile::encodeName(target).constData(), 0640), 0);
    // Owned by another user where that can be set (root); otherwise this user's own.
    const uid_t owner = geteuid() == 0 ? 65534 : geteuid();
    ASSERT_EQ(chown(QFile::encodeName(target).constData(), owner, uid_t(-1)), 0);

    const auto expectLinkKept = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(QFileInfo(DataFile()).isSymLink());
        EXPECT_EQ(QFileInfo(DataFile()).symLinkTarget(), target);
        EXPECT_EQ(ModeOf(target), 0640u);
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, owner);
        // Nothing of the step is left beside the link or the file.
        EXPECT_TRUE(QDir(realDir).entryList({QStringLiteral("~*")}, QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(Dir()).entryList({QStringLiteral("~*")}, QDir::Files).isEmpty());
    };

    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    ExecSql(QStringLiteral("delete from Customer"));
    gDbAccess->Connection->Close();
    ASSERT_TRUE(CompactDatabase(DataFile(), DatabasePassword()));
    expectLinkKept("compact");

    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    EXPECT_EQ(Count("Customer"), 0);
    RestoreDataFrom(Dir() + QStringLiteral("b.dat"));
    expectLinkKept("restore");
    // Work after the restore goes to the file the link leads to, and is found there at the next start.
    ExecSql(QStringLiteral("insert into Customer(GUID,商品编号) values ('G9','C9')"));
    gDbAccess->Connection->Close();
    ASSERT_TRUE(CompactDatabase(DataFile(), DatabasePassword()));
    expectLinkKept("compact after restore");
    TDatabase direct;
    direct.Open(target, DatabasePassword());
    TResultSet rs(&direct);
    rs.Open(QStringLiteral("select count(*) from Customer"));
    EXPECT_EQ(rs.Fields(0).AsInteger(), 3);
}

// Each step keeps its own safety copy under its date and time; the newest ten stay.
TEST_F(DataMaintTest, EverySafetyCopySurvivesTheNextAndTheNewestTenAreKept) {
    QDateTime when(QDate(2024, 1, 5), QTime(9, 30, 0));
    QStringList made;
    for (int i = 0; i < 12; ++i) {
        SetNow(when.addSecs(i / 2)); // two in the same second now and then
        ExecSql(QStringLiteral("insert into AlamContext(ReMark) values ('%1')").arg(i));
        made << MakeSafetyCopy();
    }
    EXPECT_EQ(QFileInfo(made[0]).fileName(), QStringLiteral("tmpData-20240105-093000.dat"));
    EXPECT_EQ(QFileInfo(made[1]).fileName(), QStringLiteral("tmpData-20240105-093000-2.dat"));
    QStringList newestFirst = made.mid(2);
    std::reverse(newestFirst.begin(), newestFirst.end());
    EXPECT_EQ(SafetyCopies(), newestFirst);
    EXPECT_FALSE(QFile::exists(made[0]));
    EXPECT_FALSE(QFile::exists(made[1]));
    // Each holds the data as it was at its own step.
    for (int i = 2; i < 12; ++i) {
        TDatabase copy;
        copy.Open(made[i], DatabasePassword());
        TResultSet rs(&copy);
        rs.Open(QStringLiteral("select count(*) from AlamContext"));
        EXPECT_EQ(rs.Fields(0).AsInteger(), i + 1) << i;
    }
}

// A shop's data is its owner's only: the data file, backups, safety copies and logs.
TEST_F(DataMaintTest, FilesTheProgramMakesAreReadableByTheirOwnerOnly) {
    SKIP_ON_SERVER("the modes of the data file and its copies");
    Fill();
    BackupDataAs(Dir() + QStringLiteral("b"));
    ClearGoodsData(); // a safety copy and a log entry
    const QString fresh = Dir() + QStringLiteral("fresh.dat");
    CreateDataFile(fresh);
    for (const QString& file : {DataFile(), Dir() + QStringLiteral("b.dat"), SafetyCopyPath(), fresh,
                                Dir() + QDir(Dir()).entryList({QStringLiteral("Log*.log")}).value(0)})
        EXPECT_EQ(ModeOf(file), 0600u) << file.toStdString();
}

// Backup and restore failures explain themselves in Chinese; the engine's own words may follow in brackets.
TEST_F(DataMaintTest, BackupAndRestoreFailuresSpeakChinese) {
    Fill();
    QFile text(Dir() + QStringLiteral("text.dat"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(8192, 'x'));
    text.close();
    const struct {
        const char* what;
        std::function<void()> step;
        const char* userMsg;
        const char* chinese;
    } cases[] = {
        {"restore from a missing file", [&] { RestoreDataFrom(Dir() + QStringLiteral("missing.dat")); },
         "数据库恢复失败！", "找不到文件"},
        {"restore from a file that is not ours", [&] { RestoreDataFrom(Dir() + QStringLiteral("text.dat")); },
         "数据库恢复失败！", "不是本程序的数据文件"},
        {"backup into a missing folder", [&] { BackupDataAs(Dir() + QStringLiteral("no/such/folder/b")); },
         "数据库备份失败！", "无法建立文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.step();
            ADD_FAILURE() << "no failure";
        } catch (const EDBException& e) {
            EXPECT_EQ(e.UserMsg, QString::fromUtf8(c.userMsg));
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.chinese))) << e.Message().toStdString();
        }
    }
}

// A backup named like the data file would replace the data with its own copy; the file stays as it is.
TEST_F(DataMaintTest, ABackupOverTheDataFileItselfIsRefused) {
    SKIP_ON_SERVER("a server database is no file a backup could be written over");
    Fill();
    const QStringList before = Everything();
    try {
        BackupData(DataFile());
        ADD_FAILURE() << "no failure";
    } catch (const EDBException& e) {
        EXPECT_EQ(e.UserMsg, QStringLiteral("数据库备份失败！"));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("不能是数据文件本身"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Everything(), before);
}
