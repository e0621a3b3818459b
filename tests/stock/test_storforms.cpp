// The stock documents: listing, the quantity boxes, the check, the three bookings and the discard question.
#include "common/StatusPanels.h"
#include "controls/CardFloatIntEdit.h"
#include "data/MD.h"
#include "goods/GoodsPage.h"
#include "stock/BaseStor.h"
#include "stock/StockCommands.h"
#include "stock/StockTestData.h"
#include "stock/StorFormFixture.h"
#include "stock/StorIn.h"
#include "stock/StorList.h"
#include "stock/StorOk.h"
#include "stock/StorOut.h"
#include "stock/UntScan.h"
#include "support/GuiTestSupport.h"
#include "tree/UntTree.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace stock_test;

namespace {

// Four goods: A01 and A02 in 饮料 with stock 10 and 3, B01 in its subgroup 果汁 with stock 0, C01 in
// no group with 7. C01's name holds an apostrophe for the search test.
class StorFormTest : public TStorFormTest {
protected:
    void SetUp() override {
        TStorFormTest::SetUp();
        AddGroup(1, 0, QStringLiteral("饮料"));
        AddGroup(2, 1, QStringLiteral("果汁"));
        AddGoods(1, 1, QStringLiteral("A01"), QStringLiteral("可乐"), 10);
        AddGoods(2, 1, QStringLiteral("A02"), QStringLiteral("雪碧"), 3);
        AddGoods(3, 2, QStringLiteral("B01"), QStringLiteral("橙汁"), 0);
        AddGoods(4, 0, QStringLiteral("C01"), QStringLiteral("O'Neil"), 7);
    }
    // The row of the goods record with this code, -1 when it is not listed.
    int RowOf(const QString& code) const {
        for (int r = 0; r < Model()->rowCount(); ++r)
            if (Model()->Row(r).Code == code) return r;
        return -1;
    }
    QStringList Codes() const {
        QStringList codes;
        for (int r = 0; r < Model()->rowCount(); ++r)
            codes << Model()->Row(r).Code;
        codes.sort();
        return codes;
    }
    // Types text into the row's box as the user does: the box opens there, the text goes in, the box is left
    // open.
    TCardFloatIntEdit* Type(const QString& code, const QString& text) {
        // EditRow opens the box on the row; when no box opens, nothing is typed and null is
        // returned, so callers that need the box assert on it.
        form->lv1()->EditRow(RowOf(code));
        TCardFloatIntEdit* box = form->lv1()->OpenBox();
        if (box) box->setText(text);
        return box;
    }
    // Only a key press is sent, straight to the widget, whatever has the focus.
    void Key(QWidget* w, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
    // The OK button is the one that books the document.
    void Confirm() { form->btnOK()->click(); }
};

TEST_F(StorFormTest, EachDocumentHasItsTexts) {
    const std::tuple<TStorKind, const char*, const char*, const char*> cases[] = {
        {TStorKind::In, "商品进货", "商  品  进  货", "确定进货(&S)"},
        {TStorKind::Out, "商品出货", "商  品  出  货", "确定出货(&S)"},
        {TStorKind::Ok, "商品盘点", "商  品  盘  点", "确定盘点(&S)"}};
    for (const auto& [kind, caption, heading, button] : cases) {
        TFormBaseStor f(kind);
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8(caption));
        EXPECT_EQ(f.lblTitle()->text(), QString::fromUtf8(heading));
        EXPECT_EQ(f.btnOK()->text(), QString::fromUtf8(button));
        // OK is neither default nor auto-default, so Enter in a quantity box never books the
        // document.
        EXPECT_FALSE(f.btnOK()->isDefault() || f.btnOK()->autoDefault());
        EXPECT_EQ(f.btnCancel()->text(), QStringLiteral("取消(&C)"));
    }
}

TEST_F(StorFormTest, OpeningListsEveryGoodsWithTheFirstBoxOpen) {
    Open<TFormStorIn>();
    EXPECT_EQ(Codes(), QStringList({"A01", "A02", "B01", "C01"}));
    // The search field starts on the goods code.
    EXPECT_EQ(form->cbbQuery()->currentText(), QStringLiteral("商品编号"));
    for (int r = 0; r < Model()->rowCount(); ++r)
        EXPECT_EQ(Model()->Quantity(r), QStringLiteral("0"));
    // The first row's box is open from the start.
    EXPECT_EQ(form->lv1()->OpenBoxRow(), 0);
    EXPECT_EQ(Model()->headerData(TStorModel::ColQuantity, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("进货数量"));
    // The stock column shows the file's stock, 10 for A01.
    EXPECT_EQ(Model()->data(Model()->index(RowOf("A01"), TStorModel::ColStock), Qt::DisplayRole).toString(),
              QStringLiteral("10"));
}

TEST_F(StorFormTest, AGroupListsOnlyItsOwnGoodsAndTheSearchNarrows) {
    Open<TFormStorOut>();
    // B01 sits in 饮料's subgroup 果汁 and is not listed with 饮料.
    ClickGroup(QStringLiteral("饮料"));
    EXPECT_EQ(Codes(), QStringList({"A01", "A02"}));
    ClickGroup(QStringLiteral("全部商品"));
    form->cbbQuery()->setCurrentText(QStringLiteral("商品名称"));
    // The search text holds an apostrophe, taken as text: it finds O'Neil.
    form->edtQuery()->setText(QStringLiteral("O'N"));
    form->btnQuery()->click();
    EXPECT_EQ(Codes(), QStringList({"C01"}));
}

TEST_F(StorFormTest, StockInBooksEveryNonZeroRowTogether) {
    Open<TFormStorIn>();
    Type("A01", "5");
    Type("B01", "-2"); // a negative quantity lowers the stock
    // A zero row is not booked.
    Type("C01", "0");
    Confirm();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("进货成功!")));
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL from StorIn order by GUID")),
              QStringList({Guid(1) + "|5", Guid(3) + "|-2"}));
    // 10 + 5 = 15, and B01 goes from 0 to -2.
    EXPECT_EQ(Stock(1), 15);
    EXPECT_EQ(Stock(3), -2);
    EXPECT_EQ(Stock(4), 7);
    // Listed again: the new stock, every box back at 0.
    EXPECT_EQ(Model()->Row(RowOf("A01")).Stock, QStringLiteral("15"));
    for (int r = 0; r < Model()->rowCount(); ++r)
        EXPECT_EQ(Model()->Quantity(r), QStringLiteral("0"));
}

