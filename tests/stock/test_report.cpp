// The report window: its figures against sums worked out here from the movements put in, the stock line, the
// saved chart, the exported table and the toolbar button that opens it.
#include "common/Seams.h"
#include "data/MD.h"
#include "goods/GoodsPage.h"
#include "stock/FormReport.h"
#include "stock/ReportCharts.h"
#include "stock/StockCommands.h"
#include "stock/StockTestData.h"
#include "support/GuiTestSupport.h"
#include "support/SheetReader.h"

#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

using namespace stock_test;

namespace {

// The first day of the generated movements, which spread over the 75 days from here.
const QDate kFirst(2024, 3, 1);

// One movement put into the file; an empty Price stores no 单价, and Old is the stock before,
// written only for StorOk rows.
struct TMovement {
    const char* Table;
    int Goods;
    int Quantity;
    std::optional<TCurrency> Price;
    QDateTime At;
    int Old = 0;
};

// Parses a decimal text such as "0.35" into a TCurrency.
TCurrency Money(const char* text) {
    TCurrency c;
    TCurrency::TryParse(QString::fromLatin1(text), c);
    return c;
}

class ReportTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        // The report window's default period depends on this fixed day.
        SetNow(QDateTime(QDate(2024, 4, 20), QTime(12, 0)));
        AddGroup(1, 0, QStringLiteral("饮料"));
        AddGroup(2, 0, QStringLiteral("零食"));
        // Purchase prices of goods 1 to 12; a null entry gives that goods record no 进价, so it has
        // no entry in cost and adds nothing to the cost sums.
        const char* costs[] = {"1.1", "0.35", nullptr, "2", "0.05", "3.3333",
                               "0.7", "1",    "0.1",   "5", "0.2",  "9.99"};
        for (int g = 1; g <= 12; ++g) {
            if (costs[g - 1]) cost[g] = Money(costs[g - 1]);
            // Codes are G01 to G12; goods 1–6 are in group 1 and 7–12 in group 2, and the stock
            // g*3-10 is negative for goods 1 to 3 (-7, -4, -1).
            pending.push_back(
                {QStringLiteral("insert into Customer([GUID],TypeID,商品编号,商品名称,库存,进价) "
                                "values (?,?,?,?,?,?)"),
                 {Guid(g), g <= 6 ? 1 : 2, QStringLiteral("G%1").arg(g, 2, 10, QLatin1Char('0')),
                  QStringLiteral("商品%1").arg(g), g * 3 - 10,
                  costs[g - 1] ? QVariant(cost[g].ToDouble()) : QVariant()}});
        }
        // Movements over 75 days from March 1st: some without a price, some negative, one of goods deleted
        // later, stocktakes in between.
        for (int i = 0; i < 150; ++i) {
            // Every third movement is a stock out.
            const bool out = i % 3 == 0;
            // The goods number steps by 5 modulo 13 plus 1: i = 0 gives 1, i = 1 gives 6, i = 5
            // gives 13.
            const int goods = 1 + (i * 5) % 13; // 13: goods deleted since
            std::optional<TCurrency> price;
            // One movement in seven has no price. This file scales whole numbers by 10000 units,
            // so prices run from 500 units (0.05) upwards.
            if (i % 7 != 0) price = TCurrency::FromUnits(500 + (i * 1237) % 90000);
            // The day is (i*11) % 75 days after kFirst, and hour, minute and second also vary with
            // i.
            const QDateTime at(kFirst.addDays((i * 11) % 75), QTime((i * 7) % 24, (i * 13) % 60, i % 60));
            // Quantities run from -2 to 8, zero and negative ones included.
            Put({out ? "StorOut" : "StorIn", goods, (i % 11) - 2, price, at});
            // At i = 25, 75 and 125 a stocktake follows one second later, counting 40 + i % 9 with
            // 17 as the stock before.
            if (i % 50 == 25) Put({"StorOk", goods, 40 + i % 9, price, at.addSecs(1), 17});
        }
        Flush();
    }
    void TearDown() override {
        SetNow(QDateTime());
        TDataFileTest::TearDown();
    }
    // Each movement is queued as SQL and also kept in moves, so the expectations are worked out
    // from exactly what was written.
    void Put(const TMovement& m) {
        const QVariant price = m.Price ? QVariant(m.Price->ToDouble()) : QVariant();
        if (QLatin1String(m.Table) == QLatin1String("StorOk"))
            pending.push_back(
                {QStringLiteral("insert into StorOk (GUID,SL,Oldsl,单价,CreateDate) values (?,?,?,?,?)"),
                 {Guid(m.Goods), m.Quantity, m.Old, price, m.At}});
        else
            pending.push_back({QStringLiteral("insert into %1 (GUID,SL,单价,CreateDate) values (?,?,?,?)")
                                   .arg(QLatin1String(m.Table)),
                               {Guid(m.Goods), m.Quantity, price, m.At}});
        moves.push_back(m);
    }
    // The movements put so far, written in one transaction.
    void Flush() {
        ExecSql(pending);
        pending.clear();
    }
    // Purchase price by goods number, only for goods that have one.
    std::map<int, TCurrency> cost;
    // Every movement put through Put, in order.
    std::vector<TMovement> moves;
    // Statements queued by Put and not yet written by Flush.
    std::vector<TBoundStatement> pending;
};

