// Documents booked as bound values (StorBookingRows through BookBill) write what their statements written
// out (StorBooking) write: the same movement rows in the same order, the same stocks, the same refusals;
// and the many-rows-to-a-statement insert under them keeps every row, in order, or none.
#include "common/Seams.h"
#include "common/UException.h"
#include "data/MD.h"
#include "stock/StockTestData.h"
#include "stock/UntBill.h"
#include "stock/UntStockRules.h"
#include "stock/UntStor.h"
#include "support/TestFixture.h"

#include <QStringList>
#include <vector>

using namespace stock_test;

namespace {

const QDate kDay(2026, 12, 13);

// Two copies of the same goods: 1..5 for the statements written out, 101..105 for the bound values.
constexpr int kBound = 100;
const int kStocks[] = {10, 3, 0, -4, 7};

class BookRowsTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        SetNow(QDateTime(kDay, QTime(9, 30, 15)));
        for (int i = 1; i <= 5; ++i) {
            AddGoods(i, 0, QStringLiteral("A%1").arg(i), QStringLiteral("货'%1").arg(i), kStocks[i - 1]);
            AddGoods(kBound + i, 0, QStringLiteral("A%1").arg(i), QStringLiteral("货'%1").arg(i),
                     kStocks[i - 1]);
        }
    }
    void TearDown() override {
        SetNow(QDateTime());
        TDataFileTest::TearDown();
    }
    // The goods from base on, listed in an order other than their GUIDs'.
    static std::vector<TStorRow> Listed(int base) {
        std::vector<TStorRow> rows;
        for (int i : {4, 2, 5, 1, 3})
            rows.push_back({Guid(base + i),
                            QStringLiteral("A%1").arg(i),
                            QStringLiteral("货'%1").arg(i),
                            QString::number(Stock(base + i)),
                            {}});
        return rows;
    }
    // The movement rows of a table in the order of their IDs, goods named by their number within a copy.
    QStringList Movements(const char* table, int base) {
        QStringList out;
        const bool ok = QLatin1String(table) == QLatin1String("StorOk");
        for (const QString& line :
             Rows(QStringLiteral("select GUID,SL,%1,单价,BillNo,CreateDate from %2 order by ID")
                      .arg(ok ? QStringLiteral("Oldsl") : QStringLiteral("''"), QLatin1String(table)))) {
            QStringList f = line.split(QLatin1Char('|'));
            const int number = f[0].left(8).toInt();
            if ((number > kBound) != (base == kBound)) continue;
            f[0] = QString::number(number - base);
            // Both copies are booked as documents of their own: the numbers differ by one.
            f[4] = f[4].left(11);
            out << f.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList Stocks(int base) {
        QStringList out;
        for (int i = 1; i <= 5; ++i)
            out << Rows(QStringLiteral("select 库存 from Customer where GUID='%1'").arg(Guid(base + i)))
                       .value(0);
        return out;
    }
    // The document booked through the statements written out, as documents were booked before.
    static QString BookAsText(TStorKind kind, const std::vector<TStorRow>& rows,
                              const std::vector<QString>& q, const std::vector<QString>& prices) {
        TBillHead head;
        head.Kind = kind;
        head.Operator = QStringLiteral("小王");
        return BookBill(*gDbAccess->Connection, head,
                        [&](const QString& no) { return StorBooking(kind, rows, q, no, prices); });
    }
    static QString BookAsValues(TStorKind kind, const std::vector<TStorRow>& rows,
                                const std::vector<QString>& q, const std::vector<QString>& prices) {
        return BookStorDocument(*gDbAccess->Connection, kind, rows, q, QStringLiteral("小王"), QString(),
                                QString(), prices);
    }
};

// Quantities and prices belong to the listed order {4, 2, 5, 1, 3}.
struct TBookCase {
    const char* name;
    TStorKind kind;
    std::vector<QString> quantities;
    std::vector<QString> prices;
};

const TBookCase kCases[] = {
    {"stock_in", TStorKind::In, {"5", "0", "12", "1", "-2"}, {}},
    {"stock_in_priced", TStorKind::In, {"5", "3", "0", "1", "2"}, {"2.5", "", "x", "0.1234", "7"}},
    {"stock_out", TStorKind::Out, {"1", "3", "0", "-2", "20"}, {"1", "1.5", "", "", "3"}},
    {"stocktake", TStorKind::Ok, {"-4", "9", "8", "0", "2"}, {"", "4.25", "", "", ""}},
    {"stocktake_nothing_changed", TStorKind::Ok, {"-4", "3", "7", "10", "0"}, {}},
    {"nothing", TStorKind::In, {"0", "0", "0", "0", "0"}, {}},
};

TEST_F(BookRowsTest, BoundValuesBookWhatTheWrittenStatementsBook) {
    for (const TBookCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString text = BookAsText(c.kind, Listed(0), c.quantities, c.prices);
        const QString values = BookAsValues(c.kind, Listed(kBound), c.quantities, c.prices);
        EXPECT_EQ(text.isEmpty(), values.isEmpty());
        for (const char* table : {"StorIn", "StorOut", "StorOk"}) {
            EXPECT_EQ(Movements(table, kBound), Movements(table, 0)) << table;
        }
        EXPECT_EQ(Stocks(kBound), Stocks(0));
    }
    // The first document's rows, in the order of their GUIDs whatever the order of the list.
    QStringList first;
    for (const QString& row : Movements("StorIn", kBound).mid(0, 4))
        first << row.section(QLatin1Char('|'), 0, 1);
    EXPECT_EQ(first, QStringList({"1|1", "3|-2", "4|5", "5|12"}));
}

// A GUID is a value, never text of a statement: a quote or the batch separator in it is booked as written.
TEST_F(BookRowsTest, QuotesAndTheSeparatorInValuesAreBookedAsWritten) {
    const QString odd = QStringLiteral("00000009-'@#@'-\"x\"");
    ExecSql(QStringLiteral("insert into Customer([GUID],商品编号,商品名称,库存) values (?,'Q','引号',5)"),
            {odd});
    const std::vector<TStorRow> rows = {
        {odd, QStringLiteral("Q"), QStringLiteral("引号"), QStringLiteral("5"), {}}};
    BookAsValues(TStorKind::In, rows, {QStringLiteral("3")}, {QStringLiteral("1.5")});
    BookAsValues(TStorKind::Ok, {{odd, QStringLiteral("Q"), QStringLiteral("引号"), QStringLiteral("8"), {}}},
                 {QStringLiteral("6")}, {});
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL,单价 from StorIn")),
              QStringList{odd + QStringLiteral("|3|1.5")});
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL,Oldsl from StorOk")),
              QStringList{odd + QStringLiteral("|6|8")});
    EXPECT_EQ(QueryInt(QStringLiteral("select 库存 from Customer where GUID=?"), {odd}), 6);
}

