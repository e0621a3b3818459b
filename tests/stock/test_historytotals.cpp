// The movement history over many movements: the grid reads what it shows, the status bar's count and total
// are exact, and the current row ends on the last movement.
#include "common/StatusPanels.h"
#include "controls/CardDBGrid.h"
#include "data/MD.h"
#include "stock/QStor.h"
#include "stock/StockTestData.h"
#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QTreeWidget>
#include <memory>

using namespace stock_test;

namespace {

const QDate kToday(2024, 5, 6);

class HistoryTotalsTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        SetNow(QDateTime(kToday, QTime(12, 0)));
        AddGoods(1, 0, QStringLiteral("A01"), QStringLiteral("可乐"), 0);
        AddGoods(2, 0, QStringLiteral("B01"), QStringLiteral("橙汁"), 0);
    }
    void TearDown() override {
        form.reset();
        SetNow(QDateTime());
        TDataFileTest::TearDown();
    }
    // Movements of today with the quantities given (as decimal text, "NULL" for none), then the whole set
    // doubled `doublings` times.
    void AddMovements(const char* table, const QStringList& quantities, int doublings) {
        std::vector<TBoundStatement> batch;
        for (int i = 0; i < quantities.size(); ++i)
            batch.push_back(
                {QStringLiteral("insert into %1 (GUID,SL,CreateDate) values (?,?,?)")
                     .arg(QLatin1String(table)),
                 {Guid(1 + i % 2),
                  quantities[i] == QLatin1String("NULL") ? QVariant() : QVariant(quantities[i].toDouble()),
                  QDateTime(kToday, QTime(8, 0).addSecs(i))}});
        ExecSql(batch);
        for (int d = 0; d < doublings; ++d)
            ExecSql(QStringLiteral("insert into %1 (GUID,SL,CreateDate) select GUID,SL,CreateDate from %1")
                        .arg(QLatin1String(table)));
    }
    void Open() {
        form = std::make_unique<TFormQStor>();
        form->resize(900, 600);
        form->show();
        QApplication::processEvents();
    }
    QStringList Totals(int page) const {
        TStatusPanels* bar = form->PageAt(page)->stat1();
        return {bar->PanelText(1), bar->PanelText(3)};
    }
    std::unique_ptr<TFormQStor> form;
};

TEST_F(HistoryTotalsTest, ManyMovementsShowExactTotalsAndEndOnTheLastWhileReadingOnlyWhatIsShown) {
    // 0.1 + 0.2 style decimals, negatives and a movement without a quantity; 8 × 2^6 = 512 movements.
    AddMovements("StorIn",
                 {QStringLiteral("0.1"), QStringLiteral("0.2"), QStringLiteral("-0.3"),
                  QStringLiteral("NULL"), QStringLiteral("1234.5678"), QStringLiteral("0.7"),
                  QStringLiteral("-2"), QStringLiteral("0.0001")},
                 6);
    AddMovements("StorOut", {QStringLiteral("0.1"), QStringLiteral("0.2")}, 8);
    Open();
    // (0.1 + 0.2 - 0.3 + 1234.5678 + 0.7 - 2 + 0.0001) × 64 and (0.1 + 0.2) × 256, to the last decimal.
    EXPECT_EQ(Totals(0), QStringList({"512", "78929.1456"}));
    TResultSet* rows = form->PageAt(0)->DBGrid1()->DataSet();
    EXPECT_EQ(rows->RecordCount(), 512);
    // The current row is the last movement, as a walk over the rows leaves it, and the grid shows it.
    EXPECT_EQ(rows->RecNo(), 512);
    EXPECT_EQ(form->PageAt(0)->DBGrid1()->currentIndex().row(), 511);
    // The rows read are those fitted and shown at both ends, not all 512.
    EXPECT_GT(rows->RowsRead(), 0);
    EXPECT_LT(rows->RowsRead(), 400);

    form->pgc1()->setCurrentIndex(1);
    QApplication::processEvents();
    form->PageAt(1)->Query();
    EXPECT_EQ(Totals(1), QStringList({"512", "76.8"}));
    EXPECT_EQ(form->PageAt(1)->DBGrid1()->DataSet()->RecNo(), 512);
}

