// The statements of the stock documents and the history: selection, bookings, period condition.
#include "common/UException.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "stock/StockTestData.h"
#include "stock/UntStockRules.h"
#include "stock/UntStor.h"
#include "support/SqliteTestFile.h"
#include "support/TestFixture.h"

#include <sqlite3.h>

namespace {

// Group 0 and a search of only spaces add no condition, so the statement ends at the fixed "where
// 1=1 ", and later conditions are joined onto it with " and ". Group 7 adds TypeID=7. The search
// O'N has its quote doubled to 'O''N', is wrapped in %…%, and carries a backslash escape.
TEST(StorSql, SelectionByGroupAndSearch) {
    EXPECT_EQ(StorSelectSql(0, QStringLiteral("商品编号"), QStringLiteral("  ")),
              QStringLiteral("select GUID,商品编号,商品名称,库存,0,备注,进价,售价 from Customer where 1=1 "));
    EXPECT_EQ(
        StorSelectSql(7, QStringLiteral("商品名称"), QStringLiteral("O'N")),
        QStringLiteral("select GUID,商品编号,商品名称,库存,0,备注,进价,售价 from Customer where 1=1  and "
                       "TypeID=7 and 商品名称 like '%O''N%' escape '\\'  "));
}

// Only a whole number with an optional leading minus is read. Empty text, a bare "-", a decimal
// and letters all count as 0, and the largest 32-bit value is still taken whole.
TEST(StorSql, QuantityValues) {
    const std::pair<const char*, long long> cases[] = {
        {"5", 5}, {"-5", -5}, {"0", 0}, {"", 0}, {"-", 0}, {"1.5", 0}, {"x", 0}, {"2147483647", 2147483647}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(QuantityValue(QString::fromUtf8(text)), value) << text;
    EXPECT_EQ(QuantitySum({QStringLiteral("5"), QStringLiteral("-5")}), 0);
    // The sum is 64-bit, so two quantities of 2147483647 give 4294967294 instead of wrapping.
    EXPECT_EQ(QuantitySum({QStringLiteral("2147483647"), QStringLiteral("2147483647")}), 4294967294LL);
}

// Three listed rows whose listed stock is 10, 3 and 0. The stocktake cases below compare their
// counts with these values.
std::vector<TStorRow> DocRows() {
    return {{QStringLiteral("G1"), QStringLiteral("A1"), QStringLiteral("甲"), QStringLiteral("10"), {}},
            {QStringLiteral("G2"), QStringLiteral("A2"), QStringLiteral("乙"), QStringLiteral("3"), {}},
            {QStringLiteral("G3"), QStringLiteral("A3"), QStringLiteral("丙"), QStringLiteral("0"), {}}};
}

// Each booked row gives an insert of the movement, then the update of the stock, each led by
// "@#@". A quantity of 0 (G2 here) gives neither statement. A negative receipt of -2 is added as
// "+-2".
TEST(StorSql, BookingsSkipZeroAndUnchangedRows) {
    const std::vector<QString> q = {QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("-2")};
    EXPECT_EQ(
        StorBookingBatch(TStorKind::In, DocRows(), q),
        QStringLiteral("@#@insert into StorIn ([GUID],SL) values ('G1',4) @#@update Customer set 库存=库存+4 "
                       "where [GUID]='G1' @#@insert into StorIn ([GUID],SL) values ('G3',-2) @#@update "
                       "Customer set 库存=库存+-2 where [GUID]='G3' "));
    EXPECT_EQ(StorBookingBatch(TStorKind::Out, DocRows(),
                               {QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("0")}),
              QStringLiteral("@#@insert into StorOut ([GUID],SL) values ('G2',7) @#@update Customer set "
                             "库存=库存-7 where [GUID]='G2' "));
    // For a stocktake, a count equal to the listed stock books nothing: G1 counts 10 against 10
    // and G3 counts 0 against 0. G2 records its old stock by reading Customer in the insert
    // itself. Its update only matches while the stock is still the listed 3, so a sale booked
    // elsewhere in between changes no row.
    EXPECT_EQ(
        StorBookingBatch(TStorKind::Ok, DocRows(),
                         {QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("0")}),
        QStringLiteral("@#@insert into StorOk ([GUID],SL,Oldsl) select [GUID],5,库存 from Customer where "
                       "[GUID]='G2' @#@update Customer set 库存=5 where [GUID]='G2' and 库存=3 "));
    // A negative issue is written as -(-3), because "--" would begin an SQL comment and cut the
    // rest of the statement.
    EXPECT_EQ(StorBookingBatch(TStorKind::Out, DocRows(),
                               {QStringLiteral("-3"), QStringLiteral("0"), QStringLiteral("0")}),
              QStringLiteral("@#@insert into StorOut ([GUID],SL) values ('G1',-3) @#@update Customer set "
                             "库存=库存-(-3) where [GUID]='G1' "));
    // When every count matches its listed stock, the batch is empty, so there is nothing to run.
    EXPECT_TRUE(StorBookingBatch(TStorKind::Ok, DocRows(),
                                 {QStringLiteral("10"), QStringLiteral("3"), QStringLiteral("0")})
                    .isEmpty());
}

// The stocktake guard compares with the listed stock, so a listed stock that is not a whole number
// (empty here) is refused with EAppError instead of being written into the condition.
TEST(StorSql, StocktakeRefusesAStockThatIsNoWholeNumber) {
    auto rows = DocRows();
    rows[1].Stock = QString();
    EXPECT_THROW(StorBookingBatch(TStorKind::Ok, rows,
                                  {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}),
                 EAppError);
}

// Times become day numbers counted from 1899-12-30, as the 0.25 for 06:00 of that day shows.
// 2024-05-06 is day 45418, and 23:59:59 adds 86399/86400 = 0.9999884259. The upper bound comes
// first and is inclusive.
TEST(HistorySql, PeriodConditionAsDayNumbers) {
    const QDate day(2024, 5, 6);
    EXPECT_EQ(PeriodCondition(QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59))),
              QStringLiteral(" and 45418.9999884259>=CreateDate and CreateDate>=45418 "));
    // The 700 ms do not show: noon gives exactly 45418.5, with only whole seconds counted.
    EXPECT_EQ(DayNumberText(QDateTime(day, QTime(12, 0, 0, 700))), QStringLiteral("45418.5"));
    EXPECT_EQ(DayNumberText(QDateTime(QDate(1899, 12, 30), QTime(6, 0))), QStringLiteral("0.25"));
}

