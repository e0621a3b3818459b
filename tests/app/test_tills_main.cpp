// What another till (a second connection on the same database) does shows on this one's main window: the
// goods grid and totals within two seconds on the same record and scroll position, reminders it answered, and
// notes it saved when their category is shown again.
#include "app/FormMain.h"
#include "common/StatusPanels.h"
#include "controls/CardDBGrid.h"
#include "data/MD.h"
#include "goods/GoodsBrowser.h"
#include "goods/GoodsPage.h"
#include "notes/NotePage.h"
#include "reminders/AlamCommands.h"
#include "reminders/AlamLists.h"
#include "reminders/AlamPage.h"
#include "reminders/AlamTestData.h"
#include "reminders/PopupTestSupport.h"
#include "reminders/ShowAlam.h"
#include "stock/UntBill.h"
#include "stock/UntStor.h"
#include "support/GuiTestSupport.h"
#include "tree/UntTree.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {

// Pads i to eight digits in front of a fixed tail, so Guid(7) gives
// "00000007-0000-4000-8000-000000000000" and each good gets a distinct GUID.
QString Guid(int i) {
    return QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 10, QLatin1Char('0'));
}

// The main window follows the database's changes on its one-second timer: two ticks at most.
constexpr int kFollowMs = 2000;

// Seeds 80 goods with stock 10 each, so the shown stock total starts at 800; `other` is a second
// connection on the same data file and plays the other till.
class TillsMainTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        std::vector<TBoundStatement> goods;
        for (int i = 1; i <= 80; ++i)
            goods.push_back({QStringLiteral("insert into Customer([GUID],TypeID,商品编号,商品名称,库存) "
                                            "values (?,0,?,?,?)"),
                             {Guid(i), QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')),
                              QStringLiteral("商品%1").arg(i), 10}});
        ExecSql(goods);
        other.Open(Location(), DatabasePassword());
    }
    // Popups and the main window go first, then the second connection is closed before the base
    // fixture's own teardown runs.
    void TearDown() override {
        CloseAllPopups();
        form.reset();
        other.Close();
        TDataFileTest::TearDown();
    }
    // processEvents lets the show and its pending events run before a test reads the grid or the
    // status panel.
    void Open() {
        form = std::make_unique<TFormMain>();
        form->resize(900, 600);
        form->show();
        QApplication::processEvents();
    }
    TCardDBGrid* Grid() const { return form->GoodsBrowser->DBGrid1(); }
    // Panel 3 of the goods page's status bar holds the stock total; the tests compare it with
    // goods × 10.
    QString StockTotalShown() const { return form->ts1()->stat1()->PanelText(3); }
    std::unique_ptr<TFormMain> form;
    TDatabase other;
};

// A short list is held whole; a long one is read as shown, a window at a time, and read again after the
// booking.
struct TFollowCase {
    const char* name;
    int goods;
    int row;
};

// Runs the follow test once per TFollowCase, with the grid's list size and start row taken from
// the case.
class TillsFollowTest : public TillsMainTest, public ::testing::WithParamInterface<TFollowCase> {};

TEST_P(TillsFollowTest, ABookingElsewhereShowsInTheGoodsGridOnTheSameRecordAndScroll) {
    const TFollowCase& c = GetParam();
    std::vector<TBoundStatement> more;
    // Adds goods past the 80 seeded ones with four-digit codes: for "long", i runs 81..1000,
    // giving C0081..C1000 beside the seeded C001..C080.
    for (int i = 81; i <= c.goods; ++i)
        more.push_back({QStringLiteral("insert into Customer([GUID],TypeID,商品编号,商品名称,库存) values "
                                       "(?,0,?,?,?)"),
                        {Guid(i), QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')),
                         QStringLiteral("商品%1").arg(i), 10}});
    if (!more.empty()) ExecSql(more);
    Open();
    TResultSet* rows = Grid()->DataSet();
    ASSERT_EQ(rows->RecordCount(), c.goods);
    EXPECT_EQ(StockTotalShown(), QString::number(c.goods * 10));
    // Moves to the case's row and has the grid follow it, so `selected` is column 0 of the record
    // whose stock the booking changes.
    rows->MoveTo(c.row);
    Grid()->FollowDataSet();
    const QString selected = rows->Text(c.row, 0);
    QScrollBar* bar = Grid()->verticalScrollBar();
    // A range above 20 keeps a mid-range scroll position distinct from both ends, so a reset after
    // the refresh would show.
    ASSERT_GT(bar->maximum(), 20);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();

    std::vector<TStorRow> doc = {{selected, QString(), QString(), QStringLiteral("10"), QString()}};
    // The booking is made on the other connection, and raises the selected good's stock from 10 to
    // 15, as the checks below expect.
    BookStorDocument(other, TStorKind::In, doc, {QStringLiteral("5")});
    const int stockColumn = rows->FindField(QStringLiteral("库存"));
    // Waits at most two timer ticks for the total to grow by 5, e.g. 800 to 805 for "short" or
    // 10000 to 10005 for "long".
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return StockTotalShown() == QString::number(c.goods * 10 + 5); }, kFollowMs));
    // Taken again from the grid so the checks read whatever result set it holds after the refresh.
    rows = Grid()->DataSet();
    // RecNo is 1-based here, as RecNo() - 1 indexes Text; record, stock and scroll position must
    // all be as before the booking.
    EXPECT_EQ(rows->Text(rows->RecNo() - 1, 0), selected);
    EXPECT_EQ(rows->Text(rows->RecNo() - 1, stockColumn), QStringLiteral("15"));
    EXPECT_EQ(Grid()->verticalScrollBar()->value(), scrolled);
}

