// The access layer: connecting, queries, batches all or nothing, file copies.
#include "common/UException.h"
#include "common/UntPublic.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "support/SqliteTestFile.h"
#include "support/TestFixture.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

// Lets googletest print a QString in a failed expectation as its quoted UTF-8 text.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Each test starts from a data file that the fixture creates and connects through the global
// gDbAccess; the helpers below only read or change that file.
class AccessTest : public TDataFileTest {
protected:
    // The table name is spliced into the text, so this is meant for the fixed table names written
    // in these tests.
    int Count(const char* table) {
        return QueryInt(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
    }
    // One batch of three statements joined by the @#@ separator. It adds a customer, a ConnFile
    // row and a second CustomerType row beside the one a new file already holds, which is why
    // CustomerType counts 2 afterwards.
    void Fill() {
        ExecSql(QStringLiteral("insert into Customer(GUID,TypeID,商品编号) values ('G1',0,'C1')@#@"
                               "insert into ConnFile(FileName) values ('f')@#@"
                               "insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (1,0,'组')"));
    }
    // Lists the Log*.log files in the test folder, sorted by name. The failure paths use it to
    // show that they write no log.
    QStringList LogFiles() {
        return QDir(Dir()).entryList({QStringLiteral("Log*.log")}, QDir::Files, QDir::Name);
    }
};

// A new data file holds exactly one CustomerType row (SelfIndex 0, ParentIndex 0) and one SysSet
// row (bPass 0, empty password), and every other listed table is empty.
TEST_F(AccessTest, NewDataFileHoldsItsTwoRows) {
    EXPECT_EQ(Rows(QStringLiteral("select SelfIndex,ParentIndex from CustomerType")),
              QStringList{QStringLiteral("0|0")});
    EXPECT_EQ(Rows(QStringLiteral("select bPass,PassWord from SysSet")), QStringList{QStringLiteral("0|")});
    for (const char* t : {"Customer", "NoteType", "AppTitle", "StorIn", "StorOut", "StorOk", "NoteBook",
                          "Alam", "AlamContext", "ConnFile"})
        EXPECT_EQ(Count(t), 0) << t;
}

TEST_F(AccessTest, ClearingBatchIsAllOrNothing) {
    Fill();
    const QString clearing =
        QStringLiteral("delete from customer@#@delete from ConnFile@#@delete from CustomerType");
    // the same batch with a failing last statement leaves every table as it was
    EXPECT_THROW(ExecSql(clearing + QStringLiteral("@#@delete from NoSuchTable")), EDBException);
    EXPECT_EQ(Count("Customer"), 1);
    EXPECT_EQ(Count("ConnFile"), 1);
    EXPECT_EQ(Count("CustomerType"), 2);
    // Without the failing piece the batch commits. It also removes the CustomerType row a new file
    // starts with, so that count drops from 2 to 0.
    ExecSql(clearing);
    EXPECT_EQ(Count("Customer"), 0);
    EXPECT_EQ(Count("ConnFile"), 0);
    EXPECT_EQ(Count("CustomerType"), 0);
}

// The batch mixes two inserts with a schema change. One statement in the middle fails, and the
// last insert never runs.
TEST_F(AccessTest, FailedBatchLeavesNoTraceInTheFile) {
    try {
        ExecSql(QStringLiteral(
            "insert into AlamContext(ReMark) values ('a')@#@alter table Customer add 新列 "
            "varchar(100)@#@insert into Nope values (1)@#@insert into AlamContext(ReMark) values "
            "('b')"));
        // Reached only if ExecSql returned normally.
        FAIL() << "no exception";
    } catch (const EDBException& e) {
        // UserMsg is the batch failure text, and SqlText carries the whole batch. The separators
        // on both sides of the failing piece show that it is the joined text, not the piece alone.
        EXPECT_EQ(e.UserMsg, QStringLiteral("数据库操作失败！"));
        EXPECT_TRUE(e.SqlText.contains(QStringLiteral("@#@insert into Nope values (1)@#@")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Nope")));
    }
    // look from a second connection: nothing was committed
    TDatabase other;
    other.Open(Location(), DatabasePassword(), true);
    TResultSet count(&other);
    count.Open(QStringLiteral("select count(*) from AlamContext"));
    // Zero rows means the first insert, which ran before the failure, was rolled back.
    EXPECT_EQ(count.Text(0, 0), QStringLiteral("0"));
    // Preparing a query on the added column fails, so the alter table was inside the same
    // transaction and was undone too.
    EXPECT_THROW(other.Prepare(QStringLiteral("select 新列 from Customer")), EEngineError);
    // The failure must not leave the shared connection inside a transaction, or the next batch
    // would join it.
    EXPECT_FALSE(gDbAccess->Connection->InTransaction());
}

TEST_F(AccessTest, BlankPiecesAreSkipped) {
    // A batch made only of whitespace pieces runs without error.
    ExecSql(QStringLiteral(" @#@\t\r\n@#@"));
    // Leading, trailing and blank middle pieces are skipped, and the two real inserts run in
    // order. Ordering by ID shows a before b.
    ExecSql(QStringLiteral(
        "@#@insert into AlamContext(ReMark) values ('a')@#@ \r\n @#@insert into AlamContext(ReMark) "
        "values ('b')@#@"));
    EXPECT_EQ(Rows(QStringLiteral("select ReMark from AlamContext order by ID")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// SplitText drops nothing, so skipping blank pieces is ExecSql's job. With n separators there are
// n+1 pieces. For example, "a@#@" gives "a" and an empty piece, and empty text gives one empty
// piece.
TEST_F(AccessTest, SplitTextKeepsEmptyPieces) {
    struct Case {
        QString text;
        QStringList pieces;
    };
    const Case cases[] = {
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a@#@b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a@#@@#@b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a@#@"), {QStringLiteral("a"), QString()}},
        {QString(), {QString()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitText(c.text, QStringLiteral("@#@")), c.pieces) << c.text.toStdString();
}

TEST_F(AccessTest, GetIntReadsZeroForNoRowOrNull) {
    // QueryInt reads the first column of the first row. No row (ID=5) and NULL (sum over an empty
    // Customer) both give 0.
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from Alam ")), 0);
    EXPECT_EQ(QueryInt(QStringLiteral("select ID from Alam where ID=5")), 0);
    EXPECT_EQ(QueryInt(QStringLiteral("select sum(库存) from Customer ")), 0);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from CustomerType")), 1);
    try {
        // A failing query throws with the query-error user message, which differs from the batch
        // message, and with the query itself as SqlText.
        QueryInt(QStringLiteral("select nosuch from Alam"));
        FAIL();
    } catch (const EDBException& e) {
        EXPECT_EQ(e.UserMsg, QStringLiteral("数据库查询错误，请检查！"));
        EXPECT_EQ(e.SqlText, QStringLiteral("select nosuch from Alam"));
    }
}

TEST_F(AccessTest, FailingQueryLeavesResultClosedAndNextOneWorks) {
    gDbAccess->OpenQuery(QStringLiteral("select * from SysSet"));
    // The misspelled column makes the second OpenQuery fail after a first one succeeded.
    EXPECT_THROW(gDbAccess->OpenQuery(QStringLiteral("select Selfindx from CustomerType")), EDBException);
    // The failure closes QueryData instead of leaving the SysSet result readable in it.
    EXPECT_FALSE(gDbAccess->QueryData->Active());
    EXPECT_EQ(gDbAccess->QueryData->RecordCount(), 0);
    gDbAccess->OpenQuery(QStringLiteral("select SelfIndex from CustomerType"));
    EXPECT_EQ(gDbAccess->QueryData->RecordCount(), 1);
    // the second result set is independent of the first
    gDbAccess->OpenQuery2(QStringLiteral("select bPass from SysSet"));
    // OpenQuery2 fills only QueryData2. QueryData still holds the CustomerType result, whose
    // SelfIndex is 0.
    EXPECT_EQ(gDbAccess->QueryData->Fields(0).AsInteger(), 0);
    EXPECT_EQ(gDbAccess->QueryData2->FieldNames(), QStringList{QStringLiteral("bPass")});
}

TEST_F(AccessTest, BackupAndRestoreRoundTrip) {
    Fill();
    const QString backup = Dir() + QStringLiteral("copy.dat");
    BackupData(backup);
    ExecSql(QStringLiteral("delete from Customer"));
    // The restore brings back the customer deleted after the backup, and the connection is open
    // again afterwards.
    RestoreData(backup);
    EXPECT_TRUE(gDbAccess->Connection->Connected());
    EXPECT_EQ(Count("Customer"), 1);
    // a backup replaces a file that is there
    ExecSql(QStringLiteral("delete from Customer"));
    // Backing up onto the existing copy.dat overwrites it. The following restore therefore gives
    // the empty Customer table, not the older copy.
    BackupData(backup);
    RestoreData(backup);
    EXPECT_EQ(Count("Customer"), 0);
}

TEST_F(AccessTest, BackupToAnUnwritablePlaceFails) {
    try {
        // The folder does not exist, so the copy cannot be written.
        BackupData(Dir() + QStringLiteral("no/such/folder/x.dat"));
        FAIL();
    } catch (const EDBException& e) {
        EXPECT_EQ(e.UserMsg, QStringLiteral("数据库备份失败！"));
        // No statement was involved, so SqlText stays empty.
        EXPECT_TRUE(e.SqlText.isEmpty());
    }
    EXPECT_TRUE(gDbAccess->Connection->Connected());
}

TEST_F(AccessTest, RestoreFromAFileThatIsNoDataFileFails) {
    struct Case {
        const char* name;
        QByteArray content;
    };
    const QString plain = Dir() + QStringLiteral("plain.txt");
    // Both a text file and an empty file are refused as restore sources.
    for (const QByteArray& content : {QByteArray("just some text"), QByteArray()}) {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        try {
            RestoreData(plain);
            FAIL();
        } catch (const EDBException& e) {
            EXPECT_EQ(e.UserMsg, QStringLiteral("数据库恢复失败！"));
        }
        // refused before anything was touched: the connection goes on as it was
        EXPECT_TRUE(gDbAccess->Connection->Connected());
    }
    try {
        // A file that does not exist is refused with the same message.
        RestoreData(Dir() + QStringLiteral("missing.dat"));
        FAIL();
    } catch (const EDBException& e) {
        EXPECT_EQ(e.UserMsg, QStringLiteral("数据库恢复失败！"));
    }
    // None of these refusals writes a log file.
    EXPECT_TRUE(LogFiles().isEmpty());
    // the refused file never replaced the data file: it still opens with everything in it
    TDatabase still;
    // A separate connection to the data file still finds the row a new file holds, so no refused
    // file was copied over it.
    still.Open(Location(), DatabasePassword());
    TResultSet rs(&still);
    rs.Open(QStringLiteral("select TypeName from CustomerType"));
    EXPECT_EQ(rs.Fields(0).AsString(), QStringLiteral("未分组"));
}

TEST_F(AccessTest, BackupHoldsEverythingCommittedAndChecksLeaveTheSourceAlone) {
    Fill();
    const QString backup = Dir() + QStringLiteral("b.dat");
    BackupData(backup);
    // The backup's bytes, kept to compare after the restore.
    const QByteArray before = [&] {
        QFile f(backup);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // a plain byte copy, read on its own, holds the rows just committed
    QFile::copy(backup, Dir() + QStringLiteral("c.dat"));
    TDatabase copy;
    copy.Open(Dir() + QStringLiteral("c.dat"), DatabasePassword());
    TResultSet rs(&copy);
    rs.Open(QStringLiteral("select count(*) from Customer"));
    EXPECT_EQ(rs.Fields(0).AsInteger(), 1);
    copy.Close();
    // restoring only checks the chosen file: it stays byte for byte as it was, with nothing left beside it
    RestoreData(backup);
    QFile f(backup);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFile::exists(backup + QStringLiteral("-wal")));
    EXPECT_EQ(Count("Customer"), 1);
}

TEST_F(AccessTest, FillsAQueryColumnPerField) {
    Fill();
    gDbAccess->OpenQuery(QStringLiteral("select * from Customer"));
    // The first six columns of select * come in table order, including the columns with Chinese
    // names.
    EXPECT_EQ(gDbAccess->QueryData->FieldNames().mid(0, 6),
              (QStringList{QStringLiteral("GUID"), QStringLiteral("TypeID"), QStringLiteral("商品编号"),
                           QStringLiteral("商品名称"), QStringLiteral("库存"), QStringLiteral("备注")}));
}

// The tests start in an empty folder with no data file, so connecting depends only on what each
// case puts there.
class ConnectTest : public TEmptyFolderTest {
protected:
    // Makes a new global TDbAccess. Each case deletes it and sets gDbAccess to null before
    // connecting again.
    void Connect() {
        gDbAccess = new TDbAccess;
        gDbAccess->Connect();
    }
    // An ASSERT failure here only leaves this helper, not the test.
    void Write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(ConnectTest, RefusesWhatIsNotOurDataFile) {
    const QString path = Dir() + QStringLiteral("bookkeep.dat");
    // missing: never created by connecting
    Connect();
    EXPECT_FALSE(gDbAccess->Connection->Connected());
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, TMessageKind::Error);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("数据库连接失败！\r\n详细信息：")));
    delete gDbAccess;
    gDbAccess = nullptr;

    // not a database
    Write(path, QByteArray(4096, 'x'));
    Connect();
    EXPECT_FALSE(gDbAccess->Connection->Connected());
    delete gDbAccess;
    gDbAccess = nullptr;
    QFile::remove(path);

    // an SQLite database, but not ours
    MakeSqliteFile(path, "create table t(x)");
    Connect();
    EXPECT_FALSE(gDbAccess->Connection->Connected());
    delete gDbAccess;
    gDbAccess = nullptr;
    QFile::remove(path);

    // ours, with another password
    TDatabase::CreateFile(path, QStringLiteral("other"));
    Connect();
    EXPECT_FALSE(gDbAccess->Connection->Connected());
    EXPECT_TRUE(messages.shown.back().text.contains(QStringLiteral("password")));
    delete gDbAccess;
    gDbAccess = nullptr;
    QFile::remove(path);

    // ours, but of a newer format than this program knows
    CreateDataFile(path);
    {
        TDatabase db;
        db.Open(path, DatabasePassword());
        // Raising schema_version to 99 marks the file as made by a newer program, which connecting
        // refuses with its own message.
        db.Execute(QStringLiteral("update BkMeta set value='99' where key='schema_version'"));
    }
    Connect();
    EXPECT_FALSE(gDbAccess->Connection->Connected());
    EXPECT_TRUE(messages.shown.back().text.contains(QStringLiteral("由更新版本的程序建立")));
    delete gDbAccess;
    gDbAccess = nullptr;
    QFile::remove(path);

    // ours
    CreateDataFile(path);
    // Creating over an existing file throws instead of replacing it.
    EXPECT_THROW(CreateDataFile(path), EEngineError);
    Connect();
    EXPECT_TRUE(gDbAccess->Connection->Connected());
    // Five messages: one for each refused case above, and none for the connect that succeeded.
    EXPECT_EQ(messages.shown.size(), 5u);
    // a connection failure writes no log
    EXPECT_TRUE(QDir(Dir()).entryList({QStringLiteral("Log*.log")}).isEmpty());
}

// Text that would break a spliced statement reaches the file as typed when it is bound.
TEST_F(AccessTest, BoundValuesAreStoredAsTyped) {
    // A quote, the batch separator, text that looks like SQL, a line break and a bare question
    // mark, all of which would break a statement spliced from them.
    const QStringList texts = {QStringLiteral("O'Neil"), QStringLiteral("a@#@b"),
                               QStringLiteral("x'); drop table Customer; --"),
                               QStringLiteral("第一行\n第二行"), QStringLiteral("?")};
    for (int i = 0; i < texts.size(); ++i)
        ExecSql(QStringLiteral("insert into Customer(GUID,TypeID,商品名称) values (?,?,?)"),
                {QStringLiteral("G%1").arg(i), i, texts[i]});
    for (int i = 0; i < texts.size(); ++i) {
        gDbAccess->OpenQuery(QStringLiteral("select 商品名称,TypeID from Customer where GUID=?"),
                             {QStringLiteral("G%1").arg(i)});
        ASSERT_FALSE(gDbAccess->QueryData->Eof());
        EXPECT_EQ(gDbAccess->QueryData->Fields(0).AsString(), texts[i]);
        EXPECT_EQ(gDbAccess->QueryData->Fields(1).AsInteger(), i);
    }
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from Customer where TypeID>=?"), {2}), 3);
    // NULL and a re-run keep their values.
    ExecSql(QStringLiteral("update Customer set 商品名称=? where GUID=?"),
            {QVariant(), QStringLiteral("G0")});
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from Customer where 商品名称 is null")), 1);
    // Requery runs QueryData's statement again. Still finding one row shows that the bound values
    // were kept for the re-run.
    gDbAccess->QueryData->Requery();
    EXPECT_EQ(gDbAccess->QueryData->RecordCount(), 1);
}

// A failed bound statement is reported with its values in place, so that the log tells what it was about;
// question marks inside quotes and brackets are text.
TEST_F(AccessTest, AFailedBoundStatementIsReportedWithItsValues) {
    // The test makes its trigger through the SQLite handle, so it runs only on the file engine.
    SKIP_ON_SERVER("it makes an SQLite trigger in the file");
    ExecSql(QStringLiteral("insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (3,0,'x')"));
    // The trigger aborts every update on CustomerType, so each case below fails, and its reported
    // text can be compared.
    ASSERT_EQ(sqlite3_exec(SqliteHandleOf(*gDbAccess->Connection),
                           "create trigger refuse before update on CustomerType "
                           "begin select raise(abort,'refused'); end",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // In the first case the bound quote is doubled as 'O''Neil 的?', while the '?' inside the
    // literal stays text. In the second, [Type?Name] stays a name, and NULL, 1.5 and true are
    // reported as NULL, 1.5 and -1.
    const struct {
        TBoundStatement statement;
        const char* reported;
    } cases[] = {
        {{QStringLiteral("update CustomerType set TypeName=? where SelfIndex=? and TypeName<>'?'"),
          {QStringLiteral("O'Neil 的?"), 3}},
         "update CustomerType set TypeName='O''Neil 的?' where SelfIndex=3 and TypeName<>'?'"},
        {{QStringLiteral("update CustomerType set [Type?Name]=?, ParentIndex=? where SelfIndex=?"),
          {QVariant(), 1.5, true}},
         "update CustomerType set [Type?Name]=NULL, ParentIndex=1.5 where SelfIndex=-1"},
    };
    for (const auto& c : cases) {
        try {
            ExecSql(std::vector<TBoundStatement>{c.statement});
            // ADD_FAILURE, unlike FAIL, lets the loop go on to the next case.
            ADD_FAILURE() << c.reported;
        } catch (const EDBException& e) {
            EXPECT_EQ(e.SqlText, QString::fromUtf8(c.reported));
        }
    }
}

TEST_F(AccessTest, BoundBatchIsAllOrNothing) {
    const std::vector<TBoundStatement> batch = {
        {QStringLiteral("insert into Customer(GUID,TypeID) values (?,0)"), {QStringLiteral("A")}},
        {QStringLiteral("insert into Customer(GUID,TypeID) values (?,0)"), {QStringLiteral("B")}},
        {QStringLiteral("insert into NoSuchTable(x) values (?)"), {1}}};
    try {
        ExecSql(batch);
        FAIL() << "the batch should fail";
    } catch (const EDBException& e) {
        EXPECT_EQ(e.UserMsg, QStringLiteral("数据库操作失败！"));
        // For a bound batch, SqlText is only the failing statement with its value 1 in place, not
        // the whole batch.
        EXPECT_EQ(e.SqlText, QStringLiteral("insert into NoSuchTable(x) values (1)"));
    }
    // The two inserts that ran before the failure were rolled back.
    EXPECT_EQ(Count("Customer"), 0);
    // The same batch without its last statement commits both rows.
    ExecSql(std::vector<TBoundStatement>(batch.begin(), batch.end() - 1));
    EXPECT_EQ(Count("Customer"), 2);
    // A value count that does not match the placeholders is refused, not half bound.
    EXPECT_THROW(ExecSql(QStringLiteral("delete from Customer where GUID=?"), {}), EDBException);
    EXPECT_EQ(Count("Customer"), 2);
}
