// Prices and amounts: the goods dialogs' prices, the 单价 of the stock documents and the price question, the
// amounts and totals of the history pages, the stock value on the goods page.
#include "common/Seams.h"
#include "common/StatusPanels.h"
#include "controls/CardDBGrid.h"
#include "controls/CardFloatIntEdit.h"
#include "data/MD.h"
#include "goods/AddCustomer.h"
#include "goods/GoodsBrowser.h"
#include "goods/GoodsPage.h"
#include "goods/ModCustomer.h"
#include "goods/UntCustomer.h"
#include "stock/BaseStor.h"
#include "stock/QStor.h"
#include "stock/StockTestData.h"
#include "stock/StorFormFixture.h"
#include "stock/StorIn.h"
#include "stock/StorList.h"
#include "stock/StorOk.h"
#include "stock/StorOut.h"
#include "support/GuiTestSupport.h"
#include "support/SheetReader.h"
#include "tree/UntTree.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

using namespace stock_test;

namespace {

// A null pointer writes SQL NULL and any other text is parsed as a Latin-1 decimal. For example,
// SetPrices(2, "0.1", nullptr) gives A02 a cost of 0.1 and no sale price.
void SetPrices(int i, const char* cost, const char* sale) {
    const auto value = [](const char* p) {
        return p ? QVariant(QString::fromLatin1(p).toDouble()) : QVariant();
    };
    ExecSql(QStringLiteral("update Customer set 进价=?,售价=? where GUID=?"),
            {value(cost), value(sale), Guid(i)});
}

// Three ungrouped goods: A01 with stock 10, cost 2.5 and sale price 3.8; A02 with stock 3, cost
// 0.1 and no sale price; B01 with no stock and no prices.
class PricesTest : public TStorFormTest {
protected:
    void SetUp() override {
        TStorFormTest::SetUp();
        AddGoods(1, 0, QStringLiteral("A01"), QStringLiteral("可乐"), 10);
        AddGoods(2, 0, QStringLiteral("A02"), QStringLiteral("雪碧"), 3);
        AddGoods(3, 0, QStringLiteral("B01"), QStringLiteral("橙汁"), 0);
        SetPrices(1, "2.5", "3.8");
        SetPrices(2, "0.1", nullptr);
    }
    // Linear search of the form's rows by code; returns −1 when no row has that code.
    int RowOf(const char* code) const {
        for (int r = 0; r < Model()->rowCount(); ++r)
            if (Model()->Row(r).Code == QLatin1String(code)) return r;
        return -1;
    }
    QString PriceOf(const char* code) const { return Model()->Price(RowOf(code)); }
    // Types into a cell's box as the user does; the box stays open.
    void Type(const char* code, int column, const char* text) {
        // A failing ASSERT here only returns from Type, and the calling test carries on.
        form->lv1()->EditCell(RowOf(code), column);
        TCardFloatIntEdit* box = form->lv1()->OpenBox();
        ASSERT_NE(box, nullptr);
        box->setText(QString::fromUtf8(text));
    }
};

TEST_F(PricesTest, EachDocumentStartsAtItsPrice) {
    // Stock-in and stocktake rows start at the cost, stock-out rows at the sale price. A02 has no
    // sale price, so it starts empty only in stock out.
    const std::tuple<TStorKind, const char*, const char*> cases[] = {
        {TStorKind::In, "2.5", "0.1"}, {TStorKind::Out, "3.8", ""}, {TStorKind::Ok, "2.5", "0.1"}};
    for (const auto& [kind, a01, a02] : cases) {
        // Each pass replaces the form with a new one of that kind, which loads the rows afresh.
        form = std::make_unique<TFormBaseStor>(kind);
        form->show();
        QApplication::processEvents();
        EXPECT_EQ(Model()->headerData(TStorModel::ColPrice, Qt::Horizontal, Qt::DisplayRole).toString(),
                  QStringLiteral("单价"));
        EXPECT_EQ(PriceOf("A01"), QLatin1String(a01));
        EXPECT_EQ(PriceOf("A02"), QLatin1String(a02));
        EXPECT_EQ(PriceOf("B01"), QString()); // no price: none to start with
    }
}

TEST_F(PricesTest, StockInBooksItsPricesAndAsksOnceAboutNewOnes) {
    const std::tuple<bool, const char*, const char*> cases[] = {{true, "2.75", "0.1"}, {false, "2.5", ""}};
    for (const auto& [yes, a01Cost, b01Cost] : cases) {
        // Each pass starts from the same data: no StorIn rows, A01 back at cost 2.5, and B01
        // without prices, undoing what the yes pass wrote.
        ExecSql(QStringLiteral("delete from StorIn"));
        SetPrices(1, "2.5", "3.8");
        SetPrices(3, nullptr, nullptr);
        messages.Clear();
        Open<TFormStorIn>();
        Type("A01", TStorModel::ColQuantity, "4");
        Type("A01", TStorModel::ColPrice, "2.75");
        // A02 books −2 at its start price of 0.1.
        Type("A02", TStorModel::ColQuantity, "-2"); // at its own price: no question for it
        Type("B01", TStorModel::ColQuantity, "3");
        Type("B01", TStorModel::ColPrice, "0.1");
        // One answer is enough because a single question covers both A01's new price 2.75 and
        // B01's first price 0.1.
        messages.QueueAnswer(yes);
        form->btnOK()->click();
        EXPECT_EQ(messages.Texts(), QStringList({"是否用本次进价更新商品进价？", "进货成功!"})) << yes;
        // Every booked row carries its price, typed or started with, whatever the answer.
        EXPECT_EQ(Rows(QStringLiteral("select GUID,SL,单价 from StorIn order by GUID")),
                  QStringList({Guid(1) + "|4|2.75", Guid(2) + "|-2|0.1", Guid(3) + "|3|0.1"}));
        // coalesce over cstr shows a NULL cost as an empty string. After yes the costs become 2.75
        // and 0.1; after no they stay 2.5 and empty.
        const auto cost = [this](int i) {
            return Rows(
                QStringLiteral("select coalesce(cstr(进价),'') from Customer where GUID='%1'").arg(Guid(i)));
        };
        EXPECT_EQ(cost(1), QStringList(QLatin1String(a01Cost)));
        EXPECT_EQ(cost(3), QStringList(QLatin1String(b01Cost)));
        // Listed again at the prices now on record.
        EXPECT_EQ(PriceOf("A01"), QLatin1String(a01Cost));
    }
}

TEST_F(PricesTest, StockAtTheRecordsPricesAsksNothingAndStockOutNever) {
    Open<TFormStorIn>();
    // A01 is booked at its start price of 2.5, so no question follows.
    Type("A01", TStorModel::ColQuantity, "1");
    form->btnOK()->click();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("进货成功!")));
    messages.Clear();
    Open<TFormStorOut>();
    Type("A01", TStorModel::ColQuantity, "2");
    // Stock out at 4 against a sale price of 3.8 asks nothing, books 4, and leaves 3.8 on record.
    Type("A01", TStorModel::ColPrice, "4");
    form->btnOK()->click();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("出货成功!")));
    EXPECT_EQ(Rows(QStringLiteral("select SL,单价 from StorOut")), QStringList(QStringLiteral("2|4")));
    EXPECT_EQ(Rows(QStringLiteral("select 售价 from Customer where GUID='%1'").arg(Guid(1))),
              QStringList(QStringLiteral("3.8")));
}