TEST_F(ReportTest, PeriodsAndTotalsAreTheSumsOfTheMovements) {
    // Each case gives a period, a group (0 for all), whether periods are months, and how many. The
    // third case ends 62 days after it begins and is still split into 63 days, counting both ends.
    // The second spans 74 days and gives three calendar months.
    const struct {
        QDateTime begin, end;
        int group;
        bool byMonth;
        size_t periods;
    } cases[] = {
        {QDateTime(kFirst.addDays(3), QTime(6, 0)), QDateTime(kFirst.addDays(20), QTime(17, 30)), 0, false,
         18},
        {QDateTime(kFirst, QTime(0, 0)), QDateTime(kFirst.addDays(74), QTime(23, 59, 59)), 2, true, 3},
        {QDateTime(kFirst.addDays(-10), QTime(0, 0)), QDateTime(kFirst.addDays(52), QTime(23, 59, 59)), 1,
         false, 63},
        // Past 62 days from the middle of a month to the middle of another: months cut at both ends.
        {QDateTime(QDate(2024, 2, 20), QTime(10, 0)), QDateTime(QDate(2024, 5, 10), QTime(12, 0)), 0, true,
         4},
    };
    for (const auto& c : cases) {
        const TReport report = BuildReport({c.begin, c.end, c.group});
        ASSERT_EQ(report.ByMonth, c.byMonth);
        ASSERT_EQ(report.Periods.size(), c.periods);
        // The key is the period's first day: the movement's day, or the first of its month. The
        // four sums are in-quantity, in-amount, out-quantity and out-amount.
        std::map<QDate, std::array<TCurrency, 4>> expected;
        TCurrency outAmount, outCost;
        std::map<int, std::pair<TCurrency, TCurrency>> byGoods;
        for (const TMovement& m : moves) {
            // Both ends are kept, and stocktakes count in no period.
            if (m.At < c.begin || m.At > c.end || QLatin1String(m.Table) == QLatin1String("StorOk")) continue;
            // With a group set, goods 13 drops out because it has no group; with group 0 it still
            // counts in the period sums.
            if (c.group != 0 && (m.Goods > 12 || (m.Goods <= 6 ? 1 : 2) != c.group)) continue;
            const bool in = QLatin1String(m.Table) == QLatin1String("StorIn");
            const QDate key = c.byMonth ? QDate(m.At.date().year(), m.At.date().month(), 1) : m.At.date();
            // The quantity is scaled like a price, so Times gives the amount; a movement without a
            // price still adds its quantity but no amount.
            const TCurrency q = TCurrency::FromUnits(int64_t(m.Quantity) * 10000);
            const TCurrency amount = m.Price ? q.Times(*m.Price) : TCurrency();
            expected[key][in ? 0 : 2] += q;
            expected[key][in ? 1 : 3] += amount;
            // Only stock outs of existing goods feed the rankings, and only priced ones feed the
            // sales amount and cost; an out of goods without 进价 adds to the amount but not to the
            // cost.
            if (!in && m.Goods <= 12) {
                byGoods[m.Goods].first += q;
                byGoods[m.Goods].second += amount;
                if (m.Price) {
                    outAmount += amount;
                    if (cost.count(m.Goods)) outCost += q.Times(cost[m.Goods]);
                }
            }
        }
        for (const TReportPeriod& p : report.Periods) {
            // operator[] gives zero sums for a period with no movement, which the report must show
            // as zero too.
            const auto& e = expected[p.First];
            EXPECT_EQ(p.InQuantity, e[0]) << p.Label.toStdString();
            EXPECT_EQ(p.InAmount, e[1]) << p.Label.toStdString() << " " << p.InAmount.ToString().toStdString()
                                        << " " << e[1].ToString().toStdString();
            EXPECT_EQ(p.OutQuantity, e[2]) << p.Label.toStdString();
            EXPECT_EQ(p.OutAmount, e[3]) << p.Label.toStdString();
        }
        EXPECT_EQ(report.OutAmount, outAmount);
        EXPECT_EQ(report.OutCost, outCost);
        EXPECT_EQ(report.Margin, outAmount - outCost);
        ASSERT_FALSE(report.TopByQuantity.empty());
        EXPECT_LE(report.TopByQuantity.size(), 10u);
        // The first of each ranking is the largest of the sums worked out here.
        TCurrency topQuantity = byGoods.begin()->second.first, topAmount = byGoods.begin()->second.second;
        for (const auto& [goods, sums] : byGoods) {
            if (sums.first.Units() > topQuantity.Units()) topQuantity = sums.first;
            if (sums.second.Units() > topAmount.Units()) topAmount = sums.second;
        }
        // Both rankings whole: the ten largest sums, ties by code.
        const auto ranking = [&byGoods](bool byAmount) {
            std::vector<std::pair<int, TCurrency>> all;
            for (const auto& [goods, sums] : byGoods)
                all.push_back({goods, byAmount ? sums.second : sums.first});
            // Ties fall to the lower goods number, the same order as the codes G01 to G12.
            std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
                return a.second.Units() != b.second.Units() ? a.second.Units() > b.second.Units()
                                                            : a.first < b.first;
            });
            QStringList out;
            // At most ten, as the report keeps; the code is padded to two digits to match G01–G12.
            for (size_t i = 0; i < all.size() && i < 10; ++i)
                out << QStringLiteral("G%1=%2")
                           .arg(all[i].first, 2, 10, QLatin1Char('0'))
                           .arg(all[i].second.ToString());
            return out;
        };
        QStringList byQuantity, byAmount;
        for (const TReportGoods& g : report.TopByQuantity)
            byQuantity << g.Code + QLatin1Char('=') + g.Quantity.ToString();
        for (const TReportGoods& g : report.TopByAmount)
            byAmount << g.Code + QLatin1Char('=') + g.Amount.ToString();
        EXPECT_EQ(byQuantity, ranking(false));
        EXPECT_EQ(byAmount, ranking(true));
        EXPECT_EQ(report.TopByQuantity.front().Quantity, topQuantity);
        EXPECT_EQ(report.TopByAmount.front().Amount, topAmount);
        // Amounts must not rise down the ranking.
        for (size_t i = 1; i < report.TopByAmount.size(); ++i)
            EXPECT_GE(report.TopByAmount[i - 1].Amount.Units(), report.TopByAmount[i].Amount.Units());
    }
}

