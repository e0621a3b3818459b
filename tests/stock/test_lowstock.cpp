// The reorder list: the goods below their minimum stock, by group, sorted by a title click, exported.
#include "controls/CardDBGrid.h"
#include "data/MD.h"
#include "goods/GoodsPage.h"
#include "stock/LowStock.h"
#include "stock/StockCommands.h"
#include "stock/StockTestData.h"
#include "stock/UntStockRules.h"
#include "support/GuiTestSupport.h"
#include "support/SheetReader.h"

#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

using namespace stock_test;

namespace {

// Fixture with 果汁 nested under 饮料 and six goods whose last AddGoods argument is the stock; the
// minimums are written afterwards by GUID.
class LowStockTest : public TDataFileTest {
protected:
    // Shortage is minimum minus stock: B01 3 − (−4) = 7, A01 5 − 2 = 3, C01 1 − 0 = 1, D01 2 − 1 =
    // 1. A02 sits at its minimum of 8 and A03 has none, so neither is listed. C01 has group 0 and
    // D01 group 77, for which no group row exists.
    void SetUp() override {
        TDataFileTest::SetUp();
        AddGroup(1, 0, QStringLiteral("饮料"));
        AddGroup(2, 1, QStringLiteral("果汁"));
        AddGoods(1, 1, QStringLiteral("A01"), QStringLiteral("可乐"), 2);
        AddGoods(2, 1, QStringLiteral("A02"), QStringLiteral("雪碧"), 8);
        AddGoods(3, 2, QStringLiteral("B01"), QStringLiteral("橙汁"), -4);
        AddGoods(4, 0, QStringLiteral("C01"), QStringLiteral("毛巾"), 0);
        AddGoods(5, 77, QStringLiteral("D01"), QStringLiteral("没有分组行"), 1);
        AddGoods(6, 1, QStringLiteral("A03"), QStringLiteral("芬达"), 0);
        // A03 has no minimum; A02 is at more than its minimum.
        for (const auto& [i, min] : {std::pair{1, 5}, {2, 8}, {3, 3}, {4, 1}, {5, 2}})
            ExecSql(QStringLiteral("update Customer set 最低库存=? where GUID=?"), {min, Guid(i)});
    }
    // Flattens the grid's result set into one "cell|cell|…" string per record, in field order; a
    // grid without a dataset gives an empty list because the null check ends the loop at once.
    static QStringList Shown(TFormLowStock* form) {
        QStringList out;
        const TResultSet* rows = form->DBGrid1()->DataSet();
        for (int r = 0; rows && r < rows->RecordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < rows->FieldCount(); ++c)
                cells << rows->Text(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

TEST_F(LowStockTest, ListsTheShortGoodsOfTheGroupWithWhatIsMissing) {
    TGoodsPage page;
    ConnectStockCommands(&page);
    ASSERT_TRUE(page.btnLowStock()->isEnabled());
    EXPECT_EQ(page.btnLowStock()->text(), QStringLiteral("库存预警"));
    bool ran = false;
    // Runs while the form opened by the click below is modal. A failing ASSERT only leaves the
    // lambda, so ran, set after the null check, tells the outer test the callback got through.
    WhenModal([&] {
        auto* form = qobject_cast<TFormLowStock*>(ActiveModal());
        ASSERT_NE(form, nullptr);
        ran = true;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("库存预警"));
        TCardDBGrid* grid = form->DBGrid1();
        QStringList titles;
        for (int c = 0; c < grid->ColumnCount(); ++c)
            titles << grid->Title(c);
        // The last column is the computed shortage. In the rows below, C01 precedes D01 (both
        // short by 1) because ties fall back to the code.
        EXPECT_EQ(titles, (QStringList{"商品编号", "商品名称", "所属分组", "库存", "最低库存", "缺货数量"}));
        // The largest shortage first; goods without a group row are listed too.
        EXPECT_EQ(Shown(form), (QStringList{"B01|橙汁|果汁|-4|3|7", "A01|可乐|饮料|2|5|3",
                                            "C01|毛巾|未分组|0|1|1", "D01|没有分组行||1|2|1"}));
        // A group lists only its own goods.
        QTreeWidgetItem* node = form->tv1()->findItems(QStringLiteral("饮料"), Qt::MatchRecursive).value(0);
        ASSERT_NE(node, nullptr);
        // The node is made current and itemClicked is emitted by hand. B01 drops out although 果汁
        // lies under 饮料, because the condition matches the group's own TypeID only; A02 and A03
        // are not short.
        form->tv1()->setCurrentItem(node);
        emit form->tv1()->itemClicked(node, 0);
        EXPECT_EQ(Shown(form), QStringList{"A01|可乐|饮料|2|5|3"});
        // Closing ends the modal loop, so the click below returns and ran can be checked.
        form->btnClose()->click();
    });
    page.btnLowStock()->click();
    EXPECT_TRUE(ran);
}

TEST_F(LowStockTest, SortsByATitleClickAndExportsTheRowsAsShown) {
    TFormLowStock form;
    form.show();
    // FormShow is called by hand to fill the list before the grid is read.
    form.FormShow();
    // Title 0 is 商品编号, so the rows go to code order, A01 to D01, instead of shortage order.
    form.DBGrid1()->TitleClick(0);
    EXPECT_EQ(Shown(&form).value(0).section(QLatin1Char('|'), 0, 0), QStringLiteral("A01"));
    EXPECT_EQ(Shown(&form).value(3).section(QLatin1Char('|'), 0, 0), QStringLiteral("D01"));
    const QString file = Dir() + QStringLiteral("reorder");
    // The queued name answers the export's save dialog; it has no suffix, and the file is expected
    // with .xlsx added.
    dialogs.QueueFileName(file);
    form.btnExcel()->click();
    ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral(".xlsx")));
    const TSheet sheet = ReadSheet(file + QStringLiteral(".xlsx"));
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    QStringList header, first;
    for (const char* col : {"A", "B", "C", "D", "E", "F"}) {
        // Row 1 holds the titles and row 2 the first record as sorted; A01 there rather than B01
        // shows the export follows the displayed order.
        header << sheet.cells.at(QLatin1String(col) + QStringLiteral("1")).value;
        first << sheet.cells.at(QLatin1String(col) + QStringLiteral("2")).value;
    }
    EXPECT_EQ(header, (QStringList{"商品编号", "商品名称", "所属分组", "库存", "最低库存", "缺货数量"}));
    EXPECT_EQ(first, (QStringList{"A01", "可乐", "饮料", "2", "5", "3"}));
    // The shortage is written as a numeric cell, not as text.
    EXPECT_TRUE(sheet.cells.at(QStringLiteral("F2")).IsNumber());
    // Titles and four records fill rows 1 to 5, so row 6 must be empty.
    EXPECT_EQ(sheet.cells.count(QStringLiteral("A6")), 0u);
}

// The group id goes into the condition as a literal, TypeID=7 here. The order puts the largest
// shortage first and breaks ties by code.
TEST(LowStockSql, GroupConditionAndOrder) {
    EXPECT_TRUE(LowStockListSql(0).endsWith(QStringLiteral(" order by 缺货数量 desc,a.商品编号 ")));
    EXPECT_TRUE(LowStockListSql(7).contains(QStringLiteral(" and a.TypeID=7 order by")));
}

} // namespace