TEST_F(PricesTest, ThePriceBoxFollowsTheQuantityKeys) {
    Open<TFormStorIn>();
    TStorListView* lv = form->lv1();
    // On opening, the edit box sits on the first row.
    ASSERT_EQ(lv->OpenBoxRow(), 0);
    // Sends a key press only, synchronously, to the given widget.
    const auto key = [](QWidget* w, int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    };
    // Right at the end of the quantity goes to the price, Enter down the prices, Left at the start back.
    key(lv->OpenBox(), Qt::Key_Right);
    // Right with the cursor at the end of the empty quantity moves to row 0's price.
    ASSERT_EQ(lv->currentIndex().column(), int(TStorModel::ColPrice));
    lv->OpenBox()->setText(QStringLiteral("1.5"));
    // Return commits 1.5 to row 0 and opens the price of row 1.
    key(lv->OpenBox(), Qt::Key_Return);
    EXPECT_EQ(lv->OpenBoxRow(), 1);
    EXPECT_EQ(lv->currentIndex().column(), int(TStorModel::ColPrice));
    EXPECT_EQ(Model()->Price(0), QStringLiteral("1.5"));
    lv->OpenBox()->setText(QString()); // an emptied price stays empty: no price
    lv->OpenBox()->setCursorPosition(0);
    // With the box emptied and the cursor at the start, Left goes back to row 1's quantity and
    // leaves its price empty.
    key(lv->OpenBox(), Qt::Key_Left);
    EXPECT_EQ(lv->currentIndex().column(), int(TStorModel::ColQuantity));
    EXPECT_EQ(Model()->Price(1), QString());
    EXPECT_FALSE(Model()->Changed()); // prices alone are nothing to lose
}