TEST_F(ReportTest, StockValueByGroupIsStockTimesCost) {
    // The expected values come only from the stock and cost set in SetUp; the short period plays
    // no part in them.
    const TReport report = BuildReport({QDateTime(kFirst, QTime(0, 0)), QDateTime(kFirst, QTime(1, 0)), 0});
    TCurrency drinks, snacks;
    // Goods without a cost are skipped, and negative stock lowers a group's value: goods 1 gives
    // -7 × 1.1 = -7.7 and goods 2 gives -4 × 0.35 = -1.4.
    for (int g = 1; g <= 12; ++g)
        if (cost.count(g))
            (g <= 6 ? drinks : snacks) += TCurrency::FromUnits(int64_t(g * 3 - 10) * 10000).Times(cost[g]);
    ASSERT_EQ(report.StockValue.size(), 2u);
    std::map<QString, TCurrency> shown;
    for (const TReportGroupValue& v : report.StockValue)
        shown[v.Group] = v.Value;
    EXPECT_EQ(shown[QStringLiteral("饮料")], drinks);
    EXPECT_EQ(shown[QStringLiteral("零食")], snacks);
    // The value table's last row holds the total of both groups in column 1.
    EXPECT_EQ(ValueTable(report).Rows.back().value(1), (drinks + snacks).ToString());
}

