// A stock document over a list longer than the rows it holds: opening reads a screenful, typed rows far
// apart are booked alone with the values they showed, scanning finds rows never shown, the count sheet
// has every row.
#include "data/MD.h"
#include "stock/BaseStor.h"
#include "stock/StockTestData.h"
#include "stock/StorFormFixture.h"
#include "stock/StorIn.h"
#include "stock/StorList.h"
#include "stock/StorOk.h"
#include "stock/StorOut.h"
#include "support/GuiTestSupport.h"
#include "tree/UntTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

using namespace stock_test;

namespace {

constexpr int kGoods = 1000; // in group 饮料; one more, S0001, in 零食

QString Code(int i) {
    return QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0'));
}

class LongListTest : public TStorFormTest {
protected:
    void SetUp() override {
        TStorFormTest::SetUp();
        AddGroup(1, 0, QStringLiteral("饮料"));
        AddGroup(2, 0, QStringLiteral("零食"));
        TDatabase& db = *gDbAccess->Connection;
        db.BeginTrans();
        int i = 0;
        db.BulkInsert(QStringLiteral("Customer"),
                      {QStringLiteral("GUID"), QStringLiteral("TypeID"), QStringLiteral("商品编号"),
                       QStringLiteral("商品名称"), QStringLiteral("库存"), QStringLiteral("备注")},
                      [&](QVariantList& row) {
                          if (i == kGoods) return false;
                          ++i;
                          row = {Guid(i),     1,        Code(i), QStringLiteral("商品%1").arg(i),
                                 10 + i % 50, QString()};
                          return true;
                      });
        db.CommitTrans();
        AddGoods(kGoods + 1, 2, QStringLiteral("S0001"), QStringLiteral("薯片"), 5);
    }
    // Types into a row's box as the user does and leaves the box (the view commits it).
    void Type(int row, const QString& text) {
        form->lv1()->EditRow(row);
        QApplication::processEvents();
        TCardFloatIntEdit* box = form->lv1()->OpenBox();
        ASSERT_NE(box, nullptr) << row;
        box->setText(text);
        form->lv1()->CommitOpenBox();
    }
    void ScanKeys(const QString& text) {
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
        form->edtScan()->setFocus();
        QTest::keyClicks(form->edtScan(), text);
        QTest::keyClick(form->edtScan(), Qt::Key_Return);
    }
    QString StockOf(const QString& guid) {
        return Rows(QStringLiteral("select 库存 from Customer where GUID='%1'").arg(guid)).value(0);
    }
};

std::unique_ptr<TFormBaseStor> MakeForm(TStorKind kind) {
    switch (kind) {
    case TStorKind::In:
        return std::make_unique<TFormStorIn>();
    case TStorKind::Out:
        return std::make_unique<TFormStorOut>();
    case TStorKind::Ok:
        break;
    }
    return std::make_unique<TFormStorOk>();
}

TEST_F(LongListTest, OpeningReadsAScreenfulAndTheEndOnlyWhenShown) {
    for (const TStorKind kind : {TStorKind::In, TStorKind::Out, TStorKind::Ok}) {
        SCOPED_TRACE(MovementTable(kind).toStdString());
        form = MakeForm(kind);
        form->show();
        QApplication::processEvents();
        ASSERT_EQ(Model()->rowCount(), kGoods + 1);
        EXPECT_GT(Model()->RowsRead(), 0);
        EXPECT_LE(Model()->RowsRead(), 300);
        // The last rows are read when they are shown, not the ones between.
        form->lv1()->EditRow(kGoods);
        QApplication::processEvents();
        EXPECT_LE(Model()->RowsRead(), 450);
        const TStorRow last = Model()->Row(kGoods);
        EXPECT_FALSE(last.Code.isEmpty());
        EXPECT_EQ(Model()->data(Model()->index(kGoods, TStorModel::ColCode), Qt::DisplayRole).toString(),
                  last.Code);
        EXPECT_EQ(Model()->Quantity(kGoods), kind == TStorKind::Ok ? last.Stock : QStringLiteral("0"));
        form.reset();
    }
}

// Rows typed far apart in the list are what the document books, each against the stock it showed.
TEST_F(LongListTest, TypedRowsFarApartAreBookedAlone) {
    const struct {
        TStorKind kind;
        const char* success;
    } cases[] = {{TStorKind::In, "进货成功!"}, {TStorKind::Out, "出货成功!"}, {TStorKind::Ok, "盘点成功!"}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(MovementTable(c.kind).toStdString());
        ++round;
        form = MakeForm(c.kind);
        form->show();
        QApplication::processEvents();
        const int rows[] = {1, 517, 998};
        QStringList expected;
        std::vector<std::pair<QString, int>> stocks; // GUID, stock after booking
        for (const int row : rows) {
            const TStorRow values = Model()->Row(row);
            const int n = row % 7 + 2 + (c.kind == TStorKind::Ok ? 100 : 0);
            Type(row, QString::number(n));
            const int listed = values.Stock.toInt();
            expected << values.Guid + QLatin1Char('|') + QString::number(n) +
                            (c.kind == TStorKind::Ok ? QLatin1Char('|') + values.Stock : QString());
            stocks.emplace_back(values.Guid, c.kind == TStorKind::In    ? listed + n
                                             : c.kind == TStorKind::Out ? listed - n
                                                                        : n);
        }
        expected.sort();
        // The booking is handed the typed rows alone, in list order, with the values they showed.
        const TStorEdits edits = Model()->Edited();
        ASSERT_EQ(edits.Rows.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(edits.Rows[i].Guid, Model()->Row(rows[i]).Guid);
        messages.Clear();
        form->btnOK()->click();
        EXPECT_EQ(messages.Texts(), QStringList(QString::fromUtf8(c.success)));
        const QString columns =
            c.kind == TStorKind::Ok ? QStringLiteral("GUID,SL,Oldsl") : QStringLiteral("GUID,SL");
        EXPECT_EQ(Rows(QStringLiteral("select %1 from %2 order by GUID").arg(columns, MovementTable(c.kind))),
                  expected);
        for (const auto& [guid, stock] : stocks)
            EXPECT_EQ(StockOf(guid), QString::number(stock)) << guid.toStdString();
        // Listed again with nothing typed.
        EXPECT_FALSE(Model()->Changed());
        EXPECT_TRUE(Model()->Edited().Rows.empty());
        form.reset();
    }
    EXPECT_EQ(round, 3);
}

// A typed row keeps the stock it showed when it was typed, even after its window was read again: the count
// is booked against that stock, and refused when another till changed it since.
TEST_F(LongListTest, AStocktakeBooksTheStockItsRowShowedWhenTyped) {
    for (const bool typedRowChanged : {true, false}) {
        SCOPED_TRACE(typedRowChanged);
        Open<TFormStorOk>();
        const int typed = 900, other = 901;
        const TStorRow before = Model()->Row(typed);
        const TStorRow neighbour = Model()->Row(other);
        Type(typed, QStringLiteral("123"));
        form->lv1()->EditRow(0);
        TDatabase otherTill;
        otherTill.Open(Location(), DatabasePassword());
        otherTill.Execute(QStringLiteral("update Customer set 库存=99 where GUID=?"), {neighbour.Guid});
        if (typedRowChanged)
            otherTill.Execute(QStringLiteral("update Customer set 库存=98 where GUID=?"), {before.Guid});
        otherTill.Close();
        // Windows elsewhere push the typed row's window out: it is read again, with the rows as they are now
        // (a server may list them in another order after the updates).
        for (const int row : {300, 400, 500, 600, 700, 800})
            Model()->Row(row);
        const int64_t read = Model()->RowsRead();
        Model()->Row(other);
        EXPECT_GT(Model()->RowsRead(), read);
        QString shown;
        Model()->ForEachRow([&](int, const TStorRow& values) {
            if (values.Guid == neighbour.Guid) shown = values.Stock;
            return shown.isEmpty();
        });
        EXPECT_EQ(shown, QStringLiteral("99"));
        EXPECT_EQ(Model()->Row(typed).Stock, before.Stock);
        EXPECT_EQ(Model()->Row(typed).Guid, before.Guid);
        EXPECT_EQ(Model()->Quantity(typed), QStringLiteral("123"));
        messages.Clear();
        form->btnOK()->click();
        if (typedRowChanged) {
            EXPECT_EQ(messages.Texts(),
                      QStringList(QStringLiteral("商品“%1 %2”的库存已被其他收银台改变，请重新盘点")
                                      .arg(before.Code, before.Name)));
            EXPECT_EQ(Rows(QStringLiteral("select count(*) from StorOk")), QStringList("0"));
            EXPECT_EQ(StockOf(before.Guid), QStringLiteral("98"));
        } else {
            EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("盘点成功!")));
            EXPECT_EQ(Rows(QStringLiteral("select GUID,SL,Oldsl from StorOk")),
                      QStringList(before.Guid + QStringLiteral("|123|") + before.Stock));
            EXPECT_EQ(StockOf(before.Guid), QStringLiteral("123"));
        }
        EXPECT_EQ(StockOf(neighbour.Guid), QStringLiteral("99"));
        form.reset();
        ExecSql(QStringLiteral("delete from StorOk"));
    }
}

