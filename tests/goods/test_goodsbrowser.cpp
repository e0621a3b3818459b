// The goods page: listing by group and search, totals, and the goods and group commands.
#include "common/StatusPanels.h"
#include "common/UException.h"
#include "controls/CardDBGrid.h"
#include "controls/CardEdtBut.h"
#include "controls/CardFloatIntEdit.h"
#include "data/MD.h"
#include "goods/AddCustomer.h"
#include "goods/GoodsBrowser.h"
#include "goods/GoodsGroups.h"
#include "goods/GoodsPage.h"
#include "goods/GoodsTestData.h"
#include "goods/UntCustomer.h"
#include "support/GuiTestSupport.h"
#include "tree/UntTree.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace goods_test;

namespace {

// Five goods: A01 and A02 in 饮料 (1), B01 in 果汁 (2, under 饮料), and C01 in group 0 with a quote in
// its name. D01 is in group 77, which has no CustomerType row, so listings joined to the group
// table leave it out.
class GoodsBrowserTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        AddGroup(1, 0, QStringLiteral("饮料"));
        AddGroup(2, 1, QStringLiteral("果汁"));
        AddGroup(3, 0, QStringLiteral("零食"));
        AddGoods(Guid(1), 1, QStringLiteral("A01"), QStringLiteral("可乐"));
        AddGoods(Guid(2), 1, QStringLiteral("A02"), QStringLiteral("雪碧"));
        AddGoods(Guid(3), 2, QStringLiteral("B01"), QStringLiteral("橙汁"));
        AddGoods(Guid(4), 0, QStringLiteral("C01"), QStringLiteral("O'Neil 外套"));
        AddGoods(Guid(5), 77, QStringLiteral("D01"), QStringLiteral("没有分组行"));
    }
    void TearDown() override {
        groups = nullptr;
        browser = nullptr;
        tree.reset();
        page.reset();
        TDataFileTest::TearDown();
    }
    // The page as the main window shows it first: groups loaded, search items filled, goods listed.
    void Open() {
        page = std::make_unique<TGoodsPage>();
        tree = std::make_unique<TCardTree>(page->tv1(), QStringLiteral("全部商品"),
                                           QStringLiteral("Customertype"));
        groups = new TGoodsGroupCommands(page.get(), tree.get());
        browser = new TGoodsBrowser(page.get(), tree.get());
        // Group commands that want a new listing call the browser here, so deleting or renaming a
        // group refreshes the grid.
        groups->QueryGoods = [this] { browser->QueryGoods(); };
        tree->LoadGroups();
        browser->FillQueryItems();
        browser->QueryGoods();
    }
    QTreeWidgetItem* Node(const QString& text) {
        const auto found = page->tv1()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    void Select(const QString& text) { page->tv1()->setCurrentItem(Node(text)); }
    // Besides selecting, emits itemClicked as a mouse click would, so the browser lists the node's
    // goods. Select alone only moves the selection.
    void ClickGroup(const QString& text) {
        Select(text);
        emit page->tv1()->itemClicked(Node(text), 0);
    }
    void Search(const QString& item, const QString& text) {
        page->cbbQuery()->setCurrentText(item);
        page->edtQuery()->setText(text);
        page->btnQuery()->click();
    }
    TResultSet* Shown() const { return browser->DBGrid1()->DataSet(); }
    // The 商品编号 of the listed rows, sorted.
    QStringList Codes() const {
        QStringList out;
        // Column 2 holds 商品编号, after GUID and 所属分组.
        for (int r = 0; r < Shown()->RecordCount(); ++r)
            out << Shown()->Text(r, 2);
        out.sort();
        return out;
    }
    QStringList Panels() const {
        QStringList out;
        for (int i = 0; i < page->stat1()->PanelCount(); ++i)
            out << page->stat1()->PanelText(i);
        return out;
    }
    QString Count() const { return Rows(QStringLiteral("select count(*) from Customer")).value(0); }
    QStringList Rows(const QString& sql) const {
        // Lets the const helpers above, such as Count, call the fixture's non-const Rows.
        return const_cast<GoodsBrowserTest*>(this)->TDataFileTest::Rows(sql);
    }

    std::unique_ptr<TGoodsPage> page;
    std::unique_ptr<TCardTree> tree;
    TGoodsGroupCommands* groups = nullptr;
    TGoodsBrowser* browser = nullptr;
};