TEST_F(ReportTest, TheStockLineReplaysTheMovementsAndAStocktakeSetsTheLevel) {
    // The generated movements are removed from the file so the line follows only the ones put
    // below.
    ExecSql(QStringLiteral("delete from StorIn"));
    ExecSql(QStringLiteral("delete from StorOut"));
    ExecSql(QStringLiteral("delete from StorOk"));
    const QDate d(2024, 6, 1);
    Put({"StorIn", 1, 10, {}, QDateTime(d, QTime(9, 0))});
    Put({"StorOut", 1, 3, {}, QDateTime(d.addDays(2), QTime(9, 0))});
    Put({"StorOk", 1, 5, {}, QDateTime(d.addDays(4), QTime(9, 0)), 7});
    Put({"StorIn", 1, 2, {}, QDateTime(d.addDays(6), QTime(9, 0))});
    Put({"StorOut", 1, 4, {}, QDateTime(d.addDays(9), QTime(9, 0))}); // after the period
    Put({"StorIn", 2, 99, {}, QDateTime(d.addDays(3), QTime(9, 0))}); // another goods record
    Flush();
    // The period runs from day 2 to the end of day 9 after the first stock-in on day 1.
    const std::vector<TStockPoint> line =
        StockLine(Guid(1), QDateTime(d.addDays(1), QTime(0, 0)), QDateTime(d.addDays(8), QTime(23, 59, 59)));
    QStringList levels;
    for (const TStockPoint& p : line)
        levels << p.At.toString(QStringLiteral("dd")) + QLatin1Char(' ') + p.Change + QLatin1Char('=') +
                      p.Level.ToString();
    // The first point is the level at the period's start, 10 from the earlier stock-in, with no
    // change. The stocktake sets the level to its count, 5. The last point is the level at the
    // period's end, 7; the day-10 stock out and goods 2 do not show.
    EXPECT_EQ(levels, QStringList({"02 =10", "03 出货 3=7", "05 盘点 5=5", "07 进货 2=7", "09 =7"}));
}

