// A total of a column read as shown is the engine's (jet_cursum, or a server's own sum over the same
// rule) and must be what the program adds up itself over the rows it holds: texts that read as numbers
// count, rounded to four decimals, others add nothing.
#include "data/MD.h"
#include "data/Schema.h"
#include "support/TestFixture.h"

namespace {

class CurrencyTotalsTest : public TDataFileTest {};

TEST_F(CurrencyTotalsTest, TextsAreTotalledAsTheProgramReadsThem) {
    const QStringList texts = {QStringLiteral("1.5"),     QStringLiteral(" 2 "),
                               QStringLiteral("+3"),      QStringLiteral("-0.25"),
                               QStringLiteral(".5"),      QStringLiteral("7."),
                               QStringLiteral("1e2"),     QStringLiteral("abc"),
                               QStringLiteral("12abc"),   QString(),
                               QStringLiteral("1.23456"), QStringLiteral("-2.00005"),
                               QStringLiteral("0.00004"), QStringLiteral("\t4\n"),
                               QStringLiteral("-")};
    // More rows than a result holds whole, so that the total is the engine's.
    const int n = 300;
    std::vector<TBoundStatement> goods;
    for (int i = 0; i < n; ++i)
        goods.push_back({QStringLiteral("insert into Customer ([GUID],商品编号,备注) values (?,?,?)"),
                         {QStringLiteral("G%1").arg(i), QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')),
                          texts[i % texts.size()]}});
    ExecSql(goods);
    const QString sql = QStringLiteral("select 商品编号, 备注 from Customer");

    TResultSet held(gDbAccess->Connection);
    held.Open(sql);
    TCurrency expected;
    for (int r = 0; r < held.RecordCount(); ++r) {
        TCurrency value;
        if (TCurrency::TryParse(held.Text(r, 1), value)) expected += value;
    }
    EXPECT_EQ(held.Sum(1).ToString(), expected.ToString());

    TResultSet& shown = *gDbAccess->GridData;
    shown.TotalFields = {QStringLiteral("备注")};
    shown.Open(sql);
    shown.TotalFields.clear();
    ASSERT_EQ(shown.RecordCount(), n);
    EXPECT_LE(shown.RowsRead(), 257);
    EXPECT_EQ(shown.Sum(1).ToString(), expected.ToString());
    // Asked afterwards: a pass of its own.
    shown.Open(sql);
    EXPECT_EQ(shown.Sum(1).ToString(), expected.ToString());
}

// A database of the format before the server summed on its own is brought up to date at connect: a server
// gets the functions its totals run on.
TEST_F(CurrencyTotalsTest, AnOlderDatabaseTotalsAfterItsUpgrade) {
    std::vector<TBoundStatement> goods;
    for (int i = 0; i < 300; ++i)
        goods.push_back(
            {QStringLiteral("insert into Customer ([GUID],商品编号,库存) values (?,?,?)"),
             {QStringLiteral("G%1").arg(i), QStringLiteral("C%1").arg(i), QStringLiteral("0.5")}});
    ExecSql(goods);
    if (TestingOnServer()) {
        RunEngineSql(QStringLiteral("DROP FUNCTION jet_curtotal(numeric) CASCADE"));
        RunEngineSql(QStringLiteral("DROP FUNCTION jet_curvalue(numeric)"));
    }
    ASSERT_NO_FATAL_FAILURE(ReconnectFromFormat(11));
    TResultSet& shown = *gDbAccess->GridData;
    shown.TotalFields = {QStringLiteral("库存")};
    shown.Open(QStringLiteral("select 商品编号, 库存 from Customer"));
    shown.TotalFields.clear();
    EXPECT_EQ(shown.RecordCount(), 300);
    EXPECT_EQ(shown.Sum(1).ToString(), QStringLiteral("150"));
}

} // namespace