// A stocktake over goods whose stock another till changed is refused whole, naming them, as before.
TEST_F(BookRowsTest, AStocktakeOverChangedStockIsRefusedWhole) {
    const std::vector<TStorRow> listed = Listed(kBound);
    ExecSql(QStringLiteral("update Customer set 库存=库存+1 where GUID=?"), {Guid(kBound + 2)});
    try {
        BookAsValues(TStorKind::Ok, listed, {"1", "1", "1", "1", "1"}, {});
        FAIL() << "booked over a changed stock";
    } catch (const EStockChanged& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("A2"))) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(QStringLiteral("A1"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from StorOk")), QStringList{"0"});
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Bills")), QStringList{"0"});
    EXPECT_EQ(Stocks(kBound), QStringList({"10", "4", "0", "-4", "7"}));
}

// Stock out of more than is in stock is refused before anything is booked where the shop forbids it.
TEST_F(BookRowsTest, NegativeStockIsRefusedWhereTheShopForbidsIt) {
    ExecSql(QStringLiteral("update SysSet set bNoNegative=-1"));
    const std::vector<QString> q = {"0", "4", "0", "0", "0"}; // goods 2 holds 3
    EXPECT_THROW(CheckStockOut(Listed(kBound), q), EAppError);
    EXPECT_NO_THROW(CheckStockOut(Listed(kBound), {"0", "3", "0", "0", "0"}));
}

// A row that fails takes the whole document with it: no movement, no stock, no number, no batch id.
TEST_F(BookRowsTest, AFailingRowRollsBackEverything) {
    SKIP_ON_SERVER("the failure is an SQLite trigger");
    RunEngineSql(QStringLiteral("CREATE TRIGGER refuse_three BEFORE INSERT ON StorIn WHEN NEW.GUID='%1' "
                                "BEGIN SELECT RAISE(ABORT,'refused'); END")
                     .arg(Guid(kBound + 3)));
    EXPECT_THROW(BookAsValues(TStorKind::In, Listed(kBound), {"1", "1", "1", "1", "1"}, {}), EAppError);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from StorIn")), QStringList{"0"});
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Bills")), QStringList{"0"});
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from BkBatch")), QStringList{"0"});
    EXPECT_EQ(Stocks(kBound), QStringList({"10", "3", "0", "-4", "7"}));
}

// Many rows go in several statements of many rows and one of the rest: every row once, in order.
TEST_F(BookRowsTest, ABulkInsertKeepsEveryRowInOrderOrNone) {
    for (const int count : {1, 63, 64, 65, 150}) {
        SCOPED_TRACE(count);
        ExecSql(QStringLiteral("delete from StorOut"));
        TDatabase& db = *gDbAccess->Connection;
        db.BeginTrans();
        int next = 0;
        const int written = db.BulkInsert(
            QStringLiteral("StorOut"), {QStringLiteral("GUID"), QStringLiteral("SL"), QStringLiteral("单价")},
            [&](QVariantList& row) {
                if (next == count) return false;
                row = {QStringLiteral("g'%1").arg(next), next,
                       next % 2 ? QVariant() : QVariant(QStringLiteral("1.5"))};
                ++next;
                return true;
            });
        db.CommitTrans();
        EXPECT_EQ(written, count);
        const QStringList rows = Rows(QStringLiteral("select GUID,SL,单价 from StorOut order by ID"));
        ASSERT_EQ(rows.size(), count);
        for (int i = 0; i < count; ++i) {
            const QStringList f = rows[i].split(QLatin1Char('|'));
            EXPECT_EQ(f[0], QStringLiteral("g'%1").arg(i));
            EXPECT_EQ(f[1].toDouble(), i);
            if (i % 2)
                EXPECT_TRUE(f[2].isEmpty()) << f[2].toStdString();
            else
                EXPECT_EQ(f[2].toDouble(), 1.5);
        }
    }
}

} // namespace