TEST_F(PricesTest, HistoryAmountsAndTotalsAreExactWithNegativesAndNoPrices) {
    const QDateTime noon(QDate(2024, 5, 6), QTime(12, 0));
    // The clock is fixed at the rows' CreateDate; it is reset at the end with an empty QDateTime.
    SetNow(noon);
    // Quantities 3 − 1 + 7 + 2 = 11; priced amounts 0.3 − 0.1 + 2.3 = 2.5.
    ExecSql(QStringLiteral("insert into StorIn (GUID,SL,单价,CreateDate) values (?,3,0.1,?),(?,-1,0.1,?),"
                           "(?,7,null,?),(?,2,1.15,?)"),
            {Guid(1), noon, Guid(2), noon, Guid(3), noon, Guid(1), noon});
    // SL is the counted stock and Oldsl the earlier one, giving differences of 8 − 10, 5 − 3 and 4
    // − 0. They sum to 4, and their amounts sum to −5 + 0.2 = −4.8.
    ExecSql(QStringLiteral("insert into StorOk (GUID,SL,Oldsl,单价,CreateDate) values (?,8,10,2.5,?),"
                           "(?,5,3,0.1,?),(?,4,0,null,?)"),
            {Guid(1), noon, Guid(2), noon, Guid(3), noon});
    TFormQStor q;
    q.show();
    QApplication::processEvents();
    const auto panels = [&](int page) {
        QStringList out;
        for (int i = 0; i < q.PageAt(page)->stat1()->PanelCount(); ++i)
            out << q.PageAt(page)->stat1()->PanelText(i);
        return out;
    };
    // 3 × 0.1 − 1 × 0.1 + 2 × 1.15, the row without a price counting nothing.
    EXPECT_EQ(panels(0), QStringList({"记录数", "4", "进货数量", "11", "金额", "2.5"}));
    TResultSet* rows = q.PageAt(0)->DBGrid1()->DataSet();
    QStringList amounts;
    // Fields 3 and 4 are price and amount; once sorted, the unpriced row shows as "=".
    for (int r = 0; r < rows->RecordCount(); ++r)
        amounts << rows->Text(r, 3) + QLatin1Char('=') + rows->Text(r, 4);
    amounts.sort();
    EXPECT_EQ(amounts, QStringList({"0.1=-0.1", "0.1=0.3", "1.15=2.3", "="}));
    // Page 2 is the stocktake history.
    q.pgc1()->setCurrentIndex(2);
    // Differences −2, +2, +4; their amounts −5, +0.2 and none.
    EXPECT_EQ(panels(2), QStringList({"记录数", "3", "差异数量", "4", "差异金额", "-4.8"}));

    // The export writes the amounts as numbers, a missing one as an empty cell.
    const QString file = Dir() + QStringLiteral("in.xlsx");
    dialogs.QueueFileName(file);
    q.pgc1()->setCurrentIndex(0);
    q.PageAt(0)->btnExcel()->click();
    const TSheet sheet = ReadSheet(file);
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    int numbers = 0;
    for (const auto& [ref, cell] : sheet.cells)
        if ((ref.startsWith(QLatin1Char('D')) || ref.startsWith(QLatin1Char('E'))) &&
            ref != QLatin1String("D1") && ref != QLatin1String("E1")) {
            EXPECT_TRUE(cell.IsNumber()) << ref.toStdString() << " " << cell.type.toStdString();
            ++numbers;
        }
    // Below the header, columns D and E hold three prices and three amounts. A count of 6 over
    // four rows shows the unpriced row wrote no cell there at all.
    EXPECT_EQ(numbers, 6);
    SetNow(QDateTime());
}

