// The documents in the windows: number, person and remark on the stock documents; the history window's
// document page with its lines and voiding.
#include "common/Seams.h"
#include "controls/CardDBGrid.h"
#include "controls/CardFloatIntEdit.h"
#include "data/MD.h"
#include "stock/BaseStor.h"
#include "stock/BillPage.h"
#include "stock/QStor.h"
#include "stock/StockTestData.h"
#include "stock/StorBillBand.h"
#include "stock/StorIn.h"
#include "stock/StorList.h"
#include "stock/StorOk.h"
#include "stock/StorOut.h"
#include "stock/UntBill.h"
#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

using namespace stock_test;

namespace {

// The day the clock is pinned to; every expected number in this file carries it as 20261213, and
// the bill page's period of today is built around it.
const QDate kDay(2026, 12, 13);

// Fixture holding at most one stock document window (doc) and one history window (history) on the
// data file, with goods 1 "A01" in group 1 at stock 10 and goods 2 "B01" in no group at stock 3.
class BillFormTest : public TDataFileTest {
protected:
    // USER is set so the person box starts with the login name "shopkeeper", and the clock is
    // pinned to 10:00 so document numbers and the listed period are predictable.
    void SetUp() override {
        TDataFileTest::SetUp();
        qputenv("USER", "shopkeeper");
        SetNow(QDateTime(kDay, QTime(10, 0)));
        AddGroup(1, 0, QStringLiteral("饮料"));
        AddGoods(1, 1, QStringLiteral("A01"), QStringLiteral("可乐"), 10);
        AddGoods(2, 0, QStringLiteral("B01"), QStringLiteral("饼干"), 3);
    }
    // Both windows are destroyed before the base class closes the data file, and the clock is
    // released with a null time so later tests read the real one.
    void TearDown() override {
        doc.reset();
        history.reset();
        SetNow(QDateTime());
        TDataFileTest::TearDown();
    }
    // Assigning a new window destroys the previous one, so a loop can open several kinds in turn;
    // processEvents lets the shown window finish its pending work before labels are read.
    template <class T> void OpenDocument() {
        doc = std::make_unique<T>();
        doc->show();
        QApplication::processEvents();
    }
    // Puts the row into edit mode and types into the quantity box; if no box opens nothing is
    // typed and nothing fails here, so a wrong row only shows later as a missing booking.
    void Type(int row, const QString& text) {
        doc->lv1()->EditRow(row);
        if (TCardFloatIntEdit* box = doc->lv1()->OpenBox()) box->setText(text);
    }
    // Linear search of the document's model by goods code; gives -1 when the code is not listed.
    int RowOf(const QString& code) const {
        for (int r = 0; r < doc->Model()->rowCount(); ++r)
            if (doc->Model()->Row(r).Code == code) return r;
        return -1;
    }
    // Opens a fresh history window and switches its tab widget to the bill page, whose grid the
    // helpers below read.
    void OpenBillPage() {
        history = std::make_unique<TFormQStor>();
        history->show();
        QApplication::processEvents();
        history->pgc1()->setCurrentIndex(TQStorPage::kBillPage);
    }
    TQStorPage* BillPage() const { return history->PageAt(TQStorPage::kBillPage); }
    // "number|kind|lines|total|person|state" of each listed document.
    QStringList Listed() const {
        // Picks columns 0, 1, 3, 4, 5 and 7 of the grid, skipping the time (2) and remark (6) so
        // the strings do not depend on the stamp; a grid with no data set gives an empty list.
        QStringList out;
        TResultSet* rs = BillPage()->DBGrid1()->DataSet();
        for (int r = 0; rs && r < rs->RecordCount(); ++r)
            out << QStringList({rs->Text(r, 0), rs->Text(r, 1), rs->Text(r, 3), rs->Text(r, 4),
                                rs->Text(r, 5), rs->Text(r, 7)})
                       .join(QLatin1Char('|'));
        return out;
    }
    // Makes the row whose number matches current (a later duplicate would win), then asserts the
    // bill actions see it as the selected document, so a failed selection stops the test here.
    void SelectBill(const QString& no) {
        TCardDBGrid* grid = BillPage()->DBGrid1();
        TResultSet* rs = grid->DataSet();
        for (int r = 0; r < rs->RecordCount(); ++r)
            if (rs->Text(r, 0) == no) grid->setCurrentIndex(grid->model()->index(r, 1));
        ASSERT_EQ(BillPage()->BillActions()->SelectedBillNo(), no);
    }
    // Books q1 of goods 1 as one inbound document by who with no remark; the row's stock text is
    // read at the call, and the returned value is the number given.
    static QString BookIn(int q1, const QString& who = QStringLiteral("小王")) {
        const TStorRow row{Guid(1), QStringLiteral("A01"), QString(), QString::number(Stock(1)), {}};
        return BookStorBill(TStorKind::In, {row}, {QString::number(q1)}, who, QString());
    }
    std::unique_ptr<TFormBaseStor> doc;
    std::unique_ptr<TFormQStor> history;
};

// The first document of each kind on the day is -001, with prefix RK for in, CK for out and PD for
// stocktake; the remark box starts empty and the person box accepts typed names.
TEST_F(BillFormTest, EachDocumentShowsItsNextNumberAndTheLoginName) {
    const struct {
        int kind;
        const char* number;
    } cases[] = {{0, "RK20261213-001"}, {1, "CK20261213-001"}, {2, "PD20261213-001"}};
    for (const auto& c : cases) {
        if (c.kind == 0) OpenDocument<TFormStorIn>();
        if (c.kind == 1) OpenDocument<TFormStorOut>();
        if (c.kind == 2) OpenDocument<TFormStorOk>();
        EXPECT_EQ(doc->BillBand()->lblBillNo()->text(), QLatin1String(c.number));
        EXPECT_EQ(doc->cbbOperator()->currentText(), QStringLiteral("shopkeeper"));
        EXPECT_TRUE(doc->cbbOperator()->isEditable());
        EXPECT_TRUE(doc->edtBillNote()->text().isEmpty());
        EXPECT_EQ(doc->edtBillNote()->objectName(), QStringLiteral("edtBillNote"));
    }
}

// One earlier booking takes -001, so the window shows -002; two typed lines give two StorIn rows,
// after which the band moves to -003 and names -002 as the last document.
TEST_F(BillFormTest, ABookingKeepsThePersonAndRemarkAndShowsTheNextNumber) {
    BookIn(1, QStringLiteral("阿明")); // someone booked before: the name is offered
    OpenDocument<TFormStorIn>();
    EXPECT_EQ(doc->BillBand()->lblBillNo()->text(), QStringLiteral("RK20261213-002"));
    EXPECT_GE(doc->cbbOperator()->findText(QStringLiteral("阿明")), 0);
    doc->cbbOperator()->setEditText(QStringLiteral("小李"));
    doc->edtBillNote()->setText(QStringLiteral("退货换新"));
    Type(RowOf(QStringLiteral("A01")), QStringLiteral("5"));
    Type(RowOf(QStringLiteral("B01")), QStringLiteral("2"));
    doc->btnOK()->click();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("进货成功!")));
    EXPECT_EQ(Rows(QStringLiteral("select BillNo,Operator,ReMark from Bills where BillNo='RK20261213-002'")),
              QStringList(QStringLiteral("RK20261213-002|小李|退货换新")));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from StorIn where BillNo='RK20261213-002'")),
              QStringList(QStringLiteral("2")));
    EXPECT_EQ(doc->BillBand()->lblBillNo()->text(), QStringLiteral("RK20261213-003"));
    EXPECT_EQ(doc->BillBand()->lblLastBill()->text(), QStringLiteral("上一单: RK20261213-002"));
    // The remark belongs to one document; the person stays for the next.
    EXPECT_TRUE(doc->edtBillNote()->text().isEmpty());
    EXPECT_EQ(doc->cbbOperator()->currentText(), QStringLiteral("小李"));
}