// The labels a value axis shows, as the chart writes them.
QStringList AxisLabels(const QValueAxis* axis) {
    QStringList labels;
    // With dynamic ticks a label falls at each multiple of the interval from the anchor, from the
    // first at or above the minimum; 1e-9 absorbs floating drift at the top. With a fixed count,
    // tickCount labels are spread evenly from min to max.
    if (axis->tickType() == QValueAxis::TicksDynamic) {
        const double step = axis->tickInterval();
        for (double v = std::ceil((axis->min() - axis->tickAnchor()) / step) * step + axis->tickAnchor();
             v <= axis->max() + 1e-9; v += step)
            labels << QString::asprintf(qPrintable(axis->labelFormat()), v);
    } else {
        for (int i = 0; i < axis->tickCount(); ++i)
            labels << QString::asprintf(qPrintable(axis->labelFormat()),
                                        axis->min() +
                                            (axis->max() - axis->min()) * i / (axis->tickCount() - 1));
    }
    return labels;
}

TEST(ReportChartTest, AxesAreLabelledInWholeNumbersThatNeverRepeat) {
    // A report with one period and no figures.
    TReport empty;
    empty.Periods.push_back({QDate(2024, 3, 1), QStringLiteral("3/1"), {}, {}, {}, {}});
    const QDateTime at(QDate(2024, 3, 1), QTime(0, 0));
    // A line going from 3 down to -2, a span of only five whole units.
    const std::vector<TStockPoint> small{{at, TCurrency::FromUnits(30000), {}},
                                         {at.addDays(3), TCurrency::FromUnits(-20000), {}}};
    std::vector<std::unique_ptr<QChart>> charts;
    charts.emplace_back(InOutChart(empty));
    charts.emplace_back(StockChart({}, QStringLiteral("请选择商品")));
    charts.emplace_back(StockChart(small, QStringLiteral("G01")));
    for (const auto& chart : charts)
        for (QAbstractAxis* axis : chart->axes(Qt::Vertical)) {
            // Each chart's vertical axes must show at least two labels, none written twice.
            const QStringList labels = AxisLabels(static_cast<QValueAxis*>(axis));
            EXPECT_GE(labels.size(), 2) << chart->title().toStdString();
            EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
                << chart->title().toStdString() << ": " << labels.join(QLatin1Char(' ')).toStdString();
        }
    // Large figures step by round numbers.
    QValueAxis axis;
    // From 0 to 465851 the labels go 0, 200000, 400000.
    SetWholeNumberRange(&axis, 0, 465851);
    EXPECT_EQ(AxisLabels(&axis), QStringList({"0", "200000", "400000"}));
}

class ReportWindowTest : public ReportTest {
protected:
    // The period is set to all 75 generated days and the query runs directly; the group stays at
    // the window's default.
    void Open() {
        form = std::make_unique<TFormReport>();
        form->show();
        QApplication::processEvents();
        form->dtpBegin()->setDate(kFirst);
        form->dtpEnd()->setDate(kFirst.addDays(74));
        form->btnQueryClick();
    }
    void TearDown() override {
        form.reset();
        ReportTest::TearDown();
    }
    std::unique_ptr<TFormReport> form;
};