TEST_F(HistoryTotalsTest, ATitleClickSortsInTheEngineAndKeepsTheTotals) {
    AddMovements("StorIn", {QStringLiteral("3"), QStringLiteral("-1.5"), QStringLiteral("2.25")}, 8);
    Open();
    TCardDBGrid* grid = form->PageAt(0)->DBGrid1();
    grid->TitleClick(2);
    QApplication::processEvents();
    TResultSet* rows = grid->DataSet();
    ASSERT_EQ(rows->RecordCount(), 768);
    EXPECT_EQ(grid->Title(2), QStringLiteral("▲进货数量"));
    // The engine sorted: the rows read are the shown ones at both ends and the first of the new order.
    EXPECT_LT(rows->RowsRead(), 500);
    EXPECT_EQ(rows->Text(0, 2), QStringLiteral("-1.5"));
    EXPECT_EQ(rows->Text(255, 2), QStringLiteral("-1.5"));
    EXPECT_EQ(rows->Text(256, 2), QStringLiteral("2.25"));
    EXPECT_EQ(rows->Text(767, 2), QStringLiteral("3"));
    EXPECT_EQ(Totals(0), QStringList({"768", "960"}));
}

TEST_F(HistoryTotalsTest, AGroupsMovementsEndOnTheLatestInTheOrderTheyWereBooked) {
    // Two goods of a group, movements booked alternately over a hundred minutes, three times over: each
    // minute holds three movements, the latest one those of the goods listed first. Ordered by goods, as
    // the engine would find them through the group, the last row would be the other goods' last movement.
    AddGroup(1, 0, QStringLiteral("饮料"));
    AddGoods(3, 1, QStringLiteral("C01"), QStringLiteral("雪碧"), 0);
    AddGoods(4, 1, QStringLiteral("D01"), QStringLiteral("矿泉水"), 0);
    std::vector<TBoundStatement> batch;
    for (int i = 0; i < 300; ++i)
        batch.push_back(
            {QStringLiteral("insert into StorIn (GUID,SL,CreateDate) values (?,?,?)"),
             {Guid(i % 2 ? 3 : 4), i + 1, QDateTime(kToday, QTime(8, 0).addSecs(60 * (i % 100)))}});
    ExecSql(batch);
    Open();
    TQStorPage* page = form->PageAt(0);
    QTreeWidgetItem* group =
        page->tv1()->findItems(QStringLiteral("饮料"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(group, nullptr);
    page->tv1()->setCurrentItem(group);
    emit page->tv1()->itemClicked(group, 0);
    QApplication::processEvents();
    TResultSet* rows = page->DBGrid1()->DataSet();
    ASSERT_EQ(rows->RecordCount(), 300);
    EXPECT_EQ(rows->RecNo(), 300);
    EXPECT_EQ(page->DBGrid1()->currentIndex().row(), 299);
    // By time, then as booked: the rows from the end are the movements booked last in the latest minutes.
    QStringList last;
    for (int r = 299; r >= 294; --r)
        last << rows->Text(r, 0) + QLatin1Char('|') + rows->Text(r, 2);
    EXPECT_EQ(last, QStringList({"C01|300", "C01|200", "C01|100", "D01|299", "D01|199", "D01|99"}));
    EXPECT_EQ(rows->FieldByName(QStringLiteral("进货数量")).AsString(), QStringLiteral("300"));
    // and so are the first
    EXPECT_EQ(rows->Text(0, 0) + QLatin1Char('|') + rows->Text(0, 2), QStringLiteral("D01|1"));
    EXPECT_EQ(rows->Text(1, 0) + QLatin1Char('|') + rows->Text(1, 2), QStringLiteral("D01|101"));
    EXPECT_EQ(Totals(0), QStringList({"300", "45150"}));
}

} // namespace