TEST_F(StorFormTest, StockOutMayGoBelowZero) {
    Open<TFormStorOut>();
    Type("A02", "5");
    Type("A01", "-1"); // a negative stock-out raises the stock
    Confirm();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("出货成功!")));
    // A02 goes 3 - 5 = -2 and A01 goes 10 - (-1) = 11.
    EXPECT_EQ(Stock(2), -2);
    EXPECT_EQ(Stock(1), 11);
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL from StorOut order by GUID")),
              QStringList({Guid(1) + "|-1", Guid(2) + "|5"}));
}

// With negative stock forbidden, a stock out leaving any goods below zero is refused whole, naming each.
TEST_F(StorFormTest, ForbiddenNegativeStockRefusesTheStockOutBeforeBooking) {
    // -1 turns the check on.
    ExecSql(QStringLiteral("update SysSet set bNoNegative=-1"));
    Open<TFormStorOut>();
    Type("A01", "4");
    Type("A02", "5");
    Type("B01", "1");
    Type("C01", "-1"); // a return is never short
    Confirm();
    // Only A02 (3 < 5) and B01 (0 < 1) are named; A01 has 10 for 4, and C01 is a return.
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("不允许负库存,以下商品库存不足,不能出货:\n"
                                                           "A02 雪碧: 现有库存 3, 出货数量 5\n"
                                                           "B01 橙汁: 现有库存 0, 出货数量 1")));
    // Nothing at all is written, not even A01's or C01's rows.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from StorOut")), QStringList("0"));
    EXPECT_EQ(Stock(1), 10);
    EXPECT_EQ(Stock(2), 3);
    EXPECT_EQ(Stock(4), 7);
    // The typed quantities stay, so they can be corrected.
    EXPECT_EQ(Model()->Quantity(RowOf("A02")), QStringLiteral("5"));
    EXPECT_EQ(Model()->Quantity(RowOf("B01")), QStringLiteral("1"));

    // Taking out exactly what is there leaves 0, which is allowed.
    messages.Clear();
    // A01 keeps its 4 and C01 its -1 from before; A02 takes out all 3 and B01 nothing.
    Type("A02", "3");
    Type("B01", "0");
    Confirm();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("出货成功!")));
    // A01 10 - 4 = 6, A02 3 - 3 = 0, C01 7 + 1 = 8.
    EXPECT_EQ(Stock(1), 6);
    EXPECT_EQ(Stock(2), 0);
    EXPECT_EQ(Stock(4), 8);
}

