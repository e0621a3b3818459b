// Printing from the windows: the print preview of a document and what it prints, the PDF export through the
// save dialog, and the count sheet of the stocktake window.
#include "data/MD.h"
#include "stock/BillPreview.h"
#include "stock/StockTestData.h"
#include "stock/StorList.h"
#include "stock/StorOk.h"
#include "support/PdfText.h"
#include "support/PrintTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace stock_test;

namespace {

TBillPrint Bill(int lines) {
    TBillPrint bill{QStringLiteral("小王五金店"),
                    QStringLiteral("RK20261213-001"),
                    QStringLiteral("进货单"),
                    QStringLiteral("李四"),
                    QString(),
                    QDateTime(QDate(2026, 12, 13), QTime(8, 0)),
                    false,
                    {}};
    for (int i = 1; i <= lines; ++i)
        bill.lines.push_back({QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("钉子"),
                              1.5, TCurrency(), TCurrency(), false});
    return bill;
}

} // namespace

class PaperFormTest : public TDataFileTest {
protected:
    // The file every preview or count sheet in these tests is printed into, inside the test's own
    // directory.
    QString Pdf() const { return Dir() + QStringLiteral("printed.pdf"); }
};

TEST_F(PaperFormTest, ThePreviewShowsTheDocumentsPagesAndPrintsThem) {
    int shown = 0;
    // PrintPreviewTo prints the open preview into Pdf() and returns how many pages the preview
    // showed; it runs once PreviewBill opens its modal preview.
    WhenModal([&] { shown = PrintPreviewTo(Pdf()); });
    PreviewBill(Bill(70));
    const QStringList pages = PdfPages(Pdf());
    // Seventy lines need more than one page. The PDF must hold exactly the previewed pages, with
    // the number on the first and the total on the last.
    EXPECT_GE(shown, 2);
    EXPECT_EQ(pages.size(), shown);
    EXPECT_TRUE(pages.value(0).simplified().contains(QStringLiteral("单号: RK20261213-001")));
    EXPECT_TRUE(pages.value(shown - 1).simplified().contains(QStringLiteral("合计 70 种 105")));
}

TEST_F(PaperFormTest, TheExportWritesThePdfTheSaveDialogNames) {
    // Cancelled: nothing written, nothing told.
    ExportBillPdf(Bill(3));
    // No name was queued, so the save dialog comes back empty. Its caption and filter are still
    // checked, which proves it was opened once.
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(dialogs.captions, QStringList(QStringLiteral("导出PDF")));
    EXPECT_EQ(dialogs.filters, QStringList(QStringLiteral("PDF文件 (*.pdf)")));

    // A bare name gets its suffix.
    dialogs.QueueFileName(Dir() + QStringLiteral("进货单"));
    ExportBillPdf(Bill(3));
    const QString written = Dir() + QStringLiteral("进货单.pdf");
    // A printed line gives its row number, code, name and quantity in that order.
    EXPECT_TRUE(PdfPages(written).value(0).simplified().contains(QStringLiteral("3 K003 钉子 1.5")));
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("导出PDF到") + written + QStringLiteral("成功!")));

    // The suffixed name exists: the user is asked, and No leaves the file as it was.
    messages.Clear();
    // The 60-line bill would write a larger file, so an unchanged size shows the export stopped at
    // the question.
    const qint64 size = QFileInfo(written).size();
    dialogs.QueueFileName(Dir() + QStringLiteral("进货单"));
    ExportBillPdf(Bill(60));
    EXPECT_EQ(messages.Texts(),
              QStringList(QStringLiteral("文件") + written + QStringLiteral("已存在,要覆盖吗?")));
    EXPECT_EQ(QFileInfo(written).size(), size);
}

// Two goods in 工具, T01 at 12 and T02 at −3, plus X01 in group 0 to show the sheet leaves out goods
// outside the chosen group. The shop name set here heads the sheet.
class CountSheetFormTest : public PaperFormTest {
protected:
    void SetUp() override {
        PaperFormTest::SetUp();
        AddGroup(1, 0, QStringLiteral("工具"));
        AddGoods(1, 1, QStringLiteral("T01"), QStringLiteral("螺丝刀"), 12);
        AddGoods(2, 1, QStringLiteral("T02"), QStringLiteral("卷尺"), -3);
        AddGoods(3, 0, QStringLiteral("X01"), QStringLiteral("别组商品"), 5);
        ExecSql(QStringLiteral("update SysSet set ShopName='小王五金店'"));
    }
};

TEST_F(CountSheetFormTest, TheStocktakePrintsTheListedGoodsWithAnEmptyCountColumn) {
    TFormStorOk form;
    form.show();
    // Events are processed once so the shown form finishes filling before its tree is searched.
    QApplication::processEvents();
    QTreeWidgetItem* tools = form.tv1()->findItems(QStringLiteral("工具"), Qt::MatchRecursive).value(0);
    ASSERT_NE(tools, nullptr);
    form.tv1()->setCurrentItem(tools);
    // tv1Click is called by hand after making 工具 current; it limits the list to T01 and T02.
    form.tv1Click();
    ASSERT_EQ(form.Model()->rowCount(), 2);
    EXPECT_EQ(form.btnCountSheet()->text(), QStringLiteral("打印盘点表"));
    struct TCase {
        bool withStock;
        const char* heading;
    };
    // The sheet is printed twice, with and without the stock column. Only the heading and the
    // stock figure after each name differ.
    for (const TCase& c : {TCase{true, "序号 商品编号 商品名称 现有库存 实盘数量 备注"},
                           TCase{false, "序号 商品编号 商品名称 实盘数量 备注"}}) {
        form.chkSheetStock()->setChecked(c.withStock);
        int shown = 0;
        // WhenModal is registered again in each pass because each click opens its own preview.
        WhenModal([&] { shown = PrintPreviewTo(Pdf()); });
        form.btnCountSheet()->click();
        EXPECT_EQ(shown, 1);
        const QString text = PdfPages(Pdf()).value(0).simplified();
        for (const QString& expected :
             {QStringLiteral("小王五金店 盘点表"), QStringLiteral("分组: 工具"), QString::fromUtf8(c.heading),
              QStringLiteral("螺丝刀"), QStringLiteral("卷尺")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("别组商品")));
        // "T01 螺丝刀 12" appears only with the stock column; without it, the count column after the
        // name is left blank.
        EXPECT_EQ(text.contains(QStringLiteral("T01 螺丝刀 12")), c.withStock) << text.toStdString();
        // Removing the PDF stops the second pass from reading the first pass's file.
        QFile::remove(Pdf());
    }
    // The sheet changes nothing: no movement booked, the stock as it was.
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from StorOk")), 0);
    EXPECT_EQ(Stock(1), 12);
}

TEST_F(CountSheetFormTest, AnEmptyListHasNoSheet) {
    TFormStorOk form;
    form.show();
    QApplication::processEvents();
    form.edtQuery()->setText(QStringLiteral("没有这种商品"));
    // A query text that matches no goods empties the list.
    form.btnQueryClick();
    ASSERT_EQ(form.Model()->rowCount(), 0);
    // No WhenModal is registered here: with an empty list the button is expected only to show the
    // message, with no preview opened.
    form.btnCountSheet()->click();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("没有商品信息,不能进行此操作!")));
}
