// Prices in the data file: the upgrade that adds them (taking over user fields of their names), the bookings
// with a unit price, the price question's rows and the exact product of amounts.
#include "common/Currency.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "goods/UntCustomer.h"
#include "stock/UntStor.h"
#include "support/TestFixture.h"

#include <memory>

namespace {

TEST(PriceArithmetic, ProductsAreExactToFourDecimals) {
    const struct {
        const char* a;
        const char* b;
        const char* product;
    } cases[] = {{"3", "0.1", "0.3"},
                 {"-1", "0.1", "-0.1"},
                 {"0.3333", "3", "0.9999"},
                 {"1.15", "2", "2.3"},
                 {"0.0001", "0.5", "0.0001"},
                 {"-0.0001", "0.5", "-0.0001"},
                 {"1000000", "99999.9999", "99999999900"},
                 {"0", "12.5", "0"}};
    for (const auto& c : cases) {
        TCurrency a, b;
        ASSERT_TRUE(TCurrency::TryParse(QString::fromLatin1(c.a), a));
        ASSERT_TRUE(TCurrency::TryParse(QString::fromLatin1(c.b), b));
        EXPECT_EQ(a.Times(b).ToString(), QLatin1String(c.product)) << c.a << " × " << c.b;
    }
}

// G1 has stock 10 and cost 2.5; G2 has stock 3, no cost and sale price 9; G3 has stock 0 and cost
// 1. The StartPrice checks below show which field holds which price.
std::vector<TStorRow> Rows3() {
    return {
        {QStringLiteral("G1"), QStringLiteral("A1"), {}, QStringLiteral("10"), {}, QStringLiteral("2.5"), {}},
        {QStringLiteral("G2"), QStringLiteral("A2"), {}, QStringLiteral("3"), {}, {}, QStringLiteral("9")},
        {QStringLiteral("G3"), QStringLiteral("A3"), {}, QStringLiteral("0"), {}, QStringLiteral("1"), {}}};
}

TEST(PriceSql, MovementsCarryTheirPriceWhenThereIsOne) {
    const std::vector<QString> q = {QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("-2")};
    // Each statement is prefixed with "@#@". G2's quantity of 0 books nothing, "2.50" is written
    // as 2.5, a row without a price leaves 单价 out, and −2 is added as "+-2".
    EXPECT_EQ(
        StorBookingBatch(TStorKind::In, Rows3(), q, {QStringLiteral("2.50"), {}, {}}),
        QStringLiteral("@#@insert into StorIn ([GUID],SL,单价) values ('G1',4,2.5) @#@update Customer set "
                       "库存=库存+4 where [GUID]='G1' @#@insert into StorIn ([GUID],SL) values ('G3',-2) "
                       "@#@update Customer set 库存=库存+-2 where [GUID]='G3' "));
    // G1's count of 10 equals its stock and books nothing, and G3 has no count. G2 takes Oldsl
    // from the current 库存, and its update applies only while 库存 is still 3.
    EXPECT_EQ(StorBookingBatch(TStorKind::Ok, Rows3(), {QStringLiteral("10"), QStringLiteral("5"), {}},
                               {{}, QStringLiteral("0.125"), {}}),
              QStringLiteral("@#@insert into StorOk ([GUID],SL,Oldsl,单价) select [GUID],5,库存,0.125 from "
                             "Customer where [GUID]='G2' @#@update Customer set 库存=5 where [GUID]='G2' and "
                             "库存=3 "));
    // Stock in and stocktake start at the cost, stock out at the sale price. G2 has no cost, so
    // its stock-in price starts empty.
    EXPECT_EQ(StartPrice(TStorKind::In, Rows3()[1]), QString());
    EXPECT_EQ(StartPrice(TStorKind::Out, Rows3()[1]), QStringLiteral("9"));
    EXPECT_EQ(StartPrice(TStorKind::Ok, Rows3()[0]), QStringLiteral("2.5"));
}

TEST(PriceSql, TheQuestionIsAboutBookedRowsWithAnotherPrice) {
    const struct {
        std::vector<QString> quantities;
        std::vector<QString> prices;
        std::vector<size_t> asked;
    } cases[] = {
        {{"1", "1", "1"}, {"2.5", "", "1.0000"}, {}},   // at the record's price, or none typed
        {{"1", "1", "0"}, {"2.6", "7", "5"}, {0, 1}},   // a new price, a first price; row 3 books nothing
        {{"0", "0", "0"}, {"9", "9", "9"}, {}},         // nothing booked
        {{"-1", "1", "1"}, {"2.49999", "0", "1"}, {1}}, // rounds to the record's price; 0 is a price
    };
    // Lists the indexes of booked rows whose typed price, at four decimals, differs from the cost
    // or sets a first cost. Thus 2.49999 rounds to 2.5 and is not asked, while 0 for the costless
    // G2 is.
    for (const auto& c : cases) {
        EXPECT_EQ(NewCostPriceRows(Rows3(), c.quantities, c.prices), c.asked);
    }
    // Only the listed indexes get an update, so G3's empty price is not written.
    EXPECT_EQ(
        CostPriceUpdateBatch(Rows3(), {QStringLiteral("2.6"), QStringLiteral("7"), {}}, {0, 1}),
        QStringLiteral("@#@update Customer set 进价=2.6 where [GUID]='G1' @#@update Customer set 进价=7 "
                       "where [GUID]='G2' "));
}

class PriceUpgradeTest : public TDataFileTest {
protected:
    // Makes the database one of the format before prices, with user fields as given (statements separated
    // by ";"), and connects again.
    void Reopen(const char* makeOld) {
        // Indexes of later formats that hold the prices go first (a server drops them with their columns).
        const QString indexes = TestingOnServer()
                                    ? QString()
                                    : QStringLiteral("DROP INDEX StorIn_Date;DROP INDEX StorOut_Date;"
                                                     "DROP INDEX StorOk_Date;DROP INDEX StorIn_GUID;"
                                                     "DROP INDEX StorOut_GUID;DROP INDEX StorOk_GUID;"
                                                     "DROP INDEX Customer_Price;");
        // The statements run one by one after splitting on ";", so makeOld must keep ";" out of
        // its literals. Version 7 is the format before prices.
        const QString sql = indexes +
                            QStringLiteral("ALTER TABLE Customer DROP COLUMN 进价;"
                                           "ALTER TABLE Customer DROP COLUMN 售价;"
                                           "ALTER TABLE StorIn DROP COLUMN 单价;"
                                           "ALTER TABLE StorOut DROP COLUMN 单价;"
                                           "ALTER TABLE StorOk DROP COLUMN 单价;"
                                           "DROP TABLE UpgradeNotes;") +
                            QString::fromUtf8(makeOld) +
                            QStringLiteral("UPDATE BkMeta SET value='7' WHERE key='schema_version'");
        for (const QString& statement : sql.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            gDbAccess->Connection->Execute(statement);
        // Connecting again brings the old file up to kDataFileFormat, as the tests check. On
        // failure, the messages shown are printed.
        gDbAccess->Connection->Close();
        gDbAccess->Connect();
        ASSERT_TRUE(gDbAccess->Connection->Connected())
            << messages.Texts().join(QLatin1Char('\n')).toStdString();
    }
    // The goods columns whose names match like, as "name:type" in the order of the table, with the type
    // each back end declares.
    QStringList Columns(const char* like) {
        const QString sql =
            TestingOnServer()
                ? QStringLiteral("select column_name||':'||data_type from information_schema.columns where "
                                 "table_schema=current_schema() and table_name='Customer' and column_name "
                                 "like ? order by ordinal_position")
                : QStringLiteral(
                      "select name||':'||type from pragma_table_info('Customer') where name like ? "
                      "order by cid");
        const std::unique_ptr<IDbStatement> st = gDbAccess->Connection->Prepare(sql, false);
        st->BindText(0, QString::fromUtf8(like));
        QStringList out;
        std::vector<TCell> cells;
        std::string arena;
        while (st->Step()) {
            cells.clear();
            arena.clear();
            // ReadRow fills cells with offsets into arena, so cells[0].value is where the first
            // column's text starts. Both are cleared for each row.
            st->ReadRow(cells, arena);
            out << QString::fromUtf8(arena.data() + cells[0].value, int(cells[0].length));
        }
        return out;
    }
    // The declared types of a user field and of a price, by back end.
    static QString Field(const char* name) {
        // The server declares a user field as text and a price as numeric; the file back end uses
        // varchar(100) and CURRENCY.
        return QString::fromUtf8(name) +
               (TestingOnServer() ? QStringLiteral(":text") : QStringLiteral(":varchar(100)"));
    }
    static QString Price(const char* name) {
        return QString::fromUtf8(name) +
               (TestingOnServer() ? QStringLiteral(":numeric") : QStringLiteral(":CURRENCY"));
    }
};

TEST_F(PriceUpgradeTest, UserFieldsOfThePricesAreTakenOverAndTheirOtherTextKept) {
    // Seeds old text fields 进价 and 售价, their AppTitle definitions next to 产地, seven goods with
    // mixed texts, and one unpriced StorIn row.
    Reopen("ALTER TABLE Customer ADD COLUMN 进价 varchar(100);"
           "ALTER TABLE Customer ADD COLUMN 售价 varchar(100);"
           "INSERT INTO AppTitle (TitleName,TitleType,TitleValues,Titlebt,Titlewy) VALUES "
           "('进价',4,'',0,0),('产地',0,'',0,0),('售价',4,'',0,0);"
           "INSERT INTO Customer (GUID,商品编号,商品名称,库存,进价,售价) VALUES "
           "('G1','A1','甲',1,'2.5','4'),('G2','A2','乙',1,' 3 ','-1.5'),('G3','A3','丙',1,'abc',''),"
           "('G4','A4','丁',1,'',null),('G5','A5','戊',1,null,'0.12346'),('G6','A6','己',1,'1,5','.5'),"
           "('G7','A7','庚',1,'1.2.3','+2');"
           "INSERT INTO StorIn (GUID,SL) VALUES ('G1',3);");
    EXPECT_EQ(Rows(QStringLiteral("select value from BkMeta where key='schema_version'")),
              QStringList(QString::number(kDataFileFormat)));
    // The old text columns remain as 原进价 and 原售价, ahead of the new price columns.
    EXPECT_EQ(Columns("%价%"), QStringList({Field("原进价"), Field("原售价"), Price("进价"), Price("售价")}));
    // Texts that read as numbers are taken over: " 3 " trimmed, ".5" as 0.5, "+2" as 2, and
    // "0.12346" rounded to 0.1235. "abc", "1,5" and "1.2.3" stay in 原进价 with a NULL cost, while
    // empty and NULL texts give NULL everywhere.
    EXPECT_EQ(Rows(QStringLiteral(
                  "select 商品编号,coalesce(cstr(进价),'-'),coalesce(原进价,'-'),coalesce(cstr(售价),'-') "
                  "from Customer order by GUID")),
              (QStringList{"A1|2.5|-|4", "A2|3|-|-1.5", "A3|-|abc|-", "A4|-|-|-", "A5|-|-|0.1235",
                           "A6|-|1,5|0.5", "A7|-|1.2.3|2"}));
    // The price field with text left keeps its definition under its new name; the one taken over whole goes.
    EXPECT_EQ(Rows(QStringLiteral("select TitleName from AppTitle order by TitleName")),
              QStringList({"产地", "原进价"}));
    const QStringList notes = TakeUpgradeNotes();
    EXPECT_EQ(notes.size(), 3);
    EXPECT_TRUE(notes.join(QLatin1Char('\n')).contains(QStringLiteral("“A3 丙”的进价“abc”")))
        << notes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notes.join(QLatin1Char('\n')).contains(QStringLiteral("原进价")));
    // A second call returns nothing.
    EXPECT_TRUE(TakeUpgradeNotes().isEmpty()); // told once
    // Old movements have no price.
    EXPECT_EQ(Rows(QStringLiteral("select SL,coalesce(cstr(单价),'none') from StorIn")),
              QStringList("3|none"));
}

// With no price fields to take over, the file gains both columns, NULL prices, 单价 on StorOk, no
// notes, and a stock value of zero.
TEST_F(PriceUpgradeTest, AFileWithoutThemGetsEmptyPrices) {
    Reopen("INSERT INTO Customer (GUID,商品编号) VALUES ('G1','A1');");
    // "%价" would also match 原进价, so its absence shows no old column was made.
    EXPECT_EQ(Columns("%价"), QStringList({Price("进价"), Price("售价")}));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Customer where 进价 is null and 售价 is null")),
              QStringList("1"));
    EXPECT_TRUE(gDbAccess->Connection->Backend().Catalog().HasColumn(QStringLiteral("StorOk"),
                                                                     QStringLiteral("单价")));
    EXPECT_TRUE(TakeUpgradeNotes().isEmpty());
    EXPECT_EQ(StockValue(), TCurrency());
}

} // namespace