// The stock checked is the file's, not the one shown when the list was filled.
TEST_F(StorFormTest, ForbiddenNegativeStockReadsTheStockAtBooking) {
    for (const bool forbidden : {true, false}) {
        ExecSql(QStringLiteral("update SysSet set bNoNegative=?"), {forbidden ? -1 : 0});
        // The list is filled with 10 in stock; the file then drops to 2 before the booking.
        ExecSql(QStringLiteral("update Customer set 库存=10 where GUID=?"), {Guid(1)});
        Open<TFormStorOut>();
        ExecSql(QStringLiteral("update Customer set 库存=2 where GUID=?"), {Guid(1)});
        messages.Clear();
        Type("A01", "3");
        Confirm();
        EXPECT_EQ(messages.Texts(),
                  QStringList(forbidden ? QStringLiteral("不允许负库存,以下商品库存不足,不能出货:\n"
                                                         "A01 可乐: 现有库存 2, 出货数量 3")
                                        : QStringLiteral("出货成功!")))
            << forbidden;
        // With the check on, 3 > 2 is refused and the stock stays 2; without it, 2 - 3 = -1.
        EXPECT_EQ(Stock(1), forbidden ? 2 : -1) << forbidden;
        // The window is closed so the next pass opens a new one that reads the new setting.
        form.reset();
    }
}

TEST_F(StorFormTest, TheCheckRefusesNothingToBook) {
    Open<TFormStorIn>();
    Type("A01", "5");
    Type("A02", "-5");
    // The rows are not zero but their sum is, and the document is refused as nothing to book.
    Confirm();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("请先输入数量!")));
    // The box goes back to the first row.
    EXPECT_EQ(form->lv1()->OpenBoxRow(), 0);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from StorIn")), QStringList("0"));
    // The entries stay.
    EXPECT_EQ(Model()->Quantity(RowOf("A01")), QStringLiteral("5"));

    messages.Clear();
    form->edtQuery()->setText(QStringLiteral("没有这个"));
    // Quantities are typed, so the search asks to discard them; the queued yes lets the search go
    // on and empty the list.
    messages.QueueAnswer(true); // give up the entries
    form->btnQuery()->click();
    ASSERT_EQ(Model()->rowCount(), 0);
    messages.Clear();
    Confirm();
    // An empty list gets its own refusal.
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("没有商品信息,不能进行此操作!")));
}

// A return: quantities whose sum is below zero are a document like any other.
TEST_F(StorFormTest, ADocumentAddingUpBelowZeroIsBooked) {
    Open<TFormStorIn>();
    Type(QStringLiteral("A01"), QStringLiteral("-2"));
    Confirm();
    EXPECT_EQ(messages.Texts(), QStringList({"进货成功!"}));
    // 10 - 2 = 8.
    EXPECT_EQ(Stock(1), 8);
    EXPECT_EQ(Rows(QStringLiteral("select GUID, SL from StorIn")), QStringList({Guid(1) + "|-2"}));
}

TEST_F(StorFormTest, TheBoxBeingEditedCounts) {
    Open<TFormStorIn>();
    Type("A01", "4");
    // Still in the box, never left; and an emptied box and a lone minus are repaired, not refused.
    Type("A02", "-");
    // B01's 7 is still in the open box when OK is clicked and is booked all the same.
    TCardFloatIntEdit* box = Type("B01", "7");
    ASSERT_NE(box, nullptr);
    Confirm();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("进货成功!")));
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL from StorIn order by GUID")),
              QStringList({Guid(1) + "|4", Guid(3) + "|7"}));

    messages.Clear();
    // After booking every box is 0; an emptied box is repaired to 0, so there is again nothing to
    // book.
    Type("A01", "");
    Confirm();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("请先输入数量!")));
    EXPECT_EQ(Model()->Quantity(RowOf("A01")), QStringLiteral("0"));
}