TEST_F(LongListTest, ScanningFindsARowFarDownTheList) {
    Open<TFormStorIn>();
    const int row = 950;
    const TStorRow values = Model()->Row(row);
    ScanKeys(values.Code);
    EXPECT_EQ(Model()->rowCount(), kGoods + 1); // found, not listed again at the top
    EXPECT_EQ(Model()->Quantity(row), QStringLiteral("1"));
    EXPECT_EQ(form->lv1()->currentIndex().row(), row);
    ScanKeys(QStringLiteral("2*") + values.Code);
    EXPECT_EQ(Model()->Quantity(row), QStringLiteral("3"));
    form->btnOK()->click();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("进货成功!")));
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL from StorIn")),
              QStringList(values.Guid + QStringLiteral("|3")));
}

// Once the scanning has read the goods, rows shown around a scan deep in the list come from what it read:
// scan after scan reads no window of the list.
TEST_F(LongListTest, ScansDeepInTheListReadNoRowsAroundThem) {
    Open<TFormStorIn>();
    const std::vector<int> scanned = {600, 300, 950, 10};
    QHash<int, QString> codes; // every row's, as listed, read by a walk that leaves no window behind
    Model()->ForEachRow([&](int row, const TStorRow& values) {
        codes[row] = values.Code;
        return true;
    });
    ScanKeys(Model()->Row(100).Code);
    form->lv1()->viewport()->grab();
    const int64_t read = Model()->RowsRead();
    for (const int row : scanned) {
        ScanKeys(codes[row]);
        form->lv1()->viewport()->grab(); // paints the rows around it
        EXPECT_EQ(form->lv1()->currentIndex().row(), row);
        EXPECT_EQ(Model()->Quantity(row), QStringLiteral("1"));
        for (const int at : {row - 5, row + 5})
            EXPECT_EQ(Model()->index(at, TStorModel::ColCode).data().toString(), codes[at]) << at;
    }
    EXPECT_EQ(Model()->RowsRead(), read);
}

