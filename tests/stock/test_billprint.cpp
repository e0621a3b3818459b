// Printed documents and count sheets, read back from their PDF files.
#include "common/UException.h"
#include "data/MD.h"
#include "stock/BillPrint.h"
#include "stock/PaperTable.h"
#include "support/PdfText.h"
#include "support/TestFixture.h"

#include <QPdfWriter>
#include <QRegularExpression>

namespace {

// hasPrice follows whether a price text is given; the amount is price times quantity, e.g. "12.5"
// with 3 gives 37.50. Without a price both currency values keep their defaults.
TBillPrintLine Line(const QString& code, const QString& name, double qty, const char* price = nullptr) {
    TBillPrintLine line{code, name, qty, TCurrency(), TCurrency(), price != nullptr};
    if (price) {
        TCurrency::TryParse(QString::fromLatin1(price), line.price);
        line.amount = TCurrency::FromDouble(line.price.ToDouble() * qty);
    }
    return line;
}

// With lines at 0 the document has three sample lines, two priced and one not; otherwise it has
// that many generated lines, line i holding i pieces at 0.25.
TBillPrint Bill(bool withPrices, int lines = 0) {
    TBillPrint bill{QStringLiteral("小王五金店"),
                    QStringLiteral("CK20261213-002"),
                    QStringLiteral("出货单"),
                    QStringLiteral("张三"),
                    QStringLiteral("客户自提"),
                    QDateTime(QDate(2026, 12, 13), QTime(9, 41)),
                    withPrices,
                    {}};
    if (lines == 0) {
        bill.lines = {Line(QStringLiteral("6901234567892"), QStringLiteral("红富士苹果（特级）"), 3, "12.5"),
                      Line(QStringLiteral("B-07"), QStringLiteral("O'Neil 扳手"), 2, "38"),
                      Line(QStringLiteral("C01"), QStringLiteral("无价商品"), 5)};
    }
    for (int i = 1; i <= lines; ++i)
        bill.lines.push_back(Line(QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')),
                                  QStringLiteral("螺丝%1号").arg(i), i, "0.25"));
    return bill;
}

// The words of a page, so that the spacing pdftotext chooses does not matter.
QString Words(const QString& page) {
    // Collapses every run of whitespace into one space and trims the ends, so expected texts use
    // single spaces.
    return page.simplified();
}

// The page number line, whose narrow spaces pdftotext may drop.
bool HasPageNumber(const QString& page, int number, int count) {
    // Ordinary spaces are removed before searching, so "第 1 页 / 共 1 页" and "第1页/共1页" both match.
    return QString(page)
        .remove(QLatin1Char(' '))
        .contains(QStringLiteral("第%1页/共%2页").arg(number).arg(count));
}

} // namespace

class BillPrintTest : public TDataFileTest {
protected:
    // Each test writes its PDF into the fixture's own directory.
    QString Pdf() const { return Dir() + QStringLiteral("bill.pdf"); }
};