TEST_F(StorFormTest, StocktakeWritesOnlyChangedCounts) {
    Open<TFormStorOk>();
    // A stocktake's count starts at each goods record's stock, not at 0.
    EXPECT_EQ(Model()->Quantity(RowOf("A01")), QStringLiteral("10"));
    EXPECT_EQ(Model()->Quantity(RowOf("A02")), QStringLiteral("3"));
    // Another till changes the stock meanwhile: nothing is counted, and the list shows the stock as it is.
    TDatabase otherTill;
    otherTill.Open(Location(), DatabasePassword());
    otherTill.Execute(QStringLiteral("update Customer set 库存=99 where GUID=?"), {Guid(2)});
    Type("A02", "4");
    // A01's count equals its stock and is not a change.
    Type("A01", "10");
    Confirm();
    // Only A02 is named: the file's 99 no longer matches the 3 that was listed.
    EXPECT_EQ(messages.Texts(),
              QStringList(QStringLiteral("商品“A02 雪碧”的库存已被其他收银台改变，请重新盘点")));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from StorOk")), QStringList("0"));
    EXPECT_EQ(Stock(2), 99);
    // The list is read again, and A02's count box is reset to the new stock, 99.
    EXPECT_EQ(Model()->Row(RowOf("A02")).Stock, QStringLiteral("99"));
    EXPECT_EQ(Model()->Quantity(RowOf("A02")), QStringLiteral("99"));
    otherTill.Close();

    // Counted again: the old stock is the record's.
    messages.Clear();
    Type("A02", "4");
    Confirm();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("盘点成功!")));
    // The stock before is taken from the record, 99, not the 3 listed earlier; A01, counted at its
    // stock, is not written.
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL,Oldsl from StorOk")), QStringList(Guid(2) + "|4|99"));
    EXPECT_EQ(Stock(2), 4);
    EXPECT_EQ(Stock(1), 10);
    EXPECT_EQ(Model()->Quantity(RowOf("A02")), QStringLiteral("4"));

    // Every count equal to the stock: nothing is written and the count still succeeds.
    messages.Clear();
    Confirm();
    // The third confirmation changes nothing, yet it still succeeds without writing a new row.
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("盘点成功!")));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from StorOk")), QStringList("1"));
}

// Sold-out goods are counted to 0: counts that add up to 0 are booked; only an empty list is refused.
TEST_F(StorFormTest, AStocktakeCountsSoldOutGoodsToZero) {
    ExecSql(QStringLiteral("update Customer set 库存=2 where GUID=?"), {Guid(3)});
    Open<TFormStorOk>();
    ClickGroup(QStringLiteral("果汁"));
    ASSERT_EQ(Codes(), QStringList("B01"));
    // A count of 0 differs from the stock of 2 and is booked with 2 as the stock before.
    Type("B01", "0");
    Confirm();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("盘点成功!")));
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL,Oldsl from StorOk")), QStringList(Guid(3) + "|0|2"));
    EXPECT_EQ(Stock(3), 0);

    // counted again, every count right: nothing written, still a success
    messages.Clear();
    Confirm();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("盘点成功!")));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from StorOk")), QStringList("1"));

    messages.Clear();
    // After the booking every count equals the stock, and the search goes ahead with no answer
    // queued.
    form->edtQuery()->setText(QStringLiteral("没有这个"));
    form->btnQuery()->click();
    ASSERT_EQ(Model()->rowCount(), 0);
    Confirm();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("没有商品信息,不能进行此操作!")));
}

TEST_F(StorFormTest, AFailingBatchLeavesNothing) {
    SKIP_ON_SERVER("the refusal is an SQLite trigger");
    // The trigger aborts any update of B01's goods record, so the batch fails on B01's stock.
    RunEngineSql(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Customer WHEN NEW.GUID='%1' BEGIN "
                                "SELECT RAISE(ABORT,'refused'); END")
                     .arg(Guid(3)));
    Open<TFormStorIn>();
    Type("A01", "5");
    Type("B01", "2");
    Confirm();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, TMessageKind::Error);
    // A01 comes first in the batch, yet neither its StorIn row nor its stock change stays.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from StorIn")), QStringList("0"));
    EXPECT_EQ(Stock(1), 10);
    // The typed quantities stay after the failure.
    EXPECT_EQ(Model()->Quantity(RowOf("A01")), QStringLiteral("5"));
    EXPECT_EQ(Model()->Quantity(RowOf("B01")), QStringLiteral("2"));
}