// The history joins the stocktakes to their goods. The difference is sl-Oldsl, and its amount is
// rounded to 4 places. The group 4 adds b.TypeID=4, and the search has its quote doubled. Rows are
// ordered by CreateDate, then ID, so stocktakes stamped with the same time keep the order they
// were written in.
TEST(HistorySql, GroupAndSearchConditions) {
    const QDate day(2024, 5, 6);
    const QString sql = HistorySql(2, QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59)), 4,
                                   QStringLiteral("商品名称"), QStringLiteral("it's"));
    EXPECT_EQ(
        sql, QStringLiteral("select b.商品编号,b.商品名称,a.Oldsl as 原库存,a.sl as 盘点数量,a.sl-a.Oldsl as "
                            "差异数量,a.单价,round((a.sl-a.Oldsl)*a.单价,4) as 差异金额,a.CreateDate as "
                            "盘点时间  from StorOk a,Customer b where a.GUID=b.GUID   and "
                            "45418.9999884259>=CreateDate and CreateDate>=45418  and b.TypeID=4 and 商品名称 "
                            "like '%it''s%' escape '\\'   order by a.CreateDate, a.ID"));
}

class StorSearchTest : public TDataFileTest {};

// The documents and the history find "%" and "_" as typed, not as wildcards.
TEST_F(StorSearchTest, SearchTextMatchesAsTyped) {
    using namespace stock_test;
    // Names holding "%" and "_" literally, plus one plain name that any wildcard reading of those
    // signs would also match.
    AddGoods(1, 0, QStringLiteral("P1"), QStringLiteral("打折50%"), 1);
    AddGoods(2, 0, QStringLiteral("P2"), QStringLiteral("A_B"), 1);
    AddGoods(3, 0, QStringLiteral("P3"), QStringLiteral("甲乙"), 1);
    const QDateTime at(QDate(2024, 5, 6), QTime(9, 0));
    // One receipt per goods record at 09:00, so that each of them also shows in the history.
    for (int i = 1; i <= 3; ++i)
        AddMovement("StorIn", i, 1, at);
    // If "%" or "_" were read as wildcards, the first two cases would list all three goods. "0%"
    // must match the tail of "打折50%" as typed. The lowercase "a_b" is expected to find "A_B".
    const struct {
        const char* text;
        QStringList codes;
    } cases[] = {{"%", {"P1"}}, {"_", {"P2"}}, {"0%", {"P1"}}, {"a_b", {"P2"}}, {"乙", {"P3"}}};
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QStringList listed, history;
        // The code is the second column of the document selection but the first of the history.
        for (const QString& row : Rows(StorSelectSql(0, QStringLiteral("商品名称"), text)))
            listed << row.section(QLatin1Char('|'), 1, 1);
        for (const QString& row :
             Rows(HistorySql(0, at.addDays(-1), at.addDays(1), 0, QStringLiteral("商品名称"), text)))
            history << row.section(QLatin1Char('|'), 0, 0);
        // Sorted before comparing, because the statements order neither list by code.
        listed.sort();
        history.sort();
        EXPECT_EQ(listed, c.codes) << c.text;
        EXPECT_EQ(history, c.codes) << c.text;
    }
}