// A scanned record of another group goes on top; rows typed before keep their values in their new places.
TEST_F(LongListTest, ARecordListedAtTheTopIsBookedWithTheTypedRows) {
    Open<TFormStorOut>();
    ClickGroup(QStringLiteral("饮料"));
    ASSERT_EQ(Model()->rowCount(), kGoods);
    const TStorRow far = Model()->Row(990);
    Type(990, QStringLiteral("4"));
    ScanKeys(QStringLiteral("S0001"));
    ASSERT_EQ(Model()->rowCount(), kGoods + 1);
    EXPECT_EQ(Model()->Row(0).Code, QStringLiteral("S0001"));
    EXPECT_EQ(Model()->Quantity(0), QStringLiteral("1"));
    EXPECT_EQ(Model()->Row(991).Guid, far.Guid);
    EXPECT_EQ(Model()->Quantity(991), QStringLiteral("4"));
    EXPECT_EQ(Model()->Quantity(990), QStringLiteral("0"));
    const TStorRow late = Model()->Row(500);
    Type(500, QStringLiteral("2"));
    ScanKeys(QStringLiteral("S0001"));
    EXPECT_EQ(Model()->Quantity(0), QStringLiteral("2"));
    form->btnOK()->click();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("出货成功!")));
    QStringList expected{Guid(kGoods + 1) + QStringLiteral("|2"), far.Guid + QStringLiteral("|4"),
                         late.Guid + QStringLiteral("|2")};
    expected.sort();
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL from StorOut order by GUID")), expected);
    EXPECT_EQ(StockOf(Guid(kGoods + 1)), QStringLiteral("3"));
}