// The root, and the first listing with nothing clicked, show every goods whose TypeID has a group
// row. That includes C01 in group 0 but not D01 in group 77.
TEST_F(GoodsBrowserTest, NothingOrTheRootSelectedListsAllGoodsThatHaveAGroupRow) {
    Open();
    EXPECT_EQ(Codes(), (QStringList{"A01", "A02", "B01", "C01"}));
    ClickGroup(QStringLiteral("全部商品"));
    EXPECT_EQ(Codes(), (QStringList{"A01", "A02", "B01", "C01"}));
    EXPECT_EQ(browser->DBGrid1()->objectName(), QStringLiteral("DBGrid1"));
}

// A group lists only goods whose TypeID is its own index, not those of its subgroups: 饮料 shows A01
// and A02 but not B01 from 果汁. An empty group shows no rows and a count panel of 0.
TEST_F(GoodsBrowserTest, AGroupListsOnlyItsOwnGoods) {
    Open();
    ClickGroup(QStringLiteral("饮料"));
    EXPECT_EQ(Codes(), (QStringList{"A01", "A02"}));
    ClickGroup(QStringLiteral("果汁"));
    EXPECT_EQ(Codes(), QStringList{"B01"});
    ClickGroup(QStringLiteral("零食"));
    EXPECT_EQ(Codes(), QStringList());
    EXPECT_EQ(Panels().value(1), QStringLiteral("0"));
}