// Upgrades of data files made by older programs; a server database is made by --create at the newest format.
class SchemaUpgradeTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        // The base SetUp runs first, so the fixture is complete even when the test is skipped on a
        // server.
        SKIP_ON_SERVER("upgrades a data file of an older format in place");
    }
};

// A file made new already carries the three Stor*_GUID indexes, with no upgrade needed.
TEST_F(SchemaUpgradeTest, NewFilesHaveTheGuidIndexes) {
    EXPECT_EQ(
        Rows(QStringLiteral("select name from sqlite_master where type='index' and name like 'Stor%GUID' "
                            "order by name")),
        QStringList(
            {QStringLiteral("StorIn_GUID"), QStringLiteral("StorOk_GUID"), QStringLiteral("StorOut_GUID")}));
}

TEST_F(SchemaUpgradeTest, AnOlderFileGetsThemOnceAtConnect) {
    // Make the file look like one of the first format, with a movement in it.
    ExecSql(QStringLiteral("insert into StorIn (GUID,SL) values ('G',3)"));
    // Each index on BillNo is dropped before its column, because SQLite will not drop a column
    // that an index still uses. The last statement marks the file as format 1.
    for (const char* sql :
         {"DROP INDEX StorIn_GUID", "DROP INDEX StorOut_GUID", "DROP INDEX StorOk_GUID", "DROP TABLE Bills",
          "DROP INDEX StorIn_BillNo", "DROP INDEX StorOut_BillNo", "DROP INDEX StorOk_BillNo",
          "ALTER TABLE StorIn DROP COLUMN BillNo", "ALTER TABLE StorOut DROP COLUMN BillNo",
          "ALTER TABLE StorOk DROP COLUMN BillNo", "DROP INDEX StorIn_Date", "DROP INDEX StorOut_Date",
          "DROP INDEX StorOk_Date", "ALTER TABLE StorIn DROP COLUMN 单价",
          "ALTER TABLE StorOut DROP COLUMN 单价", "ALTER TABLE StorOk DROP COLUMN 单价",
          "UPDATE BkMeta SET value='1' WHERE key='schema_version'"})
        RunEngineSql(QString::fromUtf8(sql));
    // Closing and connecting again is what makes the connect see format 1 and run the upgrade.
    gDbAccess->Connection->Close();
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    EXPECT_EQ(Rows(QStringLiteral(
                  "select count(*) from sqlite_master where type='index' and name like 'Stor%GUID'")),
              QStringList(QStringLiteral("3")));
    EXPECT_EQ(Rows(QStringLiteral("select value from BkMeta where key='schema_version'")),
              QStringList(QString::number(kDataFileFormat)));
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL from StorIn")), QStringList(QStringLiteral("G|3")));
    // A second connect finds nothing to do.
    gDbAccess->Connection->Close();
    gDbAccess->Connect();
    EXPECT_TRUE(gDbAccess->Connection->Connected());
}