TEST_F(LongListTest, LeavingTypedRowsFarDownAsks) {
    Open<TFormStorIn>();
    Type(800, QStringLiteral("5"));
    EXPECT_TRUE(Model()->Changed());
    ClickGroup(QStringLiteral("零食")); // answered No: nothing changes
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("输入的数量尚未保存，确定要放弃吗？")));
    EXPECT_EQ(Model()->rowCount(), kGoods + 1);
    EXPECT_EQ(Model()->Quantity(800), QStringLiteral("5"));
    Type(800, QStringLiteral("0"));
    EXPECT_FALSE(Model()->Changed());
}

// The connection closing under an open document closes its rows: the view is told and shows none, and the
// list is read again once connected.
TEST_F(LongListTest, RowsClosedUnderTheDocumentLeaveTheViewEmpty) {
    Open<TFormStorIn>();
    Type(700, QStringLiteral("3"));
    ASSERT_EQ(form->lv1()->verticalHeader()->count(), kGoods + 1);
    gDbAccess->Connection->Close();
    QApplication::processEvents();
    EXPECT_EQ(Model()->rowCount(), 0);
    EXPECT_EQ(form->lv1()->verticalHeader()->count(), 0);
    gDbAccess->Connect();
    messages.QueueAnswer(true); // the typed row is given up
    form->btnQuery()->click();
    EXPECT_EQ(form->lv1()->verticalHeader()->count(), kGoods + 1);
    EXPECT_FALSE(Model()->Changed());
}

TEST_F(LongListTest, TheCountSheetHasEveryListedRow) {
    Open<TFormStorOk>();
    ClickGroup(QStringLiteral("饮料"));
    ScanKeys(QStringLiteral("S0001"));
    const TCountSheet sheet = static_cast<TFormStorOk*>(form.get())->CountSheet();
    ASSERT_EQ(int(sheet.Lines.size()), kGoods + 1);
    EXPECT_EQ(sheet.Lines[0].Code, QStringLiteral("S0001"));
    QStringList codes;
    for (const TCountSheetLine& line : sheet.Lines)
        codes << line.Code;
    codes.sort();
    QStringList all{QStringLiteral("S0001")};
    for (int i = 1; i <= kGoods; ++i)
        all << Code(i);
    all.sort();
    EXPECT_EQ(codes, all);
    // Each line with its own row's stock.
    for (const TCountSheetLine& line : sheet.Lines)
        EXPECT_EQ(line.Stock, line.Code == QStringLiteral("S0001")
                                  ? QStringLiteral("5")
                                  : QString::number(10 + line.Code.mid(1).toInt() % 50))
            << line.Code.toStdString();
}

} // namespace