// The number shown was taken by another till meanwhile: the booking takes the next and shows it.
TEST_F(BillFormTest, ANumberTakenMeanwhileGivesTheNext) {
    OpenDocument<TFormStorOut>();
    EXPECT_EQ(doc->BillBand()->lblBillNo()->text(), QStringLiteral("CK20261213-001"));
    // Another till is simulated by writing -001 straight into Bills after the window has shown it,
    // so the booking must detect the clash.
    ExecSql(
        QStringLiteral("insert into Bills (BillNo,Kind,Operator) values ('CK20261213-001','out','二号机')"));
    Type(RowOf(QStringLiteral("A01")), QStringLiteral("1"));
    doc->btnOK()->click();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("出货成功!")));
    EXPECT_EQ(doc->BillBand()->lblLastBill()->text(), QStringLiteral("上一单: CK20261213-002"));
    EXPECT_EQ(Rows(QStringLiteral("select BillNo from StorOut")),
              QStringList(QStringLiteral("CK20261213-002")));
}

// Only today's inbound of 4 is listed: yesterday's booking falls outside the page's period, giving
// one line, total 4, person 小王 and state 正常.
TEST_F(BillFormTest, TheDocumentPageListsDocumentsAndOpensTheirLines) {
    const QString in = BookIn(4);
    SetNow(QDateTime(kDay.addDays(-1), QTime(10, 0)));
    BookIn(1); // yesterday: outside today's period
    SetNow(QDateTime(kDay, QTime(10, 0)));
    OpenBillPage();
    EXPECT_EQ(history->pgc1()->tabText(TQStorPage::kBillPage), QStringLiteral("单据"));
    EXPECT_EQ(BillPage()->DBGrid1()->DataSet()->FieldNames(),
              QStringList({"单据号", "类型", "时间", "行数", "总数量", "经手人", "备注", "状态"}));
    EXPECT_EQ(Listed(), QStringList(in + QStringLiteral("|进货|1|4|小王|正常")));
    SelectBill(in);
    bool seen = false;
    // The callback runs once the lines dialog is modal; reject closes it so the double-click
    // returns, and seen proves the dialog really opened.
    WhenModal([&] {
        auto* lines = qobject_cast<TFormBillLines*>(ActiveModal());
        ASSERT_NE(lines, nullptr);
        seen = true;
        EXPECT_TRUE(lines->windowTitle().contains(in));
        EXPECT_TRUE(lines->lblHead()->text().contains(QStringLiteral("经手人: 小王")));
        TResultSet* rs = lines->DBGrid1()->DataSet();
        ASSERT_EQ(rs->RecordCount(), 1);
        EXPECT_EQ(rs->FieldNames(), QStringList({"商品编号", "商品名称", "进货数量", "单价"}));
        EXPECT_EQ(rs->Text(0, 0) + rs->Text(0, 1) + rs->Text(0, 2), QStringLiteral("A01可乐4"));
        lines->reject();
    });
    TCardDBGrid* grid = BillPage()->DBGrid1();
    emit grid->doubleClicked(grid->currentIndex());
    EXPECT_TRUE(seen);
}