TEST_F(StorFormTest, TypedQuantitiesAreNotDiscardedUnasked) {
    Open<TFormStorIn>();
    Type("A01", "5");
    // No to the discard question: the group click is undone.
    messages.QueueAnswer(false);
    ClickGroup(QStringLiteral("果汁"));
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("输入的数量尚未保存，确定要放弃吗？")));
    EXPECT_EQ(messages.shown[0].kind, TMessageKind::Question);
    EXPECT_EQ(Codes(), QStringList({"A01", "A02", "B01", "C01"}));
    EXPECT_EQ(Model()->Quantity(RowOf("A01")), QStringLiteral("5"));
    // The tree's current item goes back to the root.
    EXPECT_EQ(form->tv1()->currentItem(), form->Tree()->RootNode);

    messages.Clear();
    messages.QueueAnswer(true);
    ClickGroup(QStringLiteral("果汁"));
    EXPECT_EQ(messages.Texts().size(), 1);
    EXPECT_EQ(Codes(), QStringList({"B01"}));

    // Without typed quantities nothing is asked.
    messages.Clear();
    ClickGroup(QStringLiteral("饮料"));
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(Codes(), QStringList({"A01", "A02"}));
}

TEST_F(StorFormTest, EnterAndDownGoToTheNextBoxAndUpToThePrevious) {
    Open<TFormStorIn>();
    TStorListView* lv = form->lv1();
    ASSERT_EQ(lv->OpenBoxRow(), 0);
    // Each pair is a key and the row whose box must be open after it: Return and Enter move down
    // as Down does, and Up moves up.
    const std::pair<int, int> moves[] = {
        {Qt::Key_Return, 1}, {Qt::Key_Down, 2}, {Qt::Key_Enter, 3}, {Qt::Key_Up, 2}, {Qt::Key_Up, 1}};
    for (const auto& [key, row] : moves) {
        TCardFloatIntEdit* box = lv->OpenBox();
        ASSERT_NE(box, nullptr);
        // Every box gets an 8 over its selected text before the key moves on.
        QKeyEvent digit(QEvent::KeyPress, Qt::Key_8, Qt::NoModifier, QStringLiteral("8"));
        box->selectAll();
        QApplication::sendEvent(box, &digit);
        Key(box, key);
        EXPECT_EQ(lv->OpenBoxRow(), row);
    }
    // What was typed on the way is in the model; Enter booked nothing.
    EXPECT_EQ(Model()->Quantity(0), QStringLiteral("8"));
    EXPECT_EQ(Model()->Quantity(3), QStringLiteral("8"));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from StorIn")), QStringList("0"));
    // Enter neither booked nor closed the window.
    EXPECT_TRUE(form->isVisible());
}

// Typed through the window as a person types: Tab leaves the list for the next control, keeping what the
// box holds, and Shift+Tab goes back before the list.
TEST_F(StorFormTest, TabLeavesTheListAndKeepsTheQuantity) {
    Open<TFormStorIn>();
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    form->lv1()->EditRow(0);
    TCardFloatIntEdit* box = form->lv1()->OpenBox();
    ASSERT_NE(box, nullptr);
    // Typed key by key, so the box's own key handling runs.
    QTest::keyClicks(box, QStringLiteral("100"));
    QTest::keyClick(box, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(Model()->Quantity(0), QStringLiteral("100"));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(form->lv1()->isAncestorOf(focus)) << focus->objectName().toStdString();
    // An editable combo box gives the focus to its line edit, so the child counts as the combo.
    EXPECT_TRUE(focus == form->cbbQuery() || form->cbbQuery()->isAncestorOf(focus))
        << focus->objectName().toStdString();

    // Back into the list: the row's box opens again; Shift+Tab then goes to the group tree.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    box = form->lv1()->OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), box);
    QTest::keyClicks(box, QStringLiteral("50"));
    // A second Shift+Tab leaves the list for the group tree, keeping the 50.
    QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), form->tv1());
    EXPECT_EQ(Model()->Quantity(0), QStringLiteral("50"));
}