// The sums over a period, per goods record and per group walk these indexes and read no table row.
TEST_F(SchemaUpgradeTest, TheDateGoodsAndGroupIndexesHoldWhatIsSummedOnceUpgraded) {
    // For each index, the covering column list a current file has, and the one-column form it had
    // in the previous format.
    const struct {
        const char* index;
        const char* narrow; // before: on one column, or none
        const char* columns;
    } indexes[] = {
        {"StorIn_Date", "StorIn(CreateDate)", "CreateDate,ID,SL,单价"},
        {"StorOut_Date", "StorOut(CreateDate)", "CreateDate,ID,SL,单价"},
        {"StorOk_Date", "StorOk(CreateDate)", "CreateDate,ID,SL,单价"},
        {"StorIn_GUID", "StorIn(GUID)", "GUID,ID,CreateDate,SL,单价"},
        {"StorOut_GUID", "StorOut(GUID)", "GUID,ID,CreateDate,SL,单价"},
        {"StorOk_GUID", "StorOk(GUID)", "GUID,ID,CreateDate,SL,单价"},
        {"Customer_Price", nullptr, "进价,库存,TypeID"},
    };
    // Reads the key columns of an index in their order and joins them, for example
    // "CreateDate,ID,SL,单价".
    const auto columns = [this](const char* index) {
        return Rows(QStringLiteral("select name from pragma_index_info('%1') order by seqno")
                        .arg(QLatin1String(index)))
            .join(QLatin1Char(','));
    };
    for (const auto& i : indexes)
        EXPECT_EQ(columns(i.index), QString::fromUtf8(i.columns)) << "new file " << i.index;
    // A file of the previous format has them on one column; its rows stay.
    ExecSql(QStringLiteral("insert into StorIn (GUID,SL,单价) values ('G',3,1.5)"));
    // Each index is replaced by its one-column form. Customer_Price had no earlier form, so it is
    // only dropped.
    for (const auto& i : indexes) {
        RunEngineSql(QStringLiteral("DROP INDEX %1").arg(QLatin1String(i.index)));
        if (i.narrow)
            RunEngineSql(
                QStringLiteral("CREATE INDEX %1 ON %2").arg(QLatin1String(i.index), QLatin1String(i.narrow)));
    }
    // Wrapped so that a fatal assertion inside the reconnect stops this test too.
    ASSERT_NO_FATAL_FAILURE(ReconnectFromFormat(12));
    for (const auto& i : indexes)
        EXPECT_EQ(columns(i.index), QString::fromUtf8(i.columns)) << "upgraded " << i.index;
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL,单价 from StorIn")),
              QStringList(QStringLiteral("G|3|1.5")));
    EXPECT_EQ(Rows(QStringLiteral("select value from BkMeta where key='schema_version'")),
              QStringList(QString::number(kDataFileFormat)));
}

