// The maintenance tool, run as support staff and scripts run it.
#include "data/DataFileLock.h"
#include "data/Engine.h"
#include "data/MD.h"
#include "support/TestFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

ToolRun RunTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(BOOKKEEP_SQL_PATH), args);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class ToolTest : public TEmptyFolderTest {};

TEST_F(ToolTest, CreatesQueriesAndRunsBatches) {
    const QString file = Dir() + QStringLiteral("bookkeep.dat");
    EXPECT_EQ(RunTool({QStringLiteral("--create"), file}).exitCode, 0);
    EXPECT_TRUE(QFile::exists(file));
    // never over an existing file
    EXPECT_EQ(RunTool({QStringLiteral("--create"), file}).exitCode, 1);

    ToolRun r = RunTool({file, QStringLiteral("insert into AlamContext(ReMark) values ('a\tb')@#@"
                                              "insert into AlamContext(ReMark) values ('line1\nline2\\x')")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    r = RunTool({file, QStringLiteral("  SELECT ID,ReMark,Null as 空 from AlamContext order by ID")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QStringLiteral("ID\tReMark\t空\n1\ta\\tb\t\n2\tline1\\nline2\\\\x\t\n"));

    r = RunTool({file, QStringLiteral("select TypeName, SelfIndex from CustomerType")});
    EXPECT_EQ(r.out, QStringLiteral("TypeName\tSelfIndex\n未分组\t0\n"));
}

TEST_F(ToolTest, FailuresGoToStandardErrorWithExitOne) {
    const QString file = Dir() + QStringLiteral("other.dat");
    ASSERT_EQ(RunTool({QStringLiteral("--create"), file}).exitCode, 0);
    ToolRun r = RunTool({file, QStringLiteral("select nosuch from Alam")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("数据库查询错误，请检查！\n"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("nosuch")));

    r = RunTool({file, QStringLiteral("insert into AlamContext(ReMark) values ('x')@#@delete from Nope")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("数据库操作失败！\n")));
    EXPECT_EQ(RunTool({file, QStringLiteral("select count(*) from AlamContext")}).out,
              QStringLiteral("count(*)\n0\n"));

    r = RunTool({Dir() + QStringLiteral("missing.dat"), QStringLiteral("select 1")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(RunTool({QStringLiteral("only-one-arg")}).exitCode, 2);
}

// A script too long for a command line comes through standard input, run as one batch; "@#@" inside a quoted
// text stays part of the text.
TEST_F(ToolTest, ReadsALongBatchFromStandardInput) {
    const QString file = Dir() + QStringLiteral("bookkeep.dat");
    ASSERT_EQ(RunTool({QStringLiteral("--create"), file}).exitCode, 0);
    QStringList statements;
    for (int i = 0; i < 20000; ++i)
        statements << QStringLiteral(
                          "insert into Customer(GUID,TypeID,商品名称) values ('G%1',0,'名称@#@%1')")
                          .arg(i);
    statements << QStringLiteral("update Customer set 库存=5 where GUID='G7'");
    QProcess p;
    p.start(QStringLiteral(BOOKKEEP_SQL_PATH), {file, QStringLiteral("-")});
    p.write(statements.join(QStringLiteral("@#@")).toUtf8());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const ToolRun r = RunTool(
        {file, QStringLiteral("select count(*),sum(库存) from Customer where 商品名称 like '名称@#@%'")});
    EXPECT_EQ(r.out.section(QLatin1Char('\n'), 1, 1), QStringLiteral("20000\t5"));
    // A failing statement at the end keeps nothing of the batch.
    QProcess q;
    q.start(QStringLiteral(BOOKKEEP_SQL_PATH), {file, QStringLiteral("-")});
    q.write("delete from Customer@#@insert into NoSuchTable values (1)");
    q.closeWriteChannel();
    ASSERT_TRUE(q.waitForFinished(60000));
    EXPECT_EQ(q.exitCode(), 1);
    EXPECT_EQ(
        RunTool({file, QStringLiteral("select count(*) from Customer")}).out.section(QLatin1Char('\n'), 1, 1),
        QStringLiteral("20000"));
}

namespace {

ToolRun RunToolWithInput(const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(QStringLiteral(BOOKKEEP_SQL_PATH), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A data file of many pages, closed, so that its middle pages hold goods rows and index entries.
void MakeFileOfManyPages(const QString& file) {
    ASSERT_EQ(RunTool({QStringLiteral("--create"), file}).exitCode, 0);
    QStringList statements;
    for (int i = 0; i < 3000; ++i)
        statements << QStringLiteral("insert into Customer(GUID,TypeID,商品名称) values ('G%1',0,'%2')")
                          .arg(i)
                          .arg(QString(60, QChar(u'货')));
    ASSERT_EQ(RunToolWithInput({file, QStringLiteral("-")}, statements.join(QStringLiteral("@#@")).toUtf8())
                  .exitCode,
              0);
}

void Overwrite(const QString& file, qint64 at, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST_F(ToolTest, CheckSaysOkOrListsTheProblems) {
    const QString file = Dir() + QStringLiteral("bookkeep.dat");
    MakeFileOfManyPages(file);
    ToolRun r = RunTool({QStringLiteral("--check"), file});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("ok\n"));
    EXPECT_TRUE(r.err.isEmpty());

    const qint64 size = QFileInfo(file).size();
    ASSERT_GT(size, 40 * 4096);
    // The start's quick check refuses most damage; the full check still lists it. An index entry that
    // points at another row is past the quick check, and only the full check finds it.
    struct Damage {
        const char* what;
        std::function<void(const QString&)> apply;
        bool refusedAtConnect;
        const char* problem; // a line the check prints ("" = any)
    } damages[] = {
        {"a page in the middle overwritten",
         [&](const QString& f) { Overwrite(f, (size / 4096 / 2) * 4096, QByteArray(4096, '\x55')); }, true,
         ""},
        {"page headers in the middle scrambled",
         [&](const QString& f) {
             for (qint64 page = 10; page < 20; ++page)
                 Overwrite(f, page * 4096, QByteArray("\x0d\xff\xff\x00\x07", 5));
         },
         true, ""},
        {"cut short", [&](const QString& f) { QFile(f).resize(size - 5000); }, true, ""},
        {"an index entry pointing at another row",
         [&](const QString& f) {
             // The GUID index holds "G1234" followed by its row number; the row itself by the goods name.
             QFile in(f);
             ASSERT_TRUE(in.open(QIODevice::ReadOnly));
             const QByteArray bytes = in.readAll();
             in.close();
             for (qsizetype at = bytes.indexOf("G1234"); at >= 0; at = bytes.indexOf("G1234", at + 1))
                 if (!bytes.mid(at + 5).startsWith(QString(QChar(u'货')).toUtf8())) {
                     Overwrite(f, at + 6, QByteArray(1, char(bytes[at + 6] + 1)));
                     return;
                 }
             FAIL() << "no index entry found";
         },
         false, "row 1235 missing from index Customer_GUID"},
    };
    for (const Damage& d : damages) {
        const QString copy = Dir() + QStringLiteral("damaged.dat");
        QFile::remove(copy);
        TDatabase::RemoveSideFiles(copy);
        ASSERT_TRUE(QFile::copy(file, copy));
        d.apply(copy);
        const ToolRun opened = RunTool({copy, QStringLiteral("select count(*) from Customer")});
        EXPECT_EQ(opened.exitCode, d.refusedAtConnect ? 1 : 0) << d.what;
        if (d.refusedAtConnect) {
            EXPECT_TRUE(opened.err.contains(QStringLiteral("数据文件已损坏，请用备份恢复。"))) << d.what;
        }
        r = RunTool({QStringLiteral("--check"), copy});
        EXPECT_EQ(r.exitCode, 1) << d.what;
        EXPECT_NE(r.out, QStringLiteral("ok\n")) << d.what;
        EXPECT_FALSE(r.out.trimmed().isEmpty()) << d.what << ": " << r.err.toStdString();
        if (*d.problem) {
            EXPECT_TRUE(r.out.split(QLatin1Char('\n')).contains(QString::fromUtf8(d.problem)))
                << d.what << ": " << r.out.toStdString();
        }
        EXPECT_TRUE(r.err.isEmpty()) << d.what << ": " << r.err.toStdString();
        // Nothing of the check is left beside the file: a log made by another user would block the next
        // start.
        EXPECT_FALSE(QFile::exists(copy + QStringLiteral("-wal"))) << d.what;
        EXPECT_FALSE(QFile::exists(copy + QStringLiteral("-shm"))) << d.what;
    }
}

TEST_F(ToolTest, CheckRefusesWhatIsNotADataFileAndRunsBesideTheProgram) {
    const QString file = Dir() + QStringLiteral("bookkeep.dat");
    ASSERT_EQ(RunTool({QStringLiteral("--create"), file}).exitCode, 0);
    const QString text = Dir() + QStringLiteral("notes.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    for (const QString& path : {text, Dir() + QStringLiteral("missing.dat")}) {
        const ToolRun r = RunTool({QStringLiteral("--check"), path});
        EXPECT_EQ(r.exitCode, 1) << path.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << path.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("数据文件检查失败！\n"))) << r.err.toStdString();
    }
    EXPECT_TRUE(
        RunTool({QStringLiteral("--check"), text}).err.contains(QStringLiteral("这不是本程序的数据文件。")));
    EXPECT_EQ(RunTool({QStringLiteral("--check")}).exitCode, 2);

    // Beside the program: the file held and open, with a booking still in the engine's log. The check leaves
    // the program's log where it is and the program goes on writing.
    ASSERT_TRUE(LockDataFile(file));
    TDatabase program;
    program.Open(file, DatabasePassword());
    program.Execute(QStringLiteral("insert into AlamContext(ReMark) values ('in the log')"));
    const ToolRun r = RunTool({QStringLiteral("--check"), file});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("ok\n"));
    EXPECT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 0);
    program.Execute(QStringLiteral("insert into AlamContext(ReMark) values ('after the check')"));
    program.Close();
    ReleaseDataFile(file);
    EXPECT_EQ(RunTool({file, QStringLiteral("select count(*) from AlamContext")}).out,
              QStringLiteral("count(*)\n2\n"));
}

// A script written for the sqlite3 tool: statements end with ";", a ";" in quoted text is text, and the
// script is one transaction.
TEST_F(ToolTest, RunsAScriptOfStatementsEndedBySemicolons) {
    const QString file = Dir() + QStringLiteral("bookkeep.dat");
    ASSERT_EQ(RunTool({QStringLiteral("--create"), file}).exitCode, 0);
    const QByteArray script =
        "-- presets; typed by hand\n"
        "insert into AlamContext(ReMark) values ('a;b');\n"
        "insert into AlamContext(ReMark) values ('line1;\nline2');  \n"
        "/* two on one line; as sqlite3 takes them */ insert into AlamContext(ReMark)\n"
        "  values ('it''s; fine'); update AlamContext set ReMark=ReMark||'!' where ID=1;\n"
        "insert into AlamContext(ReMark) values ('last')\n";
    ToolRun r = RunToolWithInput({file, QStringLiteral("-")}, script);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(RunTool({file, QStringLiteral("select ID,ReMark from AlamContext order by ID")}).out,
              QStringLiteral("ID\tReMark\n1\ta;b!\n2\tline1;\\nline2\n3\tit's; fine\n4\tlast\n"));

    // a failing statement keeps nothing of the script
    r = RunToolWithInput({file, QStringLiteral("-")},
                         "delete from AlamContext;\ninsert into AlamContext(ReMark) values ('x;y');\n"
                         "insert into NoSuchTable values (1);\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("数据库操作失败！\n"))) << r.err.toStdString();
    EXPECT_EQ(RunTool({file, QStringLiteral("select count(*) from AlamContext")}).out,
              QStringLiteral("count(*)\n4\n"));
}

// A check by a user who may only read the file leaves nothing beside it that would block the next start.
TEST_F(ToolTest, ACheckOfAReadOnlyFileLeavesNothingBehind) {
    const QString file = Dir() + QStringLiteral("bookkeep.dat");
    ASSERT_EQ(RunTool({QStringLiteral("--create"), file}).exitCode, 0);
    ASSERT_EQ(RunTool({file, QStringLiteral("insert into AlamContext(ReMark) values ('x')")}).exitCode, 0);
    const QByteArray path = QFile::encodeName(file);
    QProcess check;
    if (geteuid() == 0) {
        // Permissions do not stop root: the check runs as nobody, in a folder anyone may write, on a file
        // only its owner may write.
        ASSERT_EQ(chmod(QFile::encodeName(Dir()).constData(), 0777), 0);
        ASSERT_EQ(chmod(path.constData(), 0644), 0);
        check.setChildProcessModifier([] {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
        });
    } else {
        ASSERT_EQ(chmod(path.constData(), 0444), 0);
    }
    check.start(QStringLiteral(BOOKKEEP_SQL_PATH), {QStringLiteral("--check"), file});
    ASSERT_TRUE(check.waitForFinished(30000));
    if (check.exitCode() == 99) GTEST_SKIP() << "the check cannot run as nobody here";
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(check.readAllStandardOutput()), QStringLiteral("ok\n"));
    for (const char* side : {"-wal", "-shm", "-journal", ".lock"})
        EXPECT_FALSE(QFile::exists(file + QLatin1String(side))) << side;
    // Writable again, the file takes the next write as before.
    ASSERT_EQ(chmod(path.constData(), 0600), 0);
    const ToolRun r = RunTool({file, QStringLiteral("insert into AlamContext(ReMark) values ('y')")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(RunTool({file, QStringLiteral("select count(*) from AlamContext")}).out,
              QStringLiteral("count(*)\n2\n"));
}