// One Esc in a document does what Cancel does: closes it, asking first when quantities were typed.
TEST_F(StorFormTest, OneEscClosesTheDocumentAsCancelDoes) {
    for (const bool typed : {false, true}) {
        Open<TFormStorOut>();
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
        form->lv1()->EditRow(0);
        TCardFloatIntEdit* box = form->lv1()->OpenBox();
        ASSERT_NE(box, nullptr);
        if (typed) QTest::keyClicks(box, QStringLiteral("7"));
        messages.Clear();
        // The yes is queued in both passes but only asked for when a quantity was typed.
        messages.QueueAnswer(true);
        QTest::keyClick(box, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(form->isVisible()) << typed;
        // Esc leaves the window rejected, as Cancel does.
        EXPECT_EQ(form->result(), QDialog::Rejected);
        EXPECT_EQ(messages.Texts(),
                  typed ? QStringList(QStringLiteral("输入的数量尚未保存，确定要放弃吗？")) : QStringList())
            << typed;
        // The yes not used in the first pass must not answer a later question.
        messages.answers.clear();
    }
}

// A bar code scanned into a quantity box keeps the digits a quantity holds; leaving does not zero it.
TEST_F(StorFormTest, AScannedBarCodeIsNotSilentlyZeroed) {
    Open<TFormStorIn>();
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    form->lv1()->EditRow(0);
    TCardFloatIntEdit* box = form->lv1()->OpenBox();
    ASSERT_NE(box, nullptr);
    box->selectAll();
    // Thirteen digits go in; the box keeps the first nine, and moving on with Down keeps them as
    // the quantity.
    QTest::keyClicks(box, QStringLiteral("6901234567892"));
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(Model()->Quantity(0), QStringLiteral("690123456"));
}

// Scans through the scan box as a hand scanner types them: the code, then Enter.
class ScanTest : public StorFormTest {
protected:
    // The window is made active so the typed keys reach the scan box; Return ends the scan.
    void ScanKeys(const QString& text) {
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
        form->edtScan()->setFocus();
        QTest::keyClicks(form->edtScan(), text);
        QTest::keyClick(form->edtScan(), Qt::Key_Return);
    }
    QString Quantity(const char* code) const { return Model()->Quantity(RowOf(code)); }
    // The list's current row, which a scan moves to the scanned goods.
    int Selected() const { return form->lv1()->currentIndex().row(); }
};

TEST_F(ScanTest, KnownCodesAddUpAndAreSelectedWithTheFocusKept) {
    Open<TFormStorIn>();
    EXPECT_EQ(form->edtScan()->objectName(), QStringLiteral("edtScan"));
    // A scan adds 1, selects the row, keeps the focus in the scan box and empties it.
    ScanKeys(QStringLiteral("A02"));
    EXPECT_EQ(Quantity("A02"), QStringLiteral("1"));
    EXPECT_EQ(Selected(), RowOf("A02"));
    EXPECT_TRUE(form->edtScan()->hasFocus());
    EXPECT_TRUE(form->edtScan()->text().isEmpty());
    ScanKeys(QStringLiteral("A02"));
    // A count before the star adds that many: 1 + 1 + 12 = 14.
    ScanKeys(QStringLiteral("12*A02"));
    EXPECT_EQ(Quantity("A02"), QStringLiteral("14"));
    EXPECT_EQ(form->lblScanInfo()->text(), QStringLiteral("A02 雪碧  数量: 14"));
    // A typed quantity counts, and the scan adds to it.
    Type("A01", "5");
    ScanKeys(QStringLiteral("A01"));
    EXPECT_EQ(Quantity("A01"), QStringLiteral("6"));
    EXPECT_TRUE(messages.Texts().isEmpty());
    Confirm();
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL from StorIn order by GUID")),
              QStringList({Guid(1) + "|6", Guid(2) + "|14"}));
    // 3 + 14 = 17.
    EXPECT_EQ(Stock(2), 17);
}

TEST_F(ScanTest, AGoodsRecordOfAnotherGroupIsListedAtTheTop) {
    Open<TFormStorOut>();
    ClickGroup(QStringLiteral("果汁"));
    ASSERT_EQ(Codes(), QStringList{"B01"});
    ScanKeys(QStringLiteral("C01"));
    // C01 is in no group, so it was not listed under 果汁; the scan puts it at row 0 with its stock.
    EXPECT_EQ(Model()->Row(0).Code, QStringLiteral("C01"));
    EXPECT_EQ(Model()->Row(0).Stock, QStringLiteral("7"));
    EXPECT_EQ(Quantity("C01"), QStringLiteral("1"));
    EXPECT_EQ(Quantity("B01"), QStringLiteral("0"));
    EXPECT_EQ(Selected(), 0);
    // The second scan finds the row already listed: 1 + 2 = 3, and the list stays at two rows.
    ScanKeys(QStringLiteral("2*C01"));
    EXPECT_EQ(Model()->rowCount(), 2);
    EXPECT_EQ(Quantity("C01"), QStringLiteral("3"));
}

