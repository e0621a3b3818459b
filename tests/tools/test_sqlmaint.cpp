// bookkeep-sql --backup, --restore and --compact, as a scheduled job or support staff run them.
#include "data/DataFileLock.h"
#include "data/Engine.h"
#include "data/MD.h"
#include "maint/DataMaint.h"
#include "support/TestFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>

namespace {

// Result of one tool run with both streams: standard output carries query results, standard error
// the messages.
struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

// Runs bookkeep-sql with the given arguments, waits at most 60 seconds and decodes both streams as
// UTF-8.
ToolRun Tool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(BOOKKEEP_SQL_PATH), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// Each test starts from a new bookkeep.dat holding one Customer row with GUID G1, so Goods on an
// intact file reads GUID then G1, one per line.
class SqlMaintTest : public TEmptyFolderTest {
protected:
    void SetUp() override {
        TEmptyFolderTest::SetUp();
        file = Dir() + QStringLiteral("bookkeep.dat");
        ASSERT_EQ(Tool({QStringLiteral("--create"), file}).exitCode, 0);
        ASSERT_EQ(
            Tool({file, QStringLiteral("insert into Customer(GUID,商品编号) values ('G1','C1')")}).exitCode,
            0);
    }
    // Returns the select's output as the tool prints it: the title line, then one line per row, so
    // an empty table gives just the title line.
    QString Goods(const QString& path) {
        return Tool({path, QStringLiteral("select GUID from Customer")}).out;
    }
    // The safety copies beside the data file, by name.
    QStringList SafetyCopies() const {
        return QDir(Dir()).entryList({QStringLiteral("tmpData-*.dat")}, QDir::Files, QDir::Name);
    }
    QString file;
};

TEST_F(SqlMaintTest, BackupAndRestoreWithTheDialogsMessages) {
    // The target is given without an extension; the backup appears as nightly.dat.
    ToolRun r = Tool({QStringLiteral("--backup"), file, Dir() + QStringLiteral("nightly")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("备份成功!"));
    EXPECT_EQ(Goods(Dir() + QStringLiteral("nightly.dat")), QStringLiteral("GUID\nG1\n"));

    ASSERT_EQ(Tool({file, QStringLiteral("delete from Customer")}).exitCode, 0);
    // The restore runs after the delete, so the data file holds an empty Customer table at that
    // moment, and that is what the safety copy must keep.
    r = Tool({QStringLiteral("--restore"), file, Dir() + QStringLiteral("nightly.dat")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList copies = SafetyCopies();
    ASSERT_EQ(copies.size(), 1);
    // The message is the success line followed by the note naming the one safety copy, built here
    // with SafetyCopyNote from the copy's full path.
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("数据恢复成功!\n") + SafetyCopyNote(Dir() + copies[0]));
    EXPECT_EQ(Goods(file), QStringLiteral("GUID\nG1\n"));
    // the safety copy beside the data file holds what was there before, and the log says so
    EXPECT_EQ(Goods(Dir() + copies[0]), QStringLiteral("GUID\n"));
    EXPECT_EQ(QDir(Dir()).entryList({QStringLiteral("Log*.log")}).size(), 1);
}

TEST_F(SqlMaintTest, FailuresAndWrongArguments) {
    // A file of plain text, not a data file, to be offered as a backup.
    QFile f(Dir() + QStringLiteral("foreign.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text");
    f.close();
    // The offered file is refused before anything is copied: exit code 1, the data file still
    // holds G1 and no safety copy is made.
    ToolRun r = Tool({QStringLiteral("--restore"), file, Dir() + QStringLiteral("foreign.dat")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("数据库恢复失败！\n"))) << r.err.toStdString();
    EXPECT_EQ(Goods(file), QStringLiteral("GUID\nG1\n"));
    EXPECT_TRUE(SafetyCopies().isEmpty());

    // A backup into a folder that does not exist fails; a missing data file fails earlier, at
    // connecting.
    r = Tool({QStringLiteral("--backup"), file, Dir() + QStringLiteral("no/such/dir/x")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("数据库备份失败！\n")));

    r = Tool(
        {QStringLiteral("--backup"), Dir() + QStringLiteral("missing.dat"), Dir() + QStringLiteral("x")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("数据库连接失败！")));

    // Compacting a file that is not a data file fails too.
    r = Tool({QStringLiteral("--compact"), Dir() + QStringLiteral("foreign.dat")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("数据库压缩失败！")));

    // Wrong argument counts exit with 2, apart from the 1 of a failed step: backup needs a target,
    // compact takes only the data file.
    EXPECT_EQ(Tool({QStringLiteral("--backup"), file}).exitCode, 2);
    EXPECT_EQ(Tool({QStringLiteral("--compact"), file, file}).exitCode, 2);
}

TEST_F(SqlMaintTest, CompactKeepsTheRowsAndLeavesNothingBeside) {
    // 200 rows of 400 characters, about 80,000 characters, inserted and then deleted, leave space
    // the compaction can give back.
    QStringList batch;
    for (int i = 0; i < 200; ++i)
        batch << QStringLiteral("insert into AlamContext(ReMark) values ('%1')")
                     .arg(QString(400, QLatin1Char('q')));
    ASSERT_EQ(Tool({file, batch.join(QStringLiteral("@#@"))}).exitCode, 0);
    ASSERT_EQ(Tool({file, QStringLiteral("delete from AlamContext")}).exitCode, 0);
    const qint64 before = QFileInfo(file).size();
    ToolRun r = Tool({QStringLiteral("--compact"), file});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_LT(QFileInfo(file).size(), before);
    EXPECT_EQ(Goods(file), QStringLiteral("GUID\nG1\n"));
    // With hidden files listed too, the folder holds only the data file: no temporary file, safety
    // copy or side file is left.
    EXPECT_EQ(QDir(Dir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bookkeep.dat")});
}

// While the program holds the data file, the commands that write leave it alone.
TEST_F(SqlMaintTest, RefusedWhileTheProgramHoldsTheFile) {
    // Marks the file as held the way the running program does; the backup below still succeeds, as
    // it only reads.
    ASSERT_TRUE(LockDataFile(file));
    const QString csv = Dir() + QStringLiteral("goods.csv");
    {
        // The block closes the file, so the CSV is fully written before the tool reads it.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("商品名称\n苹果\n");
    }
    ASSERT_EQ(Tool({QStringLiteral("--backup"), file, Dir() + QStringLiteral("nightly")}).exitCode, 0);
    const QList<QStringList> commands = {
        {QStringLiteral("--restore"), file, Dir() + QStringLiteral("nightly.dat")},
        {QStringLiteral("--compact"), file},
        {QStringLiteral("--import"), file, csv, QStringLiteral("--fields"), QStringLiteral("商品名称")}};
    // Each writing command exits with 1 and prints exactly the in-use text from DataFileInUseText.
    for (const QStringList& args : commands) {
        const ToolRun r = Tool(args);
        EXPECT_EQ(r.exitCode, 1) << args.first().toStdString();
        EXPECT_EQ(r.err.trimmed(), DataFileInUseText()) << args.first().toStdString();
    }
    EXPECT_TRUE(SafetyCopies().isEmpty());
    // After release the data is as before and the same import now succeeds, so the refusal came
    // from the hold alone.
    ReleaseDataFile(file);
    EXPECT_EQ(Goods(file), QStringLiteral("GUID\nG1\n"));
    EXPECT_EQ(Tool(commands[2]).exitCode, 0);
}

// The nightly job runs while the program is open: the backup reads through a connection of its own that
// leaves the program's log alone, and holds what the program committed so far.
TEST_F(SqlMaintTest, ABackupRunsBesideTheRunningProgram) {
    // The test holds the file and writes through a TDatabase of its own, as the running program
    // would.
    ASSERT_TRUE(LockDataFile(file));
    TDatabase program;
    program.Open(file, DatabasePassword());
    program.Execute(QStringLiteral("insert into Customer(GUID,商品编号) values ('G2','C2')"));
    // The insert leaves the -wal file beside the data file non-empty; its size is kept to show
    // that the backup leaves it unchanged.
    const qint64 log = QFileInfo(file + QStringLiteral("-wal")).size();
    ASSERT_GT(log, 0);
    const ToolRun r = Tool({QStringLiteral("--backup"), file, Dir() + QStringLiteral("nightly")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("备份成功!"));
    EXPECT_EQ(QFileInfo(file + QStringLiteral("-wal")).size(), log);
    // G3 comes after the backup, so nightly.dat holds G1 and G2, while the data file, once closed,
    // holds all three.
    program.Execute(QStringLiteral("insert into Customer(GUID,商品编号) values ('G3','C3')"));
    program.Close();
    ReleaseDataFile(file);
    EXPECT_EQ(Goods(Dir() + QStringLiteral("nightly.dat")), QStringLiteral("GUID\nG1\nG2\n"));
    EXPECT_EQ(Goods(file), QStringLiteral("GUID\nG1\nG2\nG3\n"));
}

// Each restore keeps the data from before it in a safety copy of its own.
TEST_F(SqlMaintTest, TwoRestoresInARowKeepBothEarlierStates) {
    // old.dat holds only G1; both later restores go back to it, so the two safety copies hold G1
    // with G2 and G1 with G3.
    ASSERT_EQ(Tool({QStringLiteral("--backup"), file, Dir() + QStringLiteral("old")}).exitCode, 0);
    ASSERT_EQ(Tool({file, QStringLiteral("insert into Customer(GUID) values ('G2')")}).exitCode, 0);
    ASSERT_EQ(Tool({QStringLiteral("--restore"), file, Dir() + QStringLiteral("old.dat")}).exitCode, 0);
    ASSERT_EQ(Tool({file, QStringLiteral("insert into Customer(GUID) values ('G3')")}).exitCode, 0);
    ASSERT_EQ(Tool({QStringLiteral("--restore"), file, Dir() + QStringLiteral("old.dat")}).exitCode, 0);
    QStringList states;
    for (const QString& copy : SafetyCopies())
        states << Goods(Dir() + copy);
    // Sorted so the comparison does not depend on the order of the copies' names.
    states.sort();
    EXPECT_EQ(states, (QStringList{QStringLiteral("GUID\nG1\nG2\n"), QStringLiteral("GUID\nG1\nG3\n")}));
    EXPECT_EQ(Goods(file), QStringLiteral("GUID\nG1\n"));
}

// A damaged data file is what a restore is for: the backup is checked, then takes the damaged file's place;
// the damaged one stays beside under another name.
TEST_F(SqlMaintTest, ARestoreReplacesADamagedFile) {
    // The backup is taken while the file is intact; then 300 rows of 300 characters, 90,000 in
    // all, grow the file past twelve 4096-byte pages, so every page overwritten below exists.
    ASSERT_EQ(Tool({QStringLiteral("--backup"), file, Dir() + QStringLiteral("good")}).exitCode, 0);
    QStringList batch;
    for (int i = 0; i < 300; ++i)
        batch << QStringLiteral("insert into AlamContext(ReMark) values ('%1')")
                     .arg(QString(300, QLatin1Char('x')));
    ASSERT_EQ(Tool({file, batch.join(QStringLiteral("@#@"))}).exitCode, 0);
    QByteArray bytes;
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The file is read before the damage; only its size is used, to compare with the kept
        // damaged copy, since the overwrites do not change it.
        bytes = f.readAll();
        // Five bytes at the start of each of nine pages, 3 to 11, at 4096-byte steps: offsets
        // 12288 up to 45056.
        for (qint64 page = 3; page < 12; ++page) {
            f.seek(page * 4096);
            f.write(QByteArray("\x0d\xff\xff\x00\x07", 5));
        }
    }
    // The damage shows: a query on the damaged table fails.
    ASSERT_NE(Tool({file, QStringLiteral("select count(*) from AlamContext")}).exitCode, 0);
    // a file that is not a backup of ours is still refused, and the damaged file stays where it is
    QFile text(Dir() + QStringLiteral("text.dat"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a data file");
    text.close();
    ToolRun r = Tool({QStringLiteral("--restore"), file, Dir() + QStringLiteral("text.dat")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("数据库恢复失败！"))) << r.err.toStdString();
    // No bookkeep-damaged-* file is made when the offered file is refused.
    EXPECT_TRUE(QDir(Dir()).entryList({QStringLiteral("bookkeep-damaged-*")}).isEmpty());

    r = Tool({QStringLiteral("--restore"), file, Dir() + QStringLiteral("good.dat")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList damaged = QDir(Dir()).entryList({QStringLiteral("bookkeep-damaged-*.dat")});
    ASSERT_EQ(damaged.size(), 1);
    // The message names the damaged file's new name.
    EXPECT_TRUE(r.err.contains(damaged[0])) << r.err.toStdString();
    EXPECT_EQ(Goods(file), QStringLiteral("GUID\nG1\n"));
    EXPECT_EQ(Tool({QStringLiteral("--check"), file}).out, QStringLiteral("ok\n"));
    // Same size as the damaged file, so the whole damaged file was kept and not a part of it.
    EXPECT_EQ(QFileInfo(Dir() + damaged[0]).size(), bytes.size());
}

// What killed compactions, restores and backups leave beside the file goes with the next run of the step;
// a file a running step holds stays.
TEST_F(SqlMaintTest, LeftoversOfKilledStepsAreRemovedByTheNextRun) {
    QStringList batch;
    // Big enough (about 30 MB) that each step works long enough to be killed while it does.
    for (int i = 0; i < 15000; ++i)
        batch << QStringLiteral("insert into AlamContext(ReMark) values ('%1%2')")
                     .arg(i)
                     .arg(QString(2000, QLatin1Char('q')));
    // The batch of about 30 MB goes to the tool on standard input, named by the - argument, rather
    // than as one command-line argument.
    QProcess fill;
    fill.start(QStringLiteral(BOOKKEEP_SQL_PATH), {file, QStringLiteral("-")});
    fill.write(batch.join(QStringLiteral("@#@")).toUtf8());
    fill.closeWriteChannel();
    ASSERT_TRUE(fill.waitForFinished(60000));
    // big.dat is what the restore step restores, so each step works on the full file.
    ASSERT_EQ(Tool({QStringLiteral("--backup"), file, Dir() + QStringLiteral("big")}).exitCode, 0);
    const QString other = Dir() + QStringLiteral("other");
    ASSERT_TRUE(QDir().mkpath(other));
    // Each step with the name prefix of its temporary file and the folder it is written in: the
    // backup's goes beside its target in other, the others' beside the data file.
    const struct {
        const char* prefix;
        QStringList args;
        QString folder;
    } steps[] = {
        {"~CP", {QStringLiteral("--compact"), file}, Dir()},
        {"~RS", {QStringLiteral("--restore"), file, Dir() + QStringLiteral("big.dat")}, Dir()},
        {"~BK", {QStringLiteral("--backup"), file, other + QStringLiteral("/nightly")}, other},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.prefix);
        const QStringList pattern{QLatin1String(step.prefix) + QStringLiteral("*")};
        // Killed as soon as its temporary file is there.
        int left = 0;
        {
            QProcess p;
            p.start(QStringLiteral(BOOKKEEP_SQL_PATH), step.args);
            ASSERT_TRUE(p.waitForStarted(10000));
            QElapsedTimer t;
            t.start();
            // Polls every 100 microseconds until a file with the prefix appears, 20 seconds pass
            // or the run ends on its own; left is still 0 here.
            while (QDir(step.folder).entryList(pattern, QDir::Files).size() <= left && t.elapsed() < 20000 &&
                   !p.waitForFinished(0))
                QThread::usleep(100);
            // SIGKILL ends the run at once, so it gets no chance to remove its temporary file.
            if (p.state() != QProcess::NotRunning && p.processId() > 0) ::kill(pid_t(p.processId()), SIGKILL);
            p.waitForFinished(10000);
            left = int(QDir(step.folder).entryList(pattern, QDir::Files).size());
        }
        // At least one temporary file must be left; if the run finished before the poll saw one,
        // nothing was killed mid-work.
        ASSERT_GE(left, 1) << "the run was not killed while it worked";
        // A file a running step holds is not a leftover.
        const QString held =
            step.folder + QLatin1Char('/') + QLatin1String(step.prefix) + QStringLiteral("held.tmp");
        QFile(held).open(QIODevice::WriteOnly);
        QProcess holder;
        // flock holds a lock on the file while sleep 30 runs; the 200 ms wait gives it time to
        // take the lock before the step runs again.
        holder.start(QStringLiteral("flock"), {held, QStringLiteral("sleep"), QStringLiteral("30")});
        ASSERT_TRUE(holder.waitForStarted());
        QThread::msleep(200);
        const ToolRun r = Tool(step.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The rerun succeeds and removes the killed run's leftover but keeps the held file, which
        // is then the only file with the prefix.
        EXPECT_EQ(QDir(step.folder).entryList(pattern, QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(held).fileName()});
        holder.kill();
        holder.waitForFinished();
        QFile::remove(held);
    }
    // After three killed steps and three reruns, the Customer rows are still just G1.
    EXPECT_EQ(Goods(file), QStringLiteral("GUID\nG1\n"));
}
