// The data file is never silently damaged: texts stored as typed, batches all or nothing, a replaced or
// damaged file refused.
#include "common/UException.h"
#include "data/BatchText.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "maint/UntCompactDatabase.h"
#include "support/TestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Joins the check's lines with newlines, so a whole file gives exactly "ok"; an EAppError raised
// by the check becomes its message, so a comparison with "ok" fails and shows the reason instead
// of ending the test.
QString IntegrityOf(const QString& path) {
    try {
        return TDatabase::CheckIntegrity(path).join(QLatin1Char('\n'));
    } catch (const EAppError& e) {
        return e.Message();
    }
}

// Gives an empty string when the batch goes through. On EDBException it gives the user's text, a
// '|', then the detail, so a test can match the shown part with startsWith and look for a path
// with contains. Exceptions of other types pass through.
QString BatchFailure(const QString& batch) {
    try {
        ExecSql(batch);
    } catch (const EDBException& e) {
        return e.UserMsg + QLatin1Char('|') + e.Message();
    }
    return {};
}

} // namespace

class DataFileSafetyTest : public TDataFileTest {};

// The separator cuts only outside single quotes, double quotes and brackets; a doubled quote such
// as it''s stays inside the text. A trailing separator leaves a trailing empty piece;
// "x(\"q@#@\")@#@@#@z" gives three pieces with an empty one in the middle, and an empty text gives
// one empty piece.
TEST(SplitBatchTest, CutsOnlyOutsideQuotedText) {
    const QString sep = QStringLiteral("@#@");
    struct Case {
        QString text;
        QStringList pieces;
    } cases[] = {
        {QStringLiteral("a@#@b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("x('1@#@2')@#@y"), {QStringLiteral("x('1@#@2')"), QStringLiteral("y")}},
        {QStringLiteral("x('it''s @#@')@#@"), {QStringLiteral("x('it''s @#@')"), QString()}},
        {QStringLiteral("x(\"q@#@\")@#@@#@z"),
         {QStringLiteral("x(\"q@#@\")"), QString(), QStringLiteral("z")}},
        {QStringLiteral("[a@#@b]@#@c"), {QStringLiteral("[a@#@b]"), QStringLiteral("c")}},
        {QString(), {QString()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitBatch(c.text, sep), c.pieces) << c.text.toStdString();
    // Case and leading spaces do not matter (" COMMIT"), but only a whole word counts: "endx" is
    // not one, and "begin" inside a quoted value is not one either.
    for (const char* s : {"begin", " COMMIT", "end transaction", "Rollback", "savepoint a", "release a"})
        EXPECT_TRUE(IsTransactionStatement(QString::fromLatin1(s))) << s;
    for (const char* s : {"select 1", "update Customer set 备注='begin'", "endx"})
        EXPECT_FALSE(IsTransactionStatement(QString::fromLatin1(s))) << s;
}

TEST_F(DataFileSafetyTest, TextsAreStoredAsTyped) {
    // A NUL in the middle of the text; the rows are expected to come back without it.
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const QString typed[] = {QStringLiteral("甲@#@乙"), QStringLiteral("x@#@delete from CustomerType@#@"),
                             QStringLiteral("it's"), QStringLiteral("a'; drop table Alam; --"), nul};
    // Each text gets its own index, starting at 1, so ordering by SelfIndex or TypeID returns the
    // texts in typed order; the select takes only indexes above zero, which are the ones booked
    // here.
    int n = 1;
    for (const QString& t : typed) {
        // Each text is quoted and goes into two statements of one batch, so a separator, a quote
        // or SQL inside a text must neither split the batch nor end the statement early.
        ExecSql(
            QStringLiteral("insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (%1,0,'%2')@#@"
                           "insert into NoteBook(TypeID,ReMark) values (%1,'%2')")
                .arg(n++)
                .arg(QuotedSql(t)));
    }
    QStringList expected;
    for (const QString& t : typed)
        expected << QString(t).remove(QChar(0));
    QStringList names;
    for (const QString& r :
         Rows(QStringLiteral("select TypeName from CustomerType where SelfIndex>0 order by SelfIndex")))
        names << r;
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Rows(QStringLiteral("select ReMark from NoteBook order by TypeID")), expected);
}

// Each transaction word sits between two inserts, with a failing delete at the end. The batch must
// fail with the user's prefix, and the count of 0 shows that neither the insert before the word
// nor the one after it was kept.
TEST_F(DataFileSafetyTest, TransactionStatementsInABatchAreRefusedAndNothingIsKept) {
    for (const char* stmt : {"commit", "begin", "end", "rollback", "savepoint s", "release s"}) {
        const QString failure = BatchFailure(
            QStringLiteral("insert into AlamContext(ReMark) values ('A')@#@%1@#@"
                           "insert into AlamContext(ReMark) values ('B')@#@delete from NoSuchTable")
                .arg(QString::fromLatin1(stmt)));
        EXPECT_TRUE(failure.startsWith(QStringLiteral("数据库操作失败！|"))) << failure.toStdString();
        EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from AlamContext")), 0) << stmt;
    }
}

// Once a table has columns named No, Yes, True and False, these words name those columns in
// inserts, where clauses and updates.
TEST_F(DataFileSafetyTest, WordsThatAreColumnsStayColumns) {
    for (const char* name : {"No", "Yes", "True", "False"})
        ExecSql(QStringLiteral("alter table Customer add %1 varchar(100)").arg(QString::fromLatin1(name)));
    ExecSql(QStringLiteral("insert into Customer([GUID],No,Yes,True,False) values ('G','n','y','t','f')"));
    EXPECT_EQ(Rows(QStringLiteral("select No,Yes,True,False from Customer where No like '%n%'")),
              QStringList{QStringLiteral("n|y|t|f")});
    ExecSql(QStringLiteral("update Customer set No='m' where Yes='y'"));
    EXPECT_EQ(Rows(QStringLiteral("select No from Customer")), QStringList{QStringLiteral("m")});
    // Where no table of the statement has such a column they are still values.
    EXPECT_EQ(QueryInt(QStringLiteral("select IIf(True, 1, 2) from SysSet")), 1);
    EXPECT_EQ(QueryInt(QStringLiteral("select IIf(No, 1, 2) from SysSet")), 2);
    ExecSql(QStringLiteral("alter table Customer drop COLUMN No"));
}

// On and Off are values as Yes and No are; "on" after a table or ")" stays the join word.
TEST_F(DataFileSafetyTest, OnAndOffAreValuesAndOnStillJoins) {
    // G1 has stock -1 and a type with index 1; G2 has stock 0 and type 0. Since "select on+on"
    // gives -2, on is -1 and matches only G1, off is 0 and matches only G2, and "in (on,off)"
    // matches both.
    ExecSql(QStringLiteral("insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (1,0,'甲')@#@"
                           "insert into Customer([GUID],TypeID,库存) values ('G1',1,-1)@#@"
                           "insert into Customer([GUID],TypeID,库存) values ('G2',0,0)"));
    struct Case {
        const char* sql;
        int value;
    } cases[] = {
        {"select IIf(On, 1, 2) from SysSet", 1},
        {"select IIf(Off, 1, 2) from SysSet", 2},
        {"select IIf(not off, 1, 2) from SysSet", 1},
        {"select count(*) from Customer where 库存=on", 1},
        {"select count(*) from Customer where 库存 = Off", 1},
        {"select count(*) from Customer where 库存 in (on,off)", 2},
        {"select on+on from SysSet", -2},
        {"select count(*) from Customer a inner join CustomerType b on a.TypeID=b.SelfIndex", 2},
        {"select count(*) from Customer a inner join [CustomerType] on a.TypeID=SelfIndex", 2},
        {"select count(*) from Customer a left join (select * from CustomerType) b on a.TypeID=b.SelfIndex "
         "where b.TypeName='甲'",
         1},
        {"select count(*) from Customer a join CustomerType b on (a.TypeID=b.SelfIndex and 库存=on)", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryInt(QString::fromUtf8(c.sql)), c.value) << c.sql;
    // After Off becomes a column of Customer it names that column, while on in the same statement
    // is still the value -1 and matches only G1.
    ExecSql(QStringLiteral("alter table Customer add Off varchar(100)@#@update Customer set Off='x'"));
    EXPECT_EQ(Rows(QStringLiteral("select Off from Customer where Off like 'x' and 库存=on")),
              QStringList{QStringLiteral("x")});
}

TEST_F(DataFileSafetyTest, ADeletedFileIsNotWrittenAfterwards) {
    ExecSql(QStringLiteral("insert into AlamContext(ReMark) values ('booked')"));
    ASSERT_TRUE(QFile::remove(DataFile()));
    // The file is gone from under an open connection, and the booking must be refused instead of
    // going to a new file at the path.
    const QString failure = BatchFailure(QStringLiteral("insert into AlamContext(ReMark) values ('x')"));
    EXPECT_TRUE(failure.startsWith(
        QStringLiteral("数据库操作失败！|数据文件已被其他程序移动、删除或替换，请重新启动程序。")));
    // A second attempt gives the very same text, so the connection keeps refusing and does not
    // reopen the path.
    EXPECT_EQ(BatchFailure(QStringLiteral("insert into AlamContext(ReMark) values ('y')")), failure);
    // The booking made before the file was deleted is in the rescue file the message names.
    const QString rescue = gDbAccess->Connection->RescueFile();
    ASSERT_FALSE(rescue.isEmpty());
    EXPECT_TRUE(failure.contains(rescue)) << failure.toStdString();
    gDbAccess->Connection->Close();
    // The rescue file is opened on its own with the data file's password, and it must hold exactly
    // the one row booked earlier.
    TDatabase kept;
    kept.Open(rescue, DatabasePassword());
    TResultSet rs(&kept);
    rs.Open(QStringLiteral("select ReMark from AlamContext"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields(0).AsString(), QStringLiteral("booked"));
}

// Two rounds: the copy writes new bytes into the same inode, and the move puts a new inode at the
// path. Both must be noticed. The file at the path must then match the replacement byte for byte,
// so neither the refusal nor the close may write into it.
TEST_F(DataFileSafetyTest, AFileReplacedByCopyOrMoveIsLeftAsItCame) {
    const QString other = Dir() + QStringLiteral("other.dat");
    for (const bool move : {false, true}) {
        ExecSql(QStringLiteral("insert into AlamContext(ReMark) values ('mine')"));
        QFile::remove(other);
        CreateDataFile(other);
        {
            // The row is folded into the main file by the checkpoint, and the side files are then
            // removed, so the bytes read hold the whole replacement.
            TDatabase db;
            db.Open(other, DatabasePassword());
            db.Execute(QStringLiteral("insert into AlamContext(ReMark) values ('theirs')"));
            db.Checkpoint();
        }
        TDatabase::RemoveSideFiles(other);
        QFile in(other);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        in.close();
        if (move) {
            ASSERT_EQ(
                ::rename(QFile::encodeName(other).constData(), QFile::encodeName(DataFile()).constData()), 0);
        } else {
            QFile out(DataFile());
            ASSERT_TRUE(out.open(QIODevice::ReadWrite | QIODevice::Truncate)); // keeps the inode
            out.write(bytes);
        }
        const QString failure =
            BatchFailure(QStringLiteral("insert into AlamContext(ReMark) values ('lost')"));
        EXPECT_TRUE(failure.startsWith(
            QStringLiteral("数据库操作失败！|数据文件已被其他程序移动、删除或替换，请重新启动程序。")))
            << (move ? "mv" : "cp");
        // What this run committed is kept beside, and the message says where.
        const QString rescue = gDbAccess->Connection->RescueFile();
        EXPECT_TRUE(QFileInfo(rescue).isFile()) << (move ? "mv" : "cp");
        EXPECT_TRUE(failure.contains(rescue)) << failure.toStdString();
        // Only after a move are the rescued rows checked; the round must keep 'mine' and nothing
        // from the replacement.
        if (move) {
            TDatabase kept;
            kept.Open(rescue, DatabasePassword());
            TResultSet rs(&kept);
            rs.Open(QStringLiteral("select ReMark from AlamContext"));
            EXPECT_EQ(rs.RecordCount(), 1);
            EXPECT_EQ(rs.Fields(0).AsString(), QStringLiteral("mine"));
        }
        gDbAccess->Connection->Close();
        QFile now(DataFile());
        ASSERT_TRUE(now.open(QIODevice::ReadOnly));
        EXPECT_EQ(now.readAll(), bytes) << (move ? "mv" : "cp");
        now.close();
        EXPECT_EQ(IntegrityOf(DataFile()), QStringLiteral("ok"));
        // Opened again, the replacement is the data file, with its own rows only.
        gDbAccess->Connect();
        ASSERT_TRUE(gDbAccess->Connection->Connected());
        EXPECT_EQ(Rows(QStringLiteral("select ReMark from AlamContext")),
                  QStringList{QStringLiteral("theirs")});
        // Clearing the rows lets the next round start again from 'mine' alone.
        ExecSql(QStringLiteral("delete from AlamContext"));
    }
}

// The rows committed before the file was moved may still wait in the engine's log beside the old path; they
// belong to the moved file, not to the one now lying at the path.
TEST_F(DataFileSafetyTest, AFileMovedAsideKeepsItsLastRowsAndTheNewOneIsLeftAlone) {
    const QString aside = Dir() + QStringLiteral("aside.dat");
    const QString other = Dir() + QStringLiteral("other.dat");
    ExecSql(QStringLiteral("insert into AlamContext(ReMark) values ('first')"));
    ExecSql(QStringLiteral("insert into AlamContext(ReMark) values ('last')"));
    CreateDataFile(other);
    {
        TDatabase db;
        db.Open(other, DatabasePassword());
        db.Execute(QStringLiteral("insert into AlamContext(ReMark) values ('theirs')"));
        db.Checkpoint();
    }
    TDatabase::RemoveSideFiles(other);
    QFile in(other);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray theirs = in.readAll();
    in.close();
    // The data file is moved aside first, so the second rename can put the other file at the freed
    // path.
    ASSERT_EQ(::rename(QFile::encodeName(DataFile()).constData(), QFile::encodeName(aside).constData()), 0);
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(DataFile()).constData()), 0);

    const QString failure = BatchFailure(QStringLiteral("insert into AlamContext(ReMark) values ('lost')"));
    EXPECT_TRUE(failure.startsWith(
        QStringLiteral("数据库操作失败！|数据文件已被其他程序移动、删除或替换，请重新启动程序。")))
        << failure.toStdString();
    // Even when the old file still exists under another name, the run's rows are also written to a
    // rescue file that the message names.
    const QString rescue = gDbAccess->Connection->RescueFile();
    EXPECT_TRUE(QFileInfo(rescue).isFile());
    EXPECT_TRUE(failure.contains(rescue)) << failure.toStdString();
    gDbAccess->Connection->Close();
    QFile now(DataFile());
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_EQ(now.readAll(), theirs);
    now.close();

    // The moved file alone, without any log beside it, holds every row committed before the move.
    EXPECT_FALSE(QFileInfo::exists(aside + QStringLiteral("-wal")));
    EXPECT_EQ(IntegrityOf(aside), QStringLiteral("ok"));
    TDatabase moved;
    moved.Open(aside, DatabasePassword());
    TResultSet rs(&moved);
    rs.Open(QStringLiteral("select ReMark from AlamContext order by ID"));
    QStringList rows;
    // Rows are read by index because the result set is opened directly on the moved file, not
    // through the test's helpers.
    for (int r = 0; r < rs.RecordCount(); ++r)
        rows << rs.Text(r, 0);
    EXPECT_EQ(rows, QStringList({"first", "last"}));
}

TEST_F(DataFileSafetyTest, ADamagedFileIsRefusedAtConnect) {
    ExecSql(QStringLiteral("insert into AlamContext(ReMark) values ('x')"));
    gDbAccess->Connection->Close();
    QFile f(DataFile());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Cutting the last 280 bytes leaves a file that must be refused at connect, with one message:
    // the damaged-file text, then the engine's words in brackets.
    ASSERT_TRUE(f.resize(f.size() - 280));
    f.close();
    messages.Clear();
    gDbAccess->Connect();
    EXPECT_FALSE(gDbAccess->Connection->Connected());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(
        QStringLiteral("数据库连接失败！\r\n详细信息：数据文件已损坏，请用备份恢复。（")))
        << messages.shown[0].text.toStdString();
}

// A backup tool, a file manager or a permissions fix changes only what describes the file: every booking of
// the run is still there after the close (and its compaction).
TEST_F(DataFileSafetyTest, AMetadataChangeBetweenTwoBookingsLosesNothing) {
    const QByteArray path = QFile::encodeName(DataFile());
    const QString second = Dir() + QStringLiteral("second-name.dat");
    // Each change runs in a round of its own, on the same data file, between a booking of SL 1 and
    // a booking of SL 2.
    const struct {
        const char* what;
        std::function<bool()> change;
    } changes[] = {
        {"touch", [&] { return utimes(path.constData(), nullptr) == 0; }},
        {"chmod", [&] { return chmod(path.constData(), 0640) == 0; }},
        {"chown", [&] { return chown(path.constData(), getuid(), getgid()) == 0; }},
        {"hard link", [&] { return ::link(path.constData(), QFile::encodeName(second).constData()) == 0; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        ExecSql(QStringLiteral("insert into StorIn(GUID,SL) values ('%1',1)").arg(QLatin1String(c.what)));
        usleep(20000); // a time stamp that visibly moves
        // After a change that leaves the inode and the contents alone, the second booking must
        // succeed, so the check for a replaced file must not mistake the change for a replacement.
        ASSERT_TRUE(c.change());
        const QString failure = BatchFailure(
            QStringLiteral("insert into StorIn(GUID,SL) values ('%1',2)").arg(QLatin1String(c.what)));
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        // The close folds the log into the file and compacts it, as the program does at its end.
        gDbAccess->Connection->Close();
        // Compaction runs after the close, so the rows must outlast both the fold of the log and
        // the rewrite.
        EXPECT_TRUE(CompactDatabase(DataFile(), DatabasePassword()));
        gDbAccess->Connect();
        ASSERT_TRUE(gDbAccess->Connection->Connected());
        EXPECT_EQ(Rows(QStringLiteral("select SL from StorIn where GUID='%1' order by ID")
                           .arg(QLatin1String(c.what))),
                  (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    }
    // Four changes with two rows each give 8, so no round lost or doubled a row.
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from StorIn")), 8);
    // Nothing was set aside as if the file had been lost.
    for (const QString& name : QDir(Dir()).entryList(QDir::Files))
        EXPECT_FALSE(name.contains(QLatin1String("rescue")) || name.endsWith(QLatin1String(".old")))
            << name.toStdString();
}