TEST_F(ScanTest, AnUnknownCodeBeepsWithoutABoxAndCanBecomeNewGoods) {
    Open<TFormStorIn>();
    const int rows = Model()->rowCount();
    // An unknown code, a zero count and a count that is not a number add nothing and show no
    // message box.
    for (const char* bad : {"6900000000001", "0*A01", "x*A01"}) {
        ScanKeys(QString::fromUtf8(bad));
        EXPECT_EQ(Model()->rowCount(), rows) << bad;
    }
    EXPECT_TRUE(messages.shown.empty());
    ScanKeys(QStringLiteral("6900000000001"));
    // An unknown code is named in the info line and offers the new-goods button, keeping the focus
    // for the next scan.
    EXPECT_EQ(form->lblScanInfo()->text(), QStringLiteral("条码 6900000000001 未找到"));
    EXPECT_TRUE(form->btnNewGoods()->isVisible());
    EXPECT_TRUE(form->edtScan()->hasFocus());
    // The dialog's edtName comes filled with the scanned code; edtTel is filled in and OK clicked.
    WhenModal([&] {
        QWidget* d = ActiveModal();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("edtName"))->text(),
                  QStringLiteral("6900000000001"));
        d->findChild<QLineEdit*>(QStringLiteral("edtTel"))->setText(QStringLiteral("新饮料"));
        d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    form->btnNewGoods()->click();
    // The button hides again; the new goods record is listed at the top with the scan's quantity
    // 1, and a further scan raises it to 2.
    EXPECT_FALSE(form->btnNewGoods()->isVisible());
    ASSERT_EQ(Model()->rowCount(), rows + 1);
    EXPECT_EQ(Model()->Row(0).Code, QStringLiteral("6900000000001"));
    EXPECT_EQ(Quantity("6900000000001"), QStringLiteral("1"));
    ScanKeys(QStringLiteral("6900000000001"));
    EXPECT_EQ(Quantity("6900000000001"), QStringLiteral("2"));
}

TEST_F(ScanTest, TheStocktakesFirstScanOfARowCountsFromItsNumber) {
    Open<TFormStorOk>();
    // The first scan of a row sets the count to 1, not A01's stock of 10 plus 1; the next adds to
    // it.
    ScanKeys(QStringLiteral("A01"));
    EXPECT_EQ(Quantity("A01"), QStringLiteral("1"));
    ScanKeys(QStringLiteral("A01"));
    EXPECT_EQ(Quantity("A01"), QStringLiteral("2"));
    ScanKeys(QStringLiteral("4*C01"));
    EXPECT_EQ(Quantity("C01"), QStringLiteral("4"));
    // A02's count equals its stock and is not written, so only A01 and C01 get rows.
    EXPECT_EQ(Quantity("A02"), QStringLiteral("3")); // never scanned: the listed stock
    Confirm();
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL,Oldsl from StorOk order by GUID")),
              QStringList({Guid(1) + "|2|10", Guid(4) + "|4|7"}));
}

TEST_F(ScanTest, TheBarCodeFieldChosenInTheSettingsIsScannedToo) {
    // A 条码 field is registered and added as a column of the goods table.
    ExecSql(QStringLiteral("insert into AppTitle (TitleName,TitleType,TitleValues,Titlebt,Titlewy) values "
                           "('条码',0,'',0,0)@#@alter table Customer add 条码 varchar(100)"));
    ExecSql(QStringLiteral("update Customer set 条码='6901234567892' where GUID=?"), {Guid(2)});
    // A code that is some record's 商品编号 finds that record first.
    ExecSql(QStringLiteral("update Customer set 条码='A01' where GUID=?"), {Guid(3)});
    // Without the setting the bar code is ignored and A02 stays 0; with it A02 is found. A01 is
    // found by its 商品编号 in both passes, not as B01's 条码.
    for (const bool chosen : {false, true}) {
        ExecSql(QStringLiteral("update SysSet set BarCodeField=?"),
                {chosen ? QStringLiteral("条码") : QString()});
        Open<TFormStorIn>();
        ScanKeys(QStringLiteral("6901234567892"));
        EXPECT_EQ(Quantity("A02"), QString::fromUtf8(chosen ? "1" : "0")) << chosen;
        ScanKeys(QStringLiteral("A01"));
        EXPECT_EQ(Quantity("A01"), QStringLiteral("1"));
        EXPECT_EQ(Quantity("B01"), QStringLiteral("0"));
        form.reset();
    }
    // A chosen field that was deleted since is no bar-code field.
    ExecSql(QStringLiteral("update SysSet set BarCodeField='没有'"));
    // A setting naming a column that is not there gives no bar-code field.
    EXPECT_TRUE(BarCodeField().isEmpty());
}