// The case name becomes the test's suffix, giving Lists/TillsFollowTest....short and ...long.
INSTANTIATE_TEST_SUITE_P(Lists, TillsFollowTest,
                         ::testing::Values(TFollowCase{"short", 80, 50}, TFollowCase{"long", 1000, 700}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TillsMainTest, AReminderAnsweredElsewhereLeavesThisTill) {
    const QString seen = AddOnce(QDate(2030, 1, 1), 9, 30, QStringLiteral("进货"));
    const QString gone = AddOnce(QDate(2030, 1, 1), 9, 31, QStringLiteral("盘点"));
    const QString daily = AddReminder(akDaily, 9, 30, 1, QDate(2030, 1, 1), QStringLiteral("每天"));
    Open();
    form->Alams->FillList(avAll);
    QTreeWidget* lv = form->ts3()->lv1();
    ASSERT_EQ(lv->topLevelItemCount(), 3);
    for (const QString& id : {seen, gone})
        ShowAlamPopup(id, QStringLiteral("提醒"), false);
    ShowAlamPopup(daily, QStringLiteral("每天"), true);
    ASSERT_EQ(OpenPopups().size(), 3);

    // The other till marks `seen` as looked at and deletes `gone`; only the daily reminder's popup
    // may stay open, and the list drops from 3 rows to 2.
    other.Execute(QStringLiteral("update Alam set bLook=1 where ID=?"), {seen.toInt()});
    other.Execute(QStringLiteral("delete from Alam where ID=?"), {gone.toInt()});
    EXPECT_TRUE(QTest::qWaitFor([&] { return OpenPopups().size() == 1; }, kFollowMs));
    ASSERT_EQ(OpenPopups().size(), 1);
    EXPECT_EQ(OpenPopups().first()->AlamId, daily);
    ASSERT_EQ(lv->topLevelItemCount(), 2);
    // Only the row whose ID is `seen` shows the "看过的" status; every other row shows an empty
    // status.
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        EXPECT_EQ(lv->topLevelItem(i)->text(acStatus),
                  lv->topLevelItem(i)->text(acID) == seen ? QStringLiteral("看过的") : QString());
}

TEST_F(TillsMainTest, ANoteSavedElsewhereShowsWhenItsCategoryIsShownAgain) {
    ExecSql(QStringLiteral("insert into NoteType(SelfIndex,ParentIndex,TypeName) values (1,0,'甲')@#@"
                           "insert into NoteType(SelfIndex,ParentIndex,TypeName) values (2,0,'乙')@#@"
                           "insert into NoteBook(TypeID,ReMark) values (1,'旧')"));
    Open();
    TCardTree* tree = form->NoteTree;
    tree->LoadGroups();
    QTreeWidget* tv = form->ts2()->tvNote();
    // Selects a category by its name anywhere in the tree; processEvents lets the selection load
    // that category's note into the memo.
    const auto show = [&](const char* name) {
        const QList<QTreeWidgetItem*> found = tv->findItems(QString::fromUtf8(name), Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        tv->setCurrentItem(found.first());
        QApplication::processEvents();
    };
    show("甲");
    EXPECT_EQ(form->ts2()->mmoNote()->toPlainText(), QStringLiteral("旧"));
    other.Execute(QStringLiteral("update NoteBook set ReMark='新' where TypeID=1"));
    // Switching to "乙" and back makes "甲" be shown again, which is when the note saved by the
    // other connection must appear.
    show("乙");
    show("甲");
    EXPECT_EQ(form->ts2()->mmoNote()->toPlainText(), QStringLiteral("新"));
}

} // namespace