// Booking 4 in raises goods 1 from 10 to 14; refusing the question must leave stock, state and
// grid marks as they were.
TEST_F(BillFormTest, VoidingFromThePageAsksThenMarksBothAndRefusesASecondTime) {
    const QString in = BookIn(4);
    OpenBillPage();
    SelectBill(in);
    // No: nothing happens.
    messages.QueueAnswer(false);
    BillPage()->BillActions()->btnVoidBill()->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(in));
    EXPECT_EQ(Stock(1), 14);
    EXPECT_EQ(Listed(), QStringList(in + QStringLiteral("|进货|1|4|小王|正常")));
    EXPECT_FALSE(BillPage()->DBGrid1()->RowMarked(0));

    messages.Clear();
    messages.QueueAnswer(true);
    // Accepting creates void -002 with -4 under the login name and brings stock back to 10; the
    // original turns 已作废 and the void is listed as 作废单.
    BillPage()->BillActions()->btnVoidBill()->click();
    EXPECT_EQ(Stock(1), 10);
    const QString voidNo = QStringLiteral("RK20261213-002");
    EXPECT_EQ(Listed(), QStringList({in + QStringLiteral("|进货|1|4|小王|已作废"),
                                     voidNo + QStringLiteral("|进货|1|-4|shopkeeper|作废单")}));
    EXPECT_EQ(messages.Texts().last(), QStringLiteral("单据 %1 已作废，作废单号 %2。").arg(in, voidNo));
    // Both stand out in the grid.
    EXPECT_TRUE(BillPage()->DBGrid1()->RowMarked(0));
    EXPECT_TRUE(BillPage()->DBGrid1()->RowMarked(1));
    // The voided one stays current; a second void is refused without a question.
    EXPECT_EQ(BillPage()->BillActions()->SelectedBillNo(), in);
    // For both the voided document and the void, one error message and no question are shown, so
    // stock stays 10 and Bills keeps its two rows.
    for (const QString& no : {in, voidNo}) {
        messages.Clear();
        SelectBill(no);
        BillPage()->BillActions()->btnVoidBill()->click();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].kind, TMessageKind::Error);
    }
    EXPECT_EQ(Stock(1), 10);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Bills")), QStringList(QStringLiteral("2")));
}

} // namespace