// A key release on the tree lists the current node's goods, so moving with the arrow keys updates
// the grid. The event is sent directly and does not move the selection itself.
TEST_F(GoodsBrowserTest, MovingThroughTheGroupsWithTheKeyboardListsThem) {
    Open();
    Select(QStringLiteral("饮料"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(page->tv1(), &release);
    EXPECT_EQ(Codes(), (QStringList{"A01", "A02"}));
}

// User fields follow 售价 in save order and come before 备注, and column 0, GUID, is hidden. The
// search box holds four items, starts on 商品编号, and has the user field 单价 fourth.
TEST_F(GoodsBrowserTest, ColumnsWithUserFieldsAndTheHiddenGuid) {
    AddField(QStringLiteral("颜色"));
    AddField(QStringLiteral("单价"), 4);
    Open();
    EXPECT_EQ(Shown()->FieldNames(), (QStringList{"GUID", "所属分组", "商品编号", "商品名称", "库存", "进价",
                                                  "售价", "颜色", "单价", "备注"}));
    EXPECT_TRUE(browser->DBGrid1()->isColumnHidden(0));
    EXPECT_FALSE(browser->DBGrid1()->isColumnHidden(1));
    EXPECT_EQ(page->cbbQuery()->count(), 4);
    EXPECT_EQ(page->cbbQuery()->currentText(), QStringLiteral("商品编号"));
    EXPECT_EQ(page->cbbQuery()->itemText(3), QStringLiteral("单价"));
}

struct SearchCase {
    const char* group;
    const char* item;
    const char* text;
    QStringList codes;
};

// Searches stay within the selected group. Blanks alone add no condition, and "0" occurs in every
// code. A quote is doubled into the SQL literal, so "O'Neil" and a lone "'" both find C01 and
// "x'y" finds nothing. None of these shows an error message.
TEST_F(GoodsBrowserTest, QuickSearch) {
    Open();
    const SearchCase cases[] = {
        {"全部商品", "商品编号", "   ", {"A01", "A02", "B01", "C01"}}, // blanks only: no condition
        {"全部商品", "商品名称", "汁", {"B01"}},
        {"全部商品", "商品编号", "0", {"A01", "A02", "B01", "C01"}},
        {"全部商品", "商品名称", "O'Neil", {"C01"}}, // the quote is doubled, not a failure
        {"全部商品", "商品名称", "'", {"C01"}},
        {"饮料", "商品编号", "2", {"A02"}},
        {"饮料", "商品名称", "汁", {}},
        {"全部商品", "商品名称", "x'y", {}},
    };
    for (const auto& c : cases) {
        Select(QString::fromUtf8(c.group));
        Search(QString::fromUtf8(c.item), QString::fromUtf8(c.text));
        EXPECT_EQ(Codes(), c.codes) << c.group << " " << c.item << " " << c.text;
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(QLatin1Char('\n')).toStdString();
}

// The search item list was filled when the page opened, so it still offers 颜色 after the column is
// dropped. The search then reports the query error once, and the grid keeps the 饮料 goods it
// showed.
TEST_F(GoodsBrowserTest, ASearchOnAFieldThatIsGoneFailsAndKeepsTheLastResult) {
    AddField(QStringLiteral("颜色"));
    Open();
    ClickGroup(QStringLiteral("饮料"));
    ExecSql(QStringLiteral("delete from AppTitle where TitleName='颜色'") +
            QString::fromLatin1(BatchSeparator) + QStringLiteral("alter table Customer drop COLUMN 颜色 "));
    Search(QStringLiteral("颜色"), QStringLiteral("红"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("数据库查询错误，请检查！")))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(Codes(), (QStringList{"A01", "A02"}));
}

TEST_F(GoodsBrowserTest, WithoutNumericFieldsTheBarHasFourPanels) {
    AddField(QStringLiteral("颜色"));
    // A01 gets stock 5 and B01 gets 2.5. D01 gets 1 after the first click, and the second click
    // picks that up: 5 + 2.5 + 1 = 8.5, while the count is 1 for 果汁.
    ExecSql(QStringLiteral("update Customer set 库存=5 where GUID='%1'").arg(Guid(1)) +
            QString::fromLatin1(BatchSeparator) +
            QStringLiteral("update Customer set 库存=2.5 where GUID='%1'").arg(Guid(3)));
    Open();
    ClickGroup(QStringLiteral("果汁"));
    // The count is of the rows shown, the stock of every goods in the file (the unlisted one included).
    ExecSql(QStringLiteral("update Customer set 库存=1 where GUID='%1'").arg(Guid(5)));
    ClickGroup(QStringLiteral("果汁"));
    EXPECT_EQ(Panels(), (QStringList{"商品数量：", "1", "库存：", "8.5", "库存金额：", "0"}));
    const TStatusPanels* bar = page->stat1();
    // Labels are right-aligned and values left-aligned.
    EXPECT_EQ(bar->Panel(0)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(bar->Panel(1)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST_F(GoodsBrowserTest, NumericFieldSumsAreExactOverTheRowsShown) {
    AddField(QStringLiteral("单价"), 4);
    AddField(QStringLiteral("颜色"));
    AddField(QStringLiteral("重量"), 4);
    const char* prices[] = {"0.1", "0.2", "abc", "1e3"};
    const char* weights[] = {"1234.5", "", "-0.0001", "10"};
    for (int i = 0; i < 4; ++i)
        ExecSql(QStringLiteral("update Customer set 单价='%1',重量='%2' where GUID='%3'")
                    .arg(QString::fromLatin1(prices[i]), QString::fromLatin1(weights[i]), Guid(i + 1)));
    ExecSql(QStringLiteral("update Customer set 单价='5' where GUID='%1'").arg(Guid(5))); // not listed
    Open();
    EXPECT_EQ(Panels(), (QStringList{"商品数量：", "4", "库存：", "0", "单价：", "1000.3", "重量：",
                                     "1244.4999", "库存金额：", "0"}));
    ClickGroup(QStringLiteral("饮料"));
    // In 饮料 only A01 and A02 count: prices 0.1 + 0.2 = 0.3, weights 1234.5 plus the empty one.
    EXPECT_EQ(Panels(), (QStringList{"商品数量：", "2", "库存：", "0", "单价：", "0.3", "重量：", "1234.5",
                                     "库存金额：", "0"}));
}

// Seven doublings turn the five rows into 640, of which 512 are the four listed goods (4 × 128).
// The sums scale with them: 1000.3 × 128 = 128038.4 and 1244.4999 × 128 = 159295.9872.
TEST_F(GoodsBrowserTest, ManyGoodsAreCountedAndSummedByTheEngineAndReadAsShown) {
    AddField(QStringLiteral("单价"), 4);
    AddField(QStringLiteral("重量"), 4);
    const char* prices[] = {"0.1", "0.2", "abc", "1e3"};
    const char* weights[] = {"1234.5", "", "-0.0001", "10"};
    for (int i = 0; i < 4; ++i)
        ExecSql(QStringLiteral("update Customer set 单价='%1',重量='%2' where GUID='%3'")
                    .arg(QString::fromLatin1(prices[i]), QString::fromLatin1(weights[i]), Guid(i + 1)));
    // Doubled seven times: 128 copies of each.
    for (int i = 0; i < 7; ++i)
        ExecSql(QStringLiteral("insert into Customer (GUID,TypeID,商品编号,商品名称,备注,单价,重量) select "
                               "GUID,TypeID,商品编号,商品名称,备注,单价,重量 from Customer"));
    Open();
    EXPECT_EQ(Panels(), (QStringList{"商品数量：", "512", "库存：", "0", "单价：", "128038.4", "重量：",
                                     "159295.9872", "库存金额：", "0"}));
    // The grid read the rows it fitted and shows, not all of them.
    EXPECT_GT(Shown()->RowsRead(), 0);
    EXPECT_LT(Shown()->RowsRead(), 300);
}

// 零食 has no goods, so there is no current row. The modify action, a double-click on an invalid
// index and the delete action N3 open no dialog, show no message and delete nothing. processEvents
// gives any queued dialog its chance to show first.
TEST_F(GoodsBrowserTest, ModifyAndDeleteOnAnEmptyGridDoNothing) {
    Open();
    ClickGroup(QStringLiteral("零食"));
    bool dialogOpened = false;
    WhenModal([&] {
        if (QWidget* w = ActiveModal()) {
            dialogOpened = true;
            w->close();
        }
    });
    page->NModCustomer()->trigger();
    emit browser->DBGrid1()->doubleClicked(QModelIndex());
    page->N3()->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(dialogOpened);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Count(), QStringLiteral("5"));
}

// The question quotes the selected row's 商品编号 in full-width quotes, and No keeps all five rows. On
// Yes, the row with that GUID goes and success is reported. The listing and count panel then show
// the one remaining 饮料 goods.
TEST_F(GoodsBrowserTest, DeleteAsksWithTheCodeAndDeletesOnYes) {
    Open();
    ClickGroup(QStringLiteral("饮料"));
    browser->DBGrid1()->selectRow(1);
    const QString code = Shown()->Text(1, 2);
    const QString guid = Shown()->Text(1, 0);
    page->N3()->trigger(); // answered No
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("确实要删除：＂%1＂吗?").arg(code)});
    EXPECT_EQ(Count(), QStringLiteral("5"));

    messages.Clear();
    messages.QueueAnswer(true);
    page->N3()->trigger();
    EXPECT_EQ(messages.Texts(),
              (QStringList{QStringLiteral("确实要删除：＂%1＂吗?").arg(code), QStringLiteral("删除成功！")}));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Customer where GUID='%1'").arg(guid)),
              QStringList{"0"});
    EXPECT_EQ(Codes().size(), 1);
    EXPECT_EQ(Panels().value(1), QStringLiteral("1"));
}

// The two goods are added after the click, so the grid never showed them, yet deleting the group
// must still remove them by TypeID. On No only the question appears and nothing changes. The count
// of 5 after Yes is the fixture's rows, E01 and E02 being gone.
TEST_F(GoodsBrowserTest, DeletingAGroupWithGoods) {
    Open();
    ClickGroup(QStringLiteral("零食"));
    AddGoods(Guid(6), 3, QStringLiteral("E01"), QStringLiteral("薯片"));
    AddGoods(Guid(7), 3, QStringLiteral("E02"), QStringLiteral("饼干"));
    // No: the group and its goods stay.
    page->NDelIEType()->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, TMessageKind::Question);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from CustomerType where SelfIndex=3")), QStringList{"1"});
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Customer where TypeID=3")), QStringList{"2"});
    ASSERT_NE(Node(QStringLiteral("零食")), nullptr);

    // Yes: the group row, then its goods; one success message; the goods of the node selected afterwards.
    messages.Clear();
    messages.QueueAnswer(true);
    Select(QStringLiteral("零食"));
    page->NDelIEType()->trigger();
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from CustomerType where SelfIndex=3")), QStringList{"0"});
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Customer where TypeID=3")), QStringList{"0"});
    EXPECT_EQ(messages.Texts().count(QStringLiteral("删除成功！")), 1);
    EXPECT_EQ(Node(QStringLiteral("零食")), nullptr);
    EXPECT_EQ(Count(), QStringLiteral("5"));
    // The listing follows the tree's selection after the deletion.
    const int selected = tree->SelectedGroupIndex();
    QStringList expected;
    // Builds the expected codes from whatever node the tree selected after the deletion, 0 meaning
    // every goods with a group row, so the check holds whichever node that is.
    for (const QString& row :
         Rows(QStringLiteral("select 商品编号,TypeID from Customer a, CustomerType b where "
                             "a.TypeID=b.SelfIndex")))
        if (selected == 0 || row.section(QLatin1Char('|'), 1) == QString::number(selected))
            expected << row.section(QLatin1Char('|'), 0, 0);
    expected.sort();
    EXPECT_EQ(Codes(), expected) << selected;
}

// tv1Edited renames the selected group, and the refresh that follows shows 冷饮 in the group column
// of both 饮料 rows.
TEST_F(GoodsBrowserTest, ARenamedGroupShowsInTheGroupColumnAfterTheRefresh) {
    Open();
    ClickGroup(QStringLiteral("饮料"));
    groups->tv1Edited(QStringLiteral("冷饮"));
    ASSERT_EQ(Shown()->RecordCount(), 2);
    EXPECT_EQ(Shown()->Text(0, 1), QStringLiteral("冷饮"));
    EXPECT_EQ(Shown()->Text(1, 1), QStringLiteral("冷饮"));
}

// The new-goods dialog gets its group from the clicked node: the root gives index 0 with 未分组, and
// 果汁 gives 2 with its name. Both N5 and NAddCustomer open it, and each saved code (N11, N12) shows
// up in the refreshed listing.
TEST_F(GoodsBrowserTest, NewGoodsFromTheMenusPassTheSelectedGroup) {
    Open();
    struct Case {
        const char* node;
        QAction* action;
        int index;
        const char* text;
    };
    const Case cases[] = {
        {"全部商品", page->N5(), 0, "未分组"},
        {"果汁", page->NAddCustomer(), 2, "果汁"},
    };
    int n = 10;
    for (const auto& c : cases) {
        ClickGroup(QString::fromUtf8(c.node));
        int shownIndex = -1;
        QString shownText;
        const QString code = QStringLiteral("N%1").arg(++n);
        WhenModal([&] {
            auto* d = qobject_cast<TFormAddCustomer*>(ActiveModal());
            ASSERT_NE(d, nullptr);
            shownIndex = d->GroupIndex;
            shownText = d->EdtGoup()->text();
            d->edtName()->setText(code);
            d->btnOK()->click();
        });
        c.action->trigger();
        EXPECT_EQ(shownIndex, c.index);
        EXPECT_EQ(shownText, QString::fromUtf8(c.text));
        EXPECT_TRUE(Codes().contains(code)) << code.toStdString();
    }
    // With nothing selected the new goods have no group.
    page->tv1()->setCurrentItem(nullptr);
    page->tv1()->clearSelection();
    QString shownText;
    WhenModal([&] {
        auto* d = qobject_cast<TFormAddCustomer*>(ActiveModal());
        ASSERT_NE(d, nullptr);
        shownText = d->EdtGoup()->text();
        d->btnCancel()->click();
    });
    // With the selection cleared, the dialog shows 未分组; it is cancelled, so nothing is saved.
    page->N5()->trigger();
    EXPECT_EQ(shownText, QStringLiteral("未分组"));
}

// Every goods starts at 单价 1.5. The dialog's editors are found by object name: edtTel holds 商品名称
// and Ctrl1 the only user field, 单价. After the save, the 饮料 total is the edited 2.25 plus the
// other row's 1.5, giving 3.75 in panels 4 and 5, after the count and stock pairs.
TEST_F(GoodsBrowserTest, ModifyFromTheGridRefreshesTheRowsAndTheTotals) {
    AddField(QStringLiteral("单价"), 4);
    ExecSql(QStringLiteral("update Customer set 单价='1.5'"));
    Open();
    ClickGroup(QStringLiteral("饮料"));
    browser->DBGrid1()->selectRow(0);
    const QString guid = Shown()->Text(0, 0);
    WhenModal([&] {
        auto* d = ActiveModal();
        ASSERT_NE(d, nullptr);
        d->findChild<QLineEdit*>(QStringLiteral("edtTel"))->setText(QStringLiteral("改名"));
        d->findChild<QLineEdit*>(QStringLiteral("Ctrl1"))->setText(QStringLiteral("2.25"));
        d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    emit browser->DBGrid1()->doubleClicked(browser->DBGrid1()->model()->index(0, 2));
    EXPECT_EQ(Rows(QStringLiteral("select 商品名称 from Customer where GUID='%1'").arg(guid)),
              QStringList{"改名"});
    QStringList names;
    for (int r = 0; r < Shown()->RecordCount(); ++r)
        names << Shown()->Text(r, 3);
    EXPECT_TRUE(names.contains(QStringLiteral("改名")));
    EXPECT_EQ(Panels().mid(4, 2), (QStringList{"单价：", "3.75"}));
}

// N9 and the query button both run the listing again for the current group, picking up goods added
// since the last one.
TEST_F(GoodsBrowserTest, RefreshAndQueryRunTheQueryAgain) {
    Open();
    ClickGroup(QStringLiteral("饮料"));
    AddGoods(Guid(8), 1, QStringLiteral("A03"), QStringLiteral("芬达"));
    page->N9()->trigger();
    EXPECT_EQ(Codes(), (QStringList{"A01", "A02", "A03"}));
    AddGoods(Guid(9), 1, QStringLiteral("A04"), QStringLiteral("苏打水"));
    page->btnQuery()->click();
    EXPECT_EQ(Codes(), (QStringList{"A01", "A02", "A03", "A04"}));
    EXPECT_EQ(Panels().value(1), QStringLiteral("4"));
}

// The file name comes from the dialogs fake. The export adds .xlsx, writes the file and reports
// the full name.
TEST_F(GoodsBrowserTest, ExportWritesTheShownRows) {
    Open();
    const QString file = Dir() + QStringLiteral("goods");
    dialogs.QueueFileName(file);
    page->Excel1()->trigger();
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral(".xlsx")));
    EXPECT_EQ(messages.Texts().value(0), QStringLiteral("导出数据到%1.xlsx成功!").arg(file));
}

// Goods below their minimum stock are counted beside the totals and their rows marked, after every booking.
TEST_F(GoodsBrowserTest, ShortGoodsAreCountedAndMarkedAfterBookings) {
    // A01 short, A02 without a minimum, B01 just at its minimum, C01 short with no stock value at all.
    ExecSql(QStringLiteral("update Customer set 最低库存=5, 库存=2 where GUID='%1'").arg(Guid(1)));
    ExecSql(QStringLiteral("update Customer set 最低库存=0, 库存=-3 where GUID='%1'").arg(Guid(2)));
    ExecSql(QStringLiteral("update Customer set 最低库存=4, 库存=4 where GUID='%1'").arg(Guid(3)));
    ExecSql(QStringLiteral("update Customer set 最低库存=1, 库存=null where GUID='%1'").arg(Guid(4)));
    // A01 is short at 2 below its 5, and C01 is short with no stock at all below its 1. A02's
    // minimum of 0 is not checked even at -3, and B01 at exactly 4 of 4 is not short.
    Open();
    TCardDBGrid* grid = browser->DBGrid1();
    // Collects the sorted codes of the shown rows the grid marks.
    auto marked = [&] {
        QStringList codes;
        for (int r = 0; r < Shown()->RecordCount(); ++r)
            if (grid->RowMarked(r)) codes << Shown()->Text(r, 2);
        codes.sort();
        return codes;
    };
    EXPECT_EQ(page->statLow()->text(), QStringLiteral("库存不足: 2"));
    EXPECT_EQ(marked(), (QStringList{"A01", "C01"}));
    // The count is the file's, whatever group is shown.
    ClickGroup(QStringLiteral("果汁"));
    EXPECT_EQ(page->statLow()->text(), QStringLiteral("库存不足: 2"));
    // 果汁 shows only B01, which is not short yet, so nothing is marked while the count stays 2.
    EXPECT_TRUE(marked().isEmpty());

    ClickGroup(QStringLiteral("全部商品"));
    // After these bookings A01 holds 5 of 5 and is no longer short, while B01 drops to 3 below its
    // 4. The count stays 2 but the marked rows change.
    ExecSql(QStringLiteral("update Customer set 库存=库存+3 where GUID='%1'").arg(Guid(1)));
    ExecSql(QStringLiteral("update Customer set 库存=库存-1 where GUID='%1'").arg(Guid(3)));
    browser->ShowBookedStock(); // what the main window runs after a stock document
    EXPECT_EQ(page->statLow()->text(), QStringLiteral("库存不足: 2"));
    EXPECT_EQ(marked(), (QStringList{"B01", "C01"}));

    // Marked rows have their own colours, selected or not, and both differ from the plain rows'.
    int shortRow = -1, plainRow = -1;
    for (int r = 0; r < Shown()->RecordCount(); ++r)
        (grid->RowMarked(r) ? shortRow : plainRow) = r;
    ASSERT_GE(shortRow, 0);
    ASSERT_GE(plainRow, 0);
    for (const bool selected : {false, true}) {
        EXPECT_NE(grid->RowBackground(shortRow, selected), grid->RowBackground(plainRow, selected));
        EXPECT_NE(grid->RowBackground(shortRow, selected), grid->RowTextColor(shortRow, selected));
    }
    // The marked background also changes with selection, so a selected short row still looks
    // different from an unselected one.
    EXPECT_NE(grid->RowBackground(shortRow, true), grid->RowBackground(shortRow, false));
    // Dark on light and light on dark: the text stays readable.
    for (const bool selected : {false, true})
        EXPECT_GT(std::abs(grid->RowBackground(shortRow, selected).lightness() -
                           grid->RowTextColor(shortRow, selected).lightness()),
                  120);
}

// The goods dialogs keep 最低库存: typed, changed, emptied (no minimum); below 0 is refused.
TEST_F(GoodsBrowserTest, TheMinimumStockIsEnteredInTheGoodsDialogs) {
    Open();
    ClickGroup(QStringLiteral("饮料"));
    // The minimum field takes integers. -1 is refused with a message and the dialog stays open;
    // then 6 is accepted. N01 starts with stock 0, below 6, so it is short and the count becomes
    // 1.
    WhenModal([&] {
        auto* d = ActiveModal();
        ASSERT_NE(d, nullptr);
        d->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("N01"));
        auto* min = d->findChild<TCardFloatIntEdit*>(QStringLiteral("edtMinStock"));
        ASSERT_NE(min, nullptr);
        EXPECT_EQ(min->TextType(), TTextType::IntegerText);
        min->setText(QStringLiteral("-1"));
        d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(messages.Texts().value(0), QStringLiteral("最低库存必须是不小于0的整数!"));
        min->setText(QStringLiteral("6"));
        d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    page->NAddCustomer()->trigger();
    EXPECT_EQ(Rows(QStringLiteral("select 最低库存,库存 from Customer where 商品编号='N01'")),
              QStringList{"6|0"});
    EXPECT_EQ(page->statLow()->text(), QStringLiteral("库存不足: 1"));

    int row = -1;
    for (int r = 0; r < Shown()->RecordCount(); ++r)
        if (Shown()->Text(r, 2) == QStringLiteral("N01")) row = r;
    ASSERT_GE(row, 0);
    EXPECT_TRUE(browser->DBGrid1()->RowMarked(row));
    // First pass: the field shows 6, an empty text is saved as 0 (no minimum), and the count drops
    // to 0. Second pass: the field shows that 0, 9 is saved, and N01 is short again.
    for (const char* typed : {"", "9"}) {
        browser->DBGrid1()->selectRow(row);
        WhenModal([&] {
            auto* d = ActiveModal();
            ASSERT_NE(d, nullptr);
            auto* min = d->findChild<TCardFloatIntEdit*>(QStringLiteral("edtMinStock"));
            EXPECT_EQ(min->text(), QString::fromUtf8(*typed ? "0" : "6"));
            min->setText(QString::fromUtf8(typed));
            d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
        emit browser->DBGrid1()->doubleClicked(browser->DBGrid1()->model()->index(row, 2));
        EXPECT_EQ(Rows(QStringLiteral("select 最低库存 from Customer where 商品编号='N01'")),
                  QStringList(QString::fromUtf8(*typed ? typed : "0")));
        EXPECT_EQ(page->statLow()->text(), QStringLiteral("库存不足: %1").arg(*typed ? 1 : 0));
    }
}

// A freshly opened page has the stock and history tool buttons disabled.
TEST_F(GoodsBrowserTest, TheStockAndHistoryButtonsStayDisabled) {
    Open();
    for (QToolButton* w : {page->ToolButtonCZ(), page->btn4(), page->btn6(), page->btn8()})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

} // namespace

namespace {

// The field-list button is enabled and opens TFormCustomerDIY as a modal window. The class name is
// read through Qt's meta-object and the window is closed at once.
TEST_F(GoodsBrowserTest, TheFieldListButtonOpensTheFieldListWindow) {
    Open();
    ASSERT_TRUE(page->ToolButtonHY()->isEnabled());
    QString opened;
    WhenModal([&] {
        QWidget* w = ActiveModal();
        ASSERT_NE(w, nullptr);
        opened = QString::fromLatin1(w->metaObject()->className());
        w->close();
    });
    page->ToolButtonHY()->click();
    EXPECT_EQ(opened, QStringLiteral("TFormCustomerDIY"));
}

} // namespace