class StockValueTest : public PricesTest {
protected:
    // Builds the goods page with its group tree, loads the groups and queries the goods. It must
    // run before Value is read.
    void OpenPage() {
        page = std::make_unique<TGoodsPage>();
        tree = std::make_unique<TCardTree>(page->tv1(), QStringLiteral("全部商品"),
                                           QStringLiteral("Customertype"));
        tree->LoadGroups();
        browser = new TGoodsBrowser(page.get(), tree.get());
        browser->QueryGoods();
    }
    QString Value() const {
        const TStatusPanels* bar = page->stat1();
        for (int i = 0; i + 1 < bar->PanelCount(); ++i)
            if (bar->PanelText(i) == QStringLiteral("库存金额：")) return bar->PanelText(i + 1);
        return QStringLiteral("<none>");
    }
    std::unique_ptr<TGoodsPage> page;
    std::unique_ptr<TCardTree> tree;
    TGoodsBrowser* browser = nullptr;
};

TEST_F(StockValueTest, TheGoodsPageShowsTheValueOfTheStockExactly) {
    // 10 × 2.5 + 3 × 0.1 + a record without a price, and one below zero.
    AddGoods(4, 0, QStringLiteral("C01"), QStringLiteral("饼干"), -3);
    SetPrices(4, "0.7", nullptr);
    OpenPage();
    // The value is 25 + 0.3 + 0 − 3 × 0.7 = 23.2.
    EXPECT_EQ(Value(), QStringLiteral("23.2"));
    // 232000 units equal 23.2, which means ten thousand units per unit of money, matching
    // TCurrency's four decimals.
    EXPECT_EQ(StockValue(), TCurrency::FromUnits(232000));
    const TResultSet* rows = browser->DBGrid1()->DataSet();
    EXPECT_EQ(rows->FieldNames().mid(4, 3), QStringList({"库存", "进价", "售价"}));
    // Many small prices add up without binary fractions: ten records of 1000 at 0.1 are 1000.
    for (int i = 10; i < 20; ++i) {
        AddGoods(i, 0, QStringLiteral("X%1").arg(i), QStringLiteral("x"), 1000);
        SetPrices(i, "0.1", nullptr);
    }
    // Querying again picks up the ten new goods: 23.2 + 1000 = 1023.2.
    browser->QueryGoods();
    EXPECT_EQ(Value(), QStringLiteral("1023.2"));
}

TEST_F(PricesTest, TheGoodsDialogsEnterAndShowBothPrices) {
    {
        TFormAddCustomer add;
        add.edtName()->setText(QStringLiteral("N01"));
        // The cost keeps all four decimals, and the emptied sale price is stored as NULL.
        add.edtCostPrice()->setText(QStringLiteral("12.3456"));
        add.edtSalePrice()->setText(QString());
        add.btnOKClick();
        EXPECT_EQ(Rows(QStringLiteral("select 进价,coalesce(cstr(售价),'none') from Customer where GUID='%1'")
                           .arg(add.GoodsGuid)),
                  QStringList(QStringLiteral("12.3456|none")));
    }
    // The modify dialog shows the stored prices and refuses what is no price, with the focus there.
    WhenModal([&] {
        auto* d = qobject_cast<TFormModCustomer*>(ActiveModal());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->edtCostPrice()->text(), QStringLiteral("2.5"));
        EXPECT_EQ(d->edtSalePrice()->text(), QStringLiteral("3.8"));
        // The negative sale price is refused with a message and the dialog stays open; the second
        // click, with valid prices, closes it.
        d->edtSalePrice()->setText(QStringLiteral("-1"));
        d->btnOK()->click();
        EXPECT_TRUE(d->isVisible());
        d->edtCostPrice()->setText(QStringLiteral("2.6"));
        d->edtSalePrice()->setText(QStringLiteral("4"));
        d->btnOK()->click();
    });
    // The dialog ends accepted, and the values stored are those of the second try.
    EXPECT_EQ(ShowModifyGoods(Guid(1)), QDialog::Accepted);
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("售价必须是不小于0的数字!")));
    EXPECT_EQ(Rows(QStringLiteral("select 进价,售价 from Customer where GUID='%1'").arg(Guid(1))),
              QStringList(QStringLiteral("2.6|4")));
}

} // namespace