TEST_F(ReportWindowTest, OpensOnThisMonthAndShowsThePeriodAsked) {
    form = std::make_unique<TFormReport>();
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("统计报表"));
    // The default period runs from the first of the fixed clock's month to its day.
    EXPECT_EQ(form->dtpBegin()->date(), QDate(2024, 4, 1));
    EXPECT_EQ(form->dtpEnd()->date(), QDate(2024, 4, 20));
    EXPECT_EQ(form->dtpEndTime()->time(), QTime(23, 59, 59));
    // The twenty days from the first to the fixed day, plus the total row.
    EXPECT_EQ(form->tblInOut()->rowCount(), 21); // 20 days and the total
    // Three entries, two of which are the groups in the file.
    EXPECT_EQ(form->cbbGroup()->count(), 3);
    form->dtpBegin()->setDate(kFirst);
    form->dtpEnd()->setDate(kFirst.addDays(74));
    // The entry is matched by containing the group's name, so it may hold more text.
    form->cbbGroup()->setCurrentIndex(form->cbbGroup()->findText(QStringLiteral("饮料"), Qt::MatchContains));
    form->btnQuery()->click();
    // The window's tables must equal the ones built from a report of the same period and group.
    const TReport expected =
        BuildReport({QDateTime(kFirst, QTime(0, 0)), QDateTime(kFirst.addDays(74), QTime(23, 59, 59)), 1});
    EXPECT_EQ(form->Table(0).Rows, InOutTable(expected).Rows);
    EXPECT_EQ(form->tblInOut()->rowCount(), 4); // March, April, May and the total
    EXPECT_EQ(form->Table(1).Rows, TopTable(expected).Rows);
    EXPECT_TRUE(form->lblMargin()->text().contains(expected.Margin.ToString()));
    // The goods list follows the group; picking one draws its line.
    form->pgcReport()->setCurrentIndex(3);
    EXPECT_EQ(form->cbbGoods()->count(), 6);
    // No line is read before a record is picked.
    EXPECT_EQ(form->cbbGoods()->currentIndex(), -1);
    EXPECT_TRUE(form->Table(3).Rows.empty());
    form->cbbGoods()->setCurrentIndex(2);
    form->ShowStockLine();
    // The line's first row stands at the first second of the period.
    EXPECT_EQ(form->Table(3).Rows.front().value(0), QStringLiteral("2024-03-01 00:00:00"));
}

TEST_F(ReportWindowTest, EachChartIsSavedAsAPictureAndEachTableExported) {
    Open();
    const struct {
        int page;
        const char* name;
    } charts[] = {{0, "inout"}, {2, "value"}, {3, "stock.png"}};
    for (const auto& c : charts) {
        form->pgcReport()->setCurrentIndex(c.page);
        ASSERT_TRUE(form->btnSaveChart()->isEnabled());
        const QString file = Dir() + QLatin1String(c.name);
        dialogs.QueueFileName(file);
        form->btnSaveChart()->click();
        const QString written = file.endsWith(QStringLiteral(".png")) ? file : file + QStringLiteral(".png");
        QImage image;
        ASSERT_TRUE(image.load(written, "PNG")) << c.name;
        // A width over 100 pixels shows the chart was drawn, not saved empty.
        EXPECT_GT(image.width(), 100);
    }
    form->pgcReport()->setCurrentIndex(1);
    EXPECT_FALSE(form->btnSaveChart()->isEnabled()); // the ranking is tables only

    form->pgcReport()->setCurrentIndex(0);
    const QString book = Dir() + QStringLiteral("inout.xlsx");
    dialogs.QueueFileName(book);
    form->btnExcel()->click();
    const TSheet sheet = ReadSheet(book);
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    const size_t rows = form->Table(0).Rows.size();
    // Row 1 holds the titles, so row rows + 1 is the table's last row, the total; column C is the
    // table's column 2.
    ASSERT_NE(sheet.Cell(QStringLiteral("C%1").arg(rows + 1)), nullptr);
    const TSheetCell* total = sheet.Cell(QStringLiteral("C%1").arg(rows + 1));
    // The total is stored as a number, not as text, yet reads the same as the window's cell.
    EXPECT_TRUE(total->IsNumber());
    EXPECT_EQ(total->value, form->Table(0).Rows.back().value(2));
}

TEST_F(ReportWindowTest, TheToolbarButtonOpensIt) {
    TGoodsPage page;
    ConnectStockCommands(&page, {});
    ASSERT_TRUE(page.btnReport()->isEnabled());
    EXPECT_EQ(page.btnReport()->text(), QStringLiteral("统计报表"));
    QString title;
    // The callback reads the title of the modal window and rejects it, which lets the click below
    // return.
    WhenModal([&] {
        QWidget* w = ActiveModal();
        ASSERT_NE(w, nullptr);
        title = w->windowTitle();
        static_cast<QDialog*>(w)->reject();
    });
    page.btnReport()->click();
    EXPECT_EQ(title, QStringLiteral("统计报表"));
}

} // namespace