// The password settings are set before the downgrade, to check that the upgrade keeps them while
// it adds bNoNegative.
TEST_F(SchemaUpgradeTest, AFileOfTheFourthFormatAllowsNegativeStockAfterItsUpgrade) {
    ExecSql(QStringLiteral("update SysSet set bPass=-1,[PassWord]='p'"));
    // sqlite3_exec runs both statements of the string in one call, directly on the file.
    sqlite3* db = SqliteHandleOf(*gDbAccess->Connection);
    ASSERT_EQ(sqlite3_exec(db,
                           "ALTER TABLE SysSet DROP COLUMN bNoNegative;"
                           "UPDATE BkMeta SET value='4' WHERE key='schema_version'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    gDbAccess->Connection->Close();
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    // The added column reads 0, and with 0 the shop does not forbid negative stock.
    EXPECT_EQ(Rows(QStringLiteral("select bPass,PassWord,bNoNegative from SysSet")),
              QStringList(QStringLiteral("-1|p|0")));
    EXPECT_FALSE(NegativeStockForbidden());
}

// A file of the fifth format, where the shop had made a user field "最低库存" as text.
TEST_F(SchemaUpgradeTest, AUserFieldOfTheMinimumStockIsTakenOverWithItsValues) {
    // Rebuilds Customer as a fifth-format file. 最低库存 becomes a text user field listed in AppTitle
    // next to another user field, 产地. Its values cover a number, a number with spaces, letters,
    // empty text, null and a negative number.
    sqlite3* db = SqliteHandleOf(*gDbAccess->Connection);
    ASSERT_EQ(sqlite3_exec(db,
                           "ALTER TABLE Customer DROP COLUMN 最低库存;"
                           "ALTER TABLE Customer ADD COLUMN 最低库存 varchar(100);"
                           "INSERT INTO AppTitle (TitleName,TitleType,TitleValues,Titlebt,Titlewy) "
                           "VALUES ('产地',0,'',0,0),('最低库存',4,'',0,0);"
                           "ALTER TABLE Customer ADD COLUMN 产地 varchar(100);"
                           "INSERT INTO Customer (GUID,商品编号,库存,备注,最低库存,产地) VALUES "
                           "('G1','A1',1,'','5','x'),('G2','A2',1,'',' 12 ',''),('G3','A3',1,'旧','abc',''),"
                           "('G4','A4',1,null,'',''),('G5','A5',1,'',null,''),('G6','A6',1,'','-2','');"
                           "UPDATE BkMeta SET value='5' WHERE key='schema_version'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    gDbAccess->Connection->Close();
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    // Exactly one column matches the name, and its type is INTEGER, so the text field was replaced
    // instead of being kept beside a new column.
    EXPECT_EQ(Rows(QStringLiteral("select count(*),min(type) from pragma_table_info('Customer') "
                                  "where name like '%最低库存%'")),
              QStringList(QStringLiteral("1|INTEGER")));
    // Readable values are taken over, with " 12 " read as 12. "abc" and "-2" become 0, and the old
    // text is appended to 备注 as "最低库存: …", joined to an existing note by a space. Empty and null
    // become 0 with no note, and a null 备注 stays null. 产地 is untouched.
    EXPECT_EQ(Rows(QStringLiteral(
                  "select 商品编号,最低库存,coalesce(备注,'<null>'),产地 from Customer order by GUID")),
              (QStringList{"A1|5||x", "A2|12||", "A3|0|旧 最低库存: abc|", "A4|0|<null>|", "A5|0||",
                           "A6|0|最低库存: -2|"}));
    // Only the 最低库存 entry leaves AppTitle; the other user field stays listed.
    EXPECT_EQ(Rows(QStringLiteral("select TitleName from AppTitle")), QStringList(QStringLiteral("产地")));
    EXPECT_EQ(Rows(QStringLiteral("select value from BkMeta where key='schema_version'")),
              QStringList(QString::number(kDataFileFormat)));
}

// Without the user field, the added column gives existing goods a minimum of 0.
TEST_F(SchemaUpgradeTest, AFileWithoutTheFieldGetsTheColumnWithNoMinimum) {
    ExecSql(QStringLiteral("insert into Customer (GUID,商品编号) values ('G1','A1')"));
    sqlite3* db = SqliteHandleOf(*gDbAccess->Connection);
    ASSERT_EQ(sqlite3_exec(db,
                           "ALTER TABLE Customer DROP COLUMN 最低库存;"
                           "UPDATE BkMeta SET value='5' WHERE key='schema_version'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    gDbAccess->Connection->Close();
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    EXPECT_EQ(Rows(QStringLiteral("select 商品编号,最低库存 from Customer")),
              QStringList(QStringLiteral("A1|0")));
}

// A1 holds 10 and A2 holds 3. A3 has a null stock, and Guid(4) has no goods record at all.
class StockRulesTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        stock_test::AddGoods(1, 0, QStringLiteral("A1"), QStringLiteral("甲"), 10);
        stock_test::AddGoods(2, 0, QStringLiteral("A2"), QStringLiteral("乙"), 3);
        ExecSql(
            QStringLiteral("insert into Customer([GUID],商品编号,商品名称,库存) values (?,'A3','丙',null)"),
            {stock_test::Guid(3)});
    }
    // Every listed stock is 99, so the expected shortages below, which show 10 and 3, prove that
    // the check reads the stock from the file and not from the list.
    static std::vector<TStorRow> Listed() {
        std::vector<TStorRow> rows;
        for (int i = 1; i <= 4; ++i)
            rows.push_back({stock_test::Guid(i), {}, {}, QStringLiteral("99"), {}});
        return rows;
    }
    // Puts each shortage as "code|stock|quantity", so a case is a single string compare.
    static QStringList Short(const std::vector<QString>& quantities) {
        QStringList out;
        for (const TStockShortage& s : StockShortages(Listed(), quantities))
            out << s.Code + QLatin1Char('|') + s.Stock + QLatin1Char('|') + QString::number(s.Quantity);
        return out;
    }
};

// A row is short when it takes more than the file holds. A3's null stock counts as 0, so taking 1
// from it is short and reported with stock "0".
TEST_F(StockRulesTest, ShortagesAreTheRowsTakingMoreThanTheFileHolds) {
    const struct {
        std::vector<const char*> quantities;
        QStringList shortages;
    } cases[] = {
        {{"10", "3", "0", "0"}, {}},
        {{"11", "0", "0", "0"}, {"A1|10|11"}},
        {{"11", "4", "1", "0"}, {"A1|10|11", "A2|3|4", "A3|0|1"}},
        {{"0", "-5", "-1", "0"}, {}}, // returns are never short, not even from a stock below zero
        {{"0", "0", "0", "5"}, {}},   // a goods record deleted since the list was filled
        {{"x", "", "-", "1.5"}, {}},  // what the booking reads as 0
    };
    for (const auto& c : cases) {
        std::vector<QString> q;
        for (const char* t : c.quantities)
            q.push_back(QString::fromUtf8(t));
        EXPECT_EQ(Short(q), c.shortages) << c.shortages.join(QLatin1Char(' ')).toStdString();
    }
}

// Issuing 11 of A1 against a stock of 10 passes until bNoNegative is set to -1. After that it is
// refused with one line per short goods record.
TEST_F(StockRulesTest, TheCheckRefusesOnlyWhenTheShopForbidsIt) {
    const std::vector<QString> q = {QStringLiteral("11"), QStringLiteral("0"), QStringLiteral("0"),
                                    QStringLiteral("0")};
    EXPECT_FALSE(NegativeStockForbidden());
    EXPECT_NO_THROW(CheckStockOut(Listed(), q));
    ExecSql(QStringLiteral("update SysSet set bNoNegative=-1"));
    EXPECT_TRUE(NegativeStockForbidden());
    try {
        CheckStockOut(Listed(), q);
        FAIL() << "not refused";
    } catch (const EAppError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("不允许负库存,以下商品库存不足,不能出货:\nA1 甲: 现有库存 10, 出货数量 11"));
    }
    // With no SysSet row at all, negative stock is not forbidden.
    ExecSql(QStringLiteral("delete from SysSet"));
    EXPECT_FALSE(NegativeStockForbidden());
}

} // namespace
