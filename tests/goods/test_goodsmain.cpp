// The goods page inside the main window: its first show and the posted refresh.
#include "app/FormMain.h"
#include "common/StatusPanels.h"
#include "common/WindowMessages.h"
#include "controls/CardDBGrid.h"
#include "data/MD.h"
#include "goods/GoodsPage.h"
#include "goods/GoodsTestData.h"
#include "support/TestFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

using namespace goods_test;

namespace {

// Each test starts from a data file with one user field 单价, group 1 (饮料), A01 in group 1 at '0.1'
// and B01 in group 0 at '0.2'. The main window is built only after that, so its first show reads
// all of it.
class GoodsMainTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        // The field exists before the window is built, which is why the first show already offers
        // 单价 as a search item.
        AddField(QStringLiteral("单价"), 4);
        AddGroup(1, 0, QStringLiteral("饮料"));
        // The field value is passed as a quoted SQL literal. The summed price panels read it back
        // as a number.
        AddGoods(Guid(1), 1, QStringLiteral("A01"), QStringLiteral("可乐"), QStringLiteral("单价"),
                 QStringLiteral("'0.1'"));
        AddGoods(Guid(2), 0, QStringLiteral("B01"), QStringLiteral("盐"), QStringLiteral("单价"),
                 QStringLiteral("'0.2'"));
        form = std::make_unique<TFormMain>();
        // Stops the window's hint timer so it does not fire while a test pumps events.
        form->tmrHint()->stop();
    }
    void TearDown() override {
        // The window goes first, so it is destroyed before the base fixture tears the data file
        // down.
        form.reset();
        TDataFileTest::TearDown();
    }
    // Looked up by object name on every call, so it returns null if the page has no child named
    // DBGrid1.
    TCardDBGrid* Grid() const { return form->findChild<TCardDBGrid*>(QStringLiteral("DBGrid1")); }
    // Collects the status panels in order. They alternate between a label and its value.
    QStringList Panels() const {
        QStringList out;
        for (int i = 0; i < form->ts1()->stat1()->PanelCount(); ++i)
            out << form->ts1()->stat1()->PanelText(i);
        return out;
    }
    // Column 2 of the goods query is 商品编号. Sorting makes the tests ignore the row order of the
    // result.
    QStringList Codes() const {
        QStringList out;
        for (int r = 0; r < Grid()->DataSet()->RecordCount(); ++r)
            out << Grid()->DataSet()->Text(r, 2);
        out.sort();
        return out;
    }
    std::unique_ptr<TFormMain> form;
};

TEST_F(GoodsMainTest, TheFirstShowFillsTheSearchItemsAndListsTheGoods) {
    ASSERT_NE(Grid(), nullptr);
    form->show();
    QStringList items;
    for (int i = 0; i < form->ts1()->cbbQuery()->count(); ++i)
        items << form->ts1()->cbbQuery()->itemText(i);
    // Two fixed items come first, then the user fields in stored order. The first item is chosen.
    EXPECT_EQ(items, (QStringList{"商品编号", "商品名称", "单价"}));
    EXPECT_EQ(form->ts1()->cbbQuery()->currentIndex(), 0);
    ASSERT_NE(Grid()->DataSet(), nullptr);
    EXPECT_EQ(Grid()->DataSet()->RecordCount(), 2);
    // Column 0 holds the GUID that the goods query selects first, and the grid keeps it hidden.
    EXPECT_TRUE(Grid()->isColumnHidden(0));
    // Both goods are listed, so the count is 2 and the price panel sums 0.1 + 0.2 = 0.3.
    EXPECT_EQ(Panels(), (QStringList{"商品数量：", "2", "库存：", "0", "单价：", "0.3", "库存金额：", "0"}));
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(QLatin1Char('\n')).toStdString();
}

// With 饮料 (group 1) chosen, the refresh lists only that group. B01 in group 0 drops out, A02 comes
// in, and the price panel becomes 0.1 + 2 = 2.1.
TEST_F(GoodsMainTest, APostedRefreshRunsTheQueryWithTheCurrentGroup) {
    form->show();
    QTreeWidget* tv1 = form->ts1()->tv1();
    const auto found = tv1->findItems(QStringLiteral("饮料"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tv1->setCurrentItem(found.first());
    AddGoods(Guid(3), 1, QStringLiteral("A02"), QStringLiteral("雪碧"), QStringLiteral("单价"),
             QStringLiteral("'2'"));
    PostToMainWindow(WM_REFRESHGOODS);
    EXPECT_EQ(Codes(), (QStringList{"A01", "B01"})); // handled later, not while posting
    // Delivers the posted WM_REFRESHGOODS, so the refresh runs here and not inside
    // PostToMainWindow.
    QApplication::sendPostedEvents();
    EXPECT_EQ(Codes(), (QStringList{"A01", "A02"}));
    EXPECT_EQ(Panels(), (QStringList{"商品数量：", "2", "库存：", "0", "单价：", "2.1", "库存金额：", "0"}));
}

TEST_F(GoodsMainTest, EnterInTheQuickSearchSearches) {
    form->show();
    // Makes the window active so the focus set on the edit below takes effect.
    QApplication::setActiveWindow(form.get());
    form->ts1()->cbbQuery()->setCurrentText(QStringLiteral("商品名称"));
    form->ts1()->edtQuery()->setFocus();
    form->ts1()->edtQuery()->setText(QStringLiteral("盐")); // typed through an input method
    // Return in the edit runs the search on 商品名称, so only B01 (盐) is left.
    QTest::keyClick(form->ts1()->edtQuery(), Qt::Key_Return);
    EXPECT_EQ(Codes(), QStringList({"B01"}));
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(QLatin1Char('\n')).toStdString();
}

// The field list window posts a refresh when it closes after a change; the search items follow the fields
// and the chosen item stays chosen.
TEST_F(GoodsMainTest, FieldsAddedInTheSessionAreSearchItemsAfterTheRefresh) {
    form->show();
    // The item chosen before the refresh must survive the rebuild of the item list.
    form->ts1()->cbbQuery()->setCurrentText(QStringLiteral("单价"));
    // The new field is appended after the existing ones, so it becomes the fourth item.
    AddField(QStringLiteral("产地"));
    PostToMainWindow(WM_REFRESHGOODS);
    QApplication::sendPostedEvents();
    QStringList items;
    for (int i = 0; i < form->ts1()->cbbQuery()->count(); ++i)
        items << form->ts1()->cbbQuery()->itemText(i);
    EXPECT_EQ(items, (QStringList{"商品编号", "商品名称", "单价", "产地"}));
    EXPECT_EQ(form->ts1()->cbbQuery()->currentText(), QStringLiteral("单价"));
    form->ts1()->cbbQuery()->setCurrentText(QStringLiteral("产地"));
    // The value is written straight into the table, so only a fresh query can see it.
    ExecSql(QStringLiteral("update Customer set 产地='青岛' where 商品编号='A01'"));
    form->ts1()->edtQuery()->setText(QStringLiteral("青岛"));
    // The button runs the same search as Return, here on the new field 产地.
    form->ts1()->btnQuery()->click();
    EXPECT_EQ(Codes(), QStringList({"A01"}));
}

TEST_F(GoodsMainTest, ClosingTheWindowLeavesThePageQuiet) {
    form->show();
    // close() alone leaves the object alive, so the key event below still has a widget to reach.
    form->close();
    // Events after the trees are gone reach nothing that used them.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(form->ts1()->tv1(), &release);
    // Destroying the window after the stray event must not raise any message either.
    form.reset();
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(QLatin1Char('\n')).toStdString();
}

} // namespace