// A scanner aimed while a quantity box has the focus: the code is a scan, and the box keeps its quantity.
TEST_F(ScanTest, ACodeTypedIntoAQuantityBoxIsAScan) {
    // Goods 5 has a code that reads like a bar code and sits in 果汁, so it is not listed under 饮料.
    AddGoods(5, 2, QStringLiteral("6901234567892"), QStringLiteral("矿泉水"), 2);
    Open<TFormStorIn>();
    ClickGroup(QStringLiteral("饮料"));
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    TCardFloatIntEdit* box = Type("A01", "5");
    ASSERT_NE(box, nullptr);
    box->setFocus();
    // The cursor goes to the end with nothing selected, so the digits come after the 5.
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("6901234567892"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(Quantity("A01"), QStringLiteral("5"));
    ASSERT_EQ(RowOf("6901234567892"), 0); // another group's goods, listed at the top
    EXPECT_EQ(Quantity("6901234567892"), QStringLiteral("1"));
    // The scan shows no message box.
    EXPECT_TRUE(messages.shown.empty());
    // A quantity ended by Enter is still a quantity, and Enter goes on to the next row.
    form->lv1()->EditRow(RowOf("A01"));
    box = form->lv1()->OpenBox();
    ASSERT_NE(box, nullptr);
    box->selectAll();
    // Nine digits ended by Enter are taken as a quantity, and the box moves on to the next row.
    QTest::keyClicks(box, QStringLiteral("123456789"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(Quantity("A01"), QStringLiteral("123456789"));
    EXPECT_EQ(form->lv1()->OpenBoxRow(), RowOf("A01") + 1);
}

// Spaces around the text are dropped; the count stands before the star. A count of zero, a
// negative count, one that is not a number or the oversized 9999999999 gives 0; without a star the
// count is 1.
TEST(ScanText, CountAndCode) {
    const struct {
        const char* text;
        long long count;
        const char* code;
    } cases[] = {{"6901234567892", 1, "6901234567892"},
                 {" 12*690 ", 12, "690"},
                 {"0*690", 0, "690"},
                 {"-2*690", 0, "690"},
                 {"a*690", 0, "690"},
                 {"3*", 0, ""},
                 {"", 0, ""},
                 {"9999999999*1", 0, "1"}};
    for (const auto& c : cases) {
        const TScan scan = ParseScan(QString::fromUtf8(c.text));
        EXPECT_EQ(scan.Count, c.count) << c.text;
        EXPECT_EQ(scan.Code, QString::fromUtf8(c.code)) << c.text;
    }
}

TEST_F(StorFormTest, AfterADocumentTheGoodsPageShowsTheNewTotal) {
    TGoodsPage page;
    // The status bar holds the count label, 4, the stock label and the stock total, 20.
    for (const char* text : {"商品数量：", "4", "库存：", "20"})
        page.stat1()->AddPanel(QString::fromUtf8(text), 60);
    ConnectStockCommands(&page);
    // All four stock buttons are enabled once connected.
    for (QToolButton* b : {page.ToolButtonCZ(), page.btn4(), page.btn6(), page.btn8()})
        EXPECT_TRUE(b->isEnabled());
    // Inside the modal document, 100 is typed on the first row and booked, and the window is then
    // closed.
    WhenModal([this] {
        auto* f = qobject_cast<TFormBaseStor*>(ActiveModal());
        ASSERT_NE(f, nullptr);
        f->lv1()->EditRow(0);
        f->lv1()->OpenBox()->setText(QStringLiteral("100"));
        f->btnOK()->click();
        f->reject();
    });
    page.ToolButtonCZ()->click();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("进货成功!")));
    // The stock total panel goes from 20 to 120 after the booked 100.
    EXPECT_EQ(page.stat1()->PanelText(3), QStringLiteral("120"));
}

} // namespace