// The totals line counts 3 kinds and 3+2+5 = 10 pieces; the amount 37.50+76.00 = 113.50 leaves out
// the unpriced line, which prints no price or amount.
TEST_F(BillPrintTest, TheDocumentPageHoldsHeadingLinesAndTotals) {
    WriteBillPdf(Bill(true), Pdf());
    const QStringList pages = PdfPages(Pdf());
    ASSERT_EQ(pages.size(), 1);
    const QString text = Words(pages[0]);
    for (const QString& expected :
         {QStringLiteral("小王五金店"), QStringLiteral("出货单"), QStringLiteral("单号: CK20261213-002"),
          QStringLiteral("日期: 2026-12-13 09:41"), QStringLiteral("经手人: 张三"),
          QStringLiteral("备注: 客户自提"), QStringLiteral("序号 商品编号 商品名称 数量 单价 金额"),
          QStringLiteral("1 6901234567892 红富士苹果（特级） 3 12.50 37.50"),
          QStringLiteral("2 B-07 O'Neil 扳手 2 38.00 76.00"), QStringLiteral("3 C01 无价商品 5"),
          QStringLiteral("合计 3 种 10 113.50")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(HasPageNumber(text, 1, 1));
}

// With prices off, an empty remark and no shop name, those labels vanish entirely, so the quantity
// heading runs straight into the first row.
TEST_F(BillPrintTest, WithoutPricesThereAreNoPriceColumns) {
    TBillPrint bill = Bill(false);
    bill.remark.clear();
    bill.shopName.clear();
    WriteBillPdf(bill, Pdf());
    const QString text = Words(PdfPages(Pdf()).value(0));
    EXPECT_TRUE(text.contains(QStringLiteral("序号 商品编号 商品名称 数量 1 6901234567892")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("合计 3 种 10 ")));
    for (const QString& absent : {QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("12.50"),
                                  QStringLiteral("备注"), QStringLiteral("小王五金店")})
        EXPECT_FALSE(text.contains(absent)) << absent.toStdString();
}

TEST_F(BillPrintTest, ALongDocumentBreaksIntoPagesThatEachRepeatTheHeading) {
    const TBillPrint bill = Bill(true, 130);
    WriteBillPdf(bill, Pdf());
    const QStringList pages = PdfPages(Pdf());
    ASSERT_GE(pages.size(), 3);
    // A probe writer with the same layout and 600 dpi lets PaperPageStarts predict the page
    // breaks, which must match the number of pages the PDF really has.
    QPdfWriter probe(Dir() + QStringLiteral("probe.pdf"));
    probe.setResolution(600);
    probe.setPageLayout(BillPageLayout());
    EXPECT_EQ(int(PaperPageStarts(probe, BillPaper(bill)).size()), pages.size());
    int next = 1;
    for (int p = 0; p < pages.size(); ++p) {
        const QString text = Words(pages[p]);
        for (const QString& heading :
             {QStringLiteral("小王五金店 出货单"), QStringLiteral("单号: CK20261213-002"),
              QStringLiteral("序号 商品编号 商品名称 数量 单价 金额")})
            EXPECT_TRUE(text.contains(heading)) << "page " << p + 1 << ": " << heading.toStdString();
        EXPECT_TRUE(HasPageNumber(text, p + 1, int(pages.size()))) << p + 1;
        // The totals line appears on the last page only.
        EXPECT_EQ(text.contains(QStringLiteral("合计")), p + 1 == pages.size()) << p + 1;
        // Every line once, in order, none lost at a break.
        const QRegularExpression row(QStringLiteral("(\\d+) P(\\d{4}) 螺丝(\\d+)号"));
        for (auto it = row.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            EXPECT_EQ(m.captured(1).toInt(), next);
            EXPECT_EQ(m.captured(2).toInt(), next);
            ++next;
        }
    }
    // 131 means all 130 generated lines were read exactly once.
    EXPECT_EQ(next, 131);
    // 1 + 2 + ... + 130 pieces at 0.25 each.
    EXPECT_TRUE(Words(pages.last()).contains(QStringLiteral("合计 130 种 8515 2128.75")));
}

// With withStock the current stock column shows 12 and -3; without it the stock is not printed. In
// both cases the count and remark cells stay blank, so row 1 runs straight into "2 A02".
TEST_F(BillPrintTest, TheCountSheetLeavesTheCountToBeWrittenIn) {
    struct TCase {
        bool withStock;
        const char* heading;
        const char* firstRow;
    };
    for (const TCase& c :
         {TCase{true, "序号 商品编号 商品名称 现有库存 实盘数量 备注", "1 A01 螺丝刀 12 2 A02"},
          TCase{false, "序号 商品编号 商品名称 实盘数量 备注", "1 A01 螺丝刀 2 A02"}}) {
        TCountSheet sheet{QStringLiteral("小王五金店"),
                          QStringLiteral("工具"),
                          QDateTime(QDate(2026, 12, 13), QTime(18, 5)),
                          c.withStock,
                          {{QStringLiteral("A01"), QStringLiteral("螺丝刀"), QStringLiteral("12")},
                           {QStringLiteral("A02"), QStringLiteral("卷尺"), QStringLiteral("-3")}}};
        WriteCountSheetPdf(sheet, Pdf());
        const QString text = Words(PdfPages(Pdf()).value(0));
        for (const QString& expected :
             {QStringLiteral("小王五金店 盘点表"), QStringLiteral("分组: 工具"),
              QStringLiteral("打印时间: 2026-12-13 18:05"), QString::fromUtf8(c.heading),
              QString::fromUtf8(c.firstRow), QStringLiteral("盘点人:"), QStringLiteral("复核人:")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(HasPageNumber(text, 1, 1));
        EXPECT_EQ(text.contains(QStringLiteral("-3")), c.withStock);
    }
}

// "开头", 200 copies of one character and "结尾" make 204 characters; the remark is cut with an
// ellipsis, so its end never reaches the page.
TEST_F(BillPrintTest, ALongRemarkEndsAtThePageEdge) {
    TBillPrint bill = Bill(true);
    bill.remark = QStringLiteral("开头") + QString(200, QChar(0x5B57)) + QStringLiteral("结尾");
    WriteBillPdf(bill, Pdf());
    const QString text = Words(PdfPages(Pdf()).value(0));
    EXPECT_TRUE(text.contains(QStringLiteral("备注: 开头字字"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("…")));
    EXPECT_FALSE(text.contains(QStringLiteral("结尾")));
}

TEST_F(BillPrintTest, TheShopNameComesFromTheSettings) {
    EXPECT_EQ(ShopName(), QString());
    // The name is passed as a bound parameter, so the quote is kept; ShopName trims the
    // surrounding spaces.
    ExecSql(QStringLiteral("update SysSet set ShopName=?"), {QStringLiteral(" 小王'五金店 ")});
    EXPECT_EQ(ShopName(), QStringLiteral("小王'五金店"));
}

TEST_F(BillPrintTest, AFileThatCannotBeWrittenIsRefused) {
    // The folder does not exist, so writing fails with EAppError, whose message is "无法写入文件"
    // followed by the path.
    const QString path = Dir() + QStringLiteral("no/such/folder/bill.pdf");
    try {
        WriteBillPdf(Bill(true), path);
        FAIL() << "written";
    } catch (const EAppError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("无法写入文件") + path);
    }
}
