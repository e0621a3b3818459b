// Bar-code labels: the codes drawn on a sheet, on a roll and on a single label scan back to the goods codes;
// the label dialog of the goods page.
#include "common/UException.h"
#include "controls/CardDBGrid.h"
#include "data/MD.h"
#include "goods/BarCode.h"
#include "goods/GoodsBrowser.h"
#include "goods/GoodsPage.h"
#include "goods/GoodsTestData.h"
#include "goods/Labels.h"
#include "goods/UntLabels.h"
#include "support/PdfText.h"
#include "support/PrintTestSupport.h"
#include "tree/UntTree.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRectF>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace goods_test;

namespace {

// Pairs a goods code with the line the scanner prints for it: symbology, a colon, then the decoded
// text.
struct TCodeCase {
    const char* code;
    const char* scanned; // as zbarimg reports it
};

// Valid EAN-13 numbers, a thirteen-digit number with a wrong check digit, short and long codes of letters.
const TCodeCase kCodes[] = {
    {"6901234567892", "EAN-13:6901234567892"},
    {"4006381333931", "EAN-13:4006381333931"},
    {"6901234567890", "CODE-128:6901234567890"},
    {"A-001", "CODE-128:A-001"},
    {"12345", "CODE-128:12345"},
    {"wh/2026-shelf_42", "CODE-128:wh/2026-shelf_42"},
    {"WH-2026-SHELF-00042-BLUE-XL-0001", "CODE-128:WH-2026-SHELF-00042-BLUE-XL-0001"},
};

// One label per code. ++n numbers the names from 1, and only odd n carry ¥12.50. Of the seven
// codes, n = 1, 3, 5 and 7 get a price, which is the four that the sheet test counts.
std::vector<TLabel> CodeLabels() {
    std::vector<TLabel> labels;
    int n = 0;
    for (const TCodeCase& c : kCodes)
        labels.push_back({QString::fromLatin1(c.code),
                          QStringLiteral("红富士苹果（特级）%1号礼盒装五斤").arg(++n),
                          n % 2 ? QStringLiteral("¥12.50") : QString()});
    return labels;
}

// Sorted, so it compares equal to a scan of a page that holds all the codes.
QStringList Scanned() {
    QStringList expected;
    for (const TCodeCase& c : kCodes)
        expected << QString::fromLatin1(c.scanned);
    expected.sort();
    return expected;
}

} // namespace

// A thirteen-digit string counts as EAN-13 only if its check digit is right. The case ending in 0
// fails that, yet it can still be drawn, as Code 128. The fullwidth first digit is neither EAN-13
// nor drawable.
TEST(BarCodeTest, Ean13NeedsThirteenDigitsWithTheirCheckDigit) {
    struct TCase {
        const char* code;
        bool ean13;
        bool drawable; // Code 128 holds Latin-1 only
    };
    const TCase cases[] = {
        {"6901234567892", true, true},    {"9787111111115", true, true},   {"6901234567890", false, true},
        {"690123456789", false, true},    {"69012345678923", false, true}, {"690123456789X", false, true},
        {"６901234567892", false, false},
    };
    for (const TCase& c : cases) {
        const QString code = QString::fromUtf8(c.code);
        EXPECT_EQ(IsEan13(code), c.ean13) << c.code;
        // Valid says whether bars could be produced at all. Ean13 says whether EAN-13 was the
        // symbology used.
        const TBarCode bars = EncodeBarCode(code);
        EXPECT_EQ(bars.Valid, c.drawable) << c.code;
        EXPECT_EQ(bars.Ean13, c.ean13) << c.code;
    }
    // EAN-13 is always 95 modules wide.
    EXPECT_EQ(EncodeBarCode(QStringLiteral("6901234567892")).Modules, 95);
}

// A code with Chinese characters and an empty code both come back as not Valid, with an Error text
// set.
TEST(BarCodeTest, ACodeNoBarCodeCanHoldHasNone) {
    for (const QString& code : {QStringLiteral("苹果01"), QString()}) {
        const TBarCode bars = EncodeBarCode(code);
        EXPECT_FALSE(bars.Valid);
        EXPECT_FALSE(bars.Error.isEmpty());
    }
}

class LabelTest : public TDataFileTest {
protected:
    // Every test writes its PDF into its own data directory.
    QString Pdf() const { return Dir() + QStringLiteral("labels.pdf"); }
};

TEST_F(LabelTest, EverySingleLabelScansBackToItsCode) {
    // Uses the default layout's roll size for each single label.
    const TLabelLayout roll;
    for (const TCodeCase& c : kCodes) {
        // 300 dpi, the resolution of a label printer.
        const double mm = 300 / 25.4;
        QImage image(int(roll.RollWidth * mm), int(roll.RollHeight * mm), QImage::Format_RGB32);
        // 300 dpi over 0.0254 m per inch is about 11811 dots per metre. The saved PNG states the
        // same resolution it was drawn at.
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PaintLabel(painter, QRectF(0, 0, image.width(), image.height()),
                       {QString::fromLatin1(c.code), QStringLiteral("测试商品"), QStringLiteral("¥3.00")},
                       mm);
        }
        const QString png = Dir() + QStringLiteral("label.png");
        ASSERT_TRUE(image.save(png));
        EXPECT_EQ(ScanImage(png), QStringList(QString::fromLatin1(c.scanned))) << c.code;
    }
}

TEST_F(LabelTest, AnA4SheetHoldsTwentyFourLabelsThatAllScan) {
    TLabelLayout sheet;
    std::vector<TLabel> labels = CodeLabels();
    // Seven labels fit on one sheet, and every one of the seven codes must be found in the
    // rendered page.
    WriteLabelsPdf(Pdf(), sheet, labels);
    const QStringList pages = RenderPdf(Pdf(), Dir() + QStringLiteral("sheet"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(ScanImage(pages[0]), Scanned());
    // Names in Chinese, the price where the record has one, the code under the bars.
    const QString text = PdfPages(Pdf()).value(0).simplified();
    for (const TLabel& l : labels)
        EXPECT_TRUE(text.contains(l.Code)) << l.Code.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("红富士苹果（特级）1号礼盒装"))) << text.toStdString();
    // Only the four odd-numbered labels from CodeLabels carry a price.
    EXPECT_EQ(text.count(QStringLiteral("¥12.50")), 4);

    // Twenty-four to a page: the twenty-fifth label starts the next one; places already used are skipped.
    labels.resize(25, labels.front());
    EXPECT_EQ(LabelPageCount(sheet, 24), 1);
    EXPECT_EQ(LabelPageCount(sheet, 25), 2);
    // The third argument counts places already used. Here 20 labels after 5 used places need 25
    // places, so two pages. With 19 they need 24, so one page.
    EXPECT_EQ(LabelPageCount(sheet, 20, 5), 2);
    EXPECT_EQ(LabelPageCount(sheet, 19, 5), 1);
    WriteLabelsPdf(Pdf(), sheet, labels);
    EXPECT_EQ(PdfPages(Pdf()).size(), 2);
}

// A 40 × 30 mm roll prints one label per page, in the order given.
TEST_F(LabelTest, ARollPrintsOneLabelPerPageInOrder) {
    TLabelLayout roll;
    roll.Roll = true;
    roll.RollWidth = 40;
    roll.RollHeight = 30;
    const std::vector<TLabel> labels = CodeLabels();
    // The extra argument 3 adds no pages: the count stays one per label, as the assert below
    // checks.
    WriteLabelsPdf(Pdf(), roll, labels, 3);
    const QStringList pages = RenderPdf(Pdf(), Dir() + QStringLiteral("roll"));
    ASSERT_EQ(pages.size(), int(labels.size()));
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(ScanImage(pages[i]), QStringList(QString::fromLatin1(kCodes[i].scanned))) << i;
        // The page is the label itself.
        const QImage page(pages[i]);
        // 40 mm at 300 dpi is about 472 px. The ±2 allows for rounding in the renderer.
        EXPECT_NEAR(page.width(), 40 * 300 / 25.4, 2);
        EXPECT_NEAR(page.height(), 30 * 300 / 25.4, 2);
    }
}

// Goods are inserted without 售价. Each label's Price stays empty until a price is set.
TEST_F(LabelTest, LabelsReadGoodsWithTheirSalePriceWhenItIsKept) {
    for (const auto& [guid, type, code, name] :
         {std::tuple{"G1", 0, "B2", "扳手"}, std::tuple{"G2", 1, "A1", "苹果"},
          std::tuple{"G3", 1, "C'3", "梨"}})
        ExecSql(QStringLiteral("insert into Customer (GUID,TypeID,商品编号,商品名称) values (?,?,?,?)"),
                {QString::fromLatin1(guid), type, QString::fromUtf8(code), QString::fromUtf8(name)});
    // Flattens each label to code|name|price so a whole result compares as one list.
    auto codes = [](const std::vector<TLabel>& labels) {
        QStringList out;
        for (const TLabel& l : labels)
            out << l.Code + QLatin1Char('|') + l.Name + QLatin1Char('|') + l.Price;
        return out;
    };
    // Group 1 gives only its own goods, sorted by code. Group 0 gives all goods.
    EXPECT_EQ(codes(LabelsOfGroup(1)), (QStringList{"A1|苹果|", "C'3|梨|"}));
    EXPECT_EQ(codes(LabelsOfGroup(0)), (QStringList{"A1|苹果|", "B2|扳手|", "C'3|梨|"}));
    // In the order asked for; a record gone since is left out.
    EXPECT_EQ(codes(LabelsOfGoods({"G3", "G9", "G1"})), (QStringList{"C'3|梨|", "B2|扳手|"}));

    // A price of 0 prints no price. 12.5 is shown as ¥12.50, while 3.1415 keeps its four decimals.
    ExecSql(QStringLiteral("update Customer set 售价=? where GUID=?"), {12.5, QStringLiteral("G1")});
    ExecSql(QStringLiteral("update Customer set 售价=? where GUID=?"), {0, QStringLiteral("G2")});
    ExecSql(QStringLiteral("update Customer set 售价=? where GUID=?"), {3.1415, QStringLiteral("G3")});
    EXPECT_EQ(codes(LabelsOfGroup(0)), (QStringList{"A1|苹果|", "B2|扳手|¥12.50", "C'3|梨|¥3.1415"}));
}

namespace {

// Builds a goods page, its group tree and a browser without the main window. The group 水果 holds
// three goods: one EAN-13 code, one Code 128 code and one (香蕉01) no bar code can hold. X9 sits in
// group 0 so it never appears in the group's labels.
class LabelFormTest : public LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        AddGroup(1, 0, QStringLiteral("水果"));
        AddGoods(Guid(1), 1, QStringLiteral("6901234567892"), QStringLiteral("红富士苹果"));
        AddGoods(Guid(2), 1, QStringLiteral("FR-PEAR-02"), QStringLiteral("砀山梨"));
        AddGoods(Guid(3), 1, QStringLiteral("香蕉01"), QStringLiteral("香蕉"));
        AddGoods(Guid(4), 0, QStringLiteral("X9"), QStringLiteral("别组商品"));
        page = std::make_unique<TGoodsPage>();
        tree = std::make_unique<TCardTree>(page->tv1(), QStringLiteral("全部商品"),
                                           QStringLiteral("Customertype"));
        // The test never deletes browser itself. TearDown only clears the pointer before the tree
        // and the page are reset.
        browser = new TGoodsBrowser(page.get(), tree.get());
        // Groups must be loaded before the tree can find 水果. The click then lists that group in
        // the grid.
        tree->LoadGroups();
        browser->FillQueryItems();
        page->tv1()->setCurrentItem(
            page->tv1()->findItems(QStringLiteral("水果"), Qt::MatchRecursive).value(0));
        browser->tv1Click();
    }
    void TearDown() override {
        browser = nullptr;
        tree.reset();
        page.reset();
        LabelTest::TearDown();
    }
    // Returns -1 when no row has that code. SelectRows would then build an invalid index for it.
    int GridRow(const QString& code) const {
        const TResultSet* rows = browser->DBGrid1()->DataSet();
        for (int r = 0; r < rows->RecordCount(); ++r)
            if (rows->Text(r, 2) == code) return r;
        return -1;
    }
    // Clears the old selection, then selects whole rows, so the dialog counts goods and not cells.
    void SelectRows(const QStringList& codes) {
        TCardDBGrid* grid = browser->DBGrid1();
        grid->clearSelection();
        for (const QString& code : codes)
            grid->selectionModel()->select(grid->model()->index(GridRow(code), 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Runs the label dialog from the page's button; action gets it inside its loop and it is closed after.
    void RunLabels(const std::function<void(TFormLabels*)>& action) {
        // Queued before the click, because the click blocks in the dialog's own loop until the
        // dialog ends. Cancelling a dialog that is still open lets that loop end and the click
        // return.
        WhenModal([&] {
            auto* form = qobject_cast<TFormLabels*>(ActiveModal());
            if (!form) {
                ADD_FAILURE() << "no label dialog";
                return;
            }
            action(form);
            if (form->isVisible()) form->btnCancel()->click();
        });
        ASSERT_TRUE(page->btnLabels()->isEnabled());
        EXPECT_EQ(page->btnLabels()->text(), QStringLiteral("打印标签"));
        page->btnLabels()->click();
    }

    std::unique_ptr<TGoodsPage> page;
    std::unique_ptr<TCardTree> tree;
    TGoodsBrowser* browser = nullptr;
};

} // namespace

// Two selected goods, two copies each: four labels on one sheet.
TEST_F(LabelFormTest, TheSelectedGoodsGetTheirLabelsAsManyTimesAsAsked) {
    SelectRows({QStringLiteral("6901234567892"), QStringLiteral("FR-PEAR-02")});
    RunLabels([&](TFormLabels* form) {
        EXPECT_TRUE(form->rbSelected()->isChecked());
        EXPECT_EQ(form->rbSelected()->text(), QStringLiteral("选中的商品 (2种)"));
        EXPECT_EQ(form->rbGroup()->text(), QStringLiteral("分组\"水果\"的全部商品 (3种)"));
        EXPECT_EQ(form->cbbLayout()->currentIndex(), 0);
        EXPECT_EQ(form->lblInfo()->text(), QStringLiteral("共2个标签, 1页"));
        form->edtCopies()->setValue(2);
        EXPECT_EQ(form->lblInfo()->text(), QStringLiteral("共4个标签, 1页"));
        // Supplies the save path that the PDF button asks for.
        dialogs.QueueFileName(Pdf());
        form->btnLabelPdf()->click();
    });
    const QStringList pages = RenderPdf(Pdf(), Dir() + QStringLiteral("picked"));
    ASSERT_EQ(pages.size(), 1);
    // zbarimg names each symbol once however often it appears; the text counts the labels.
    EXPECT_EQ(ScanImage(pages[0]), (QStringList{"CODE-128:FR-PEAR-02", "EAN-13:6901234567892"}));
    const QString text = PdfPages(Pdf()).value(0);
    EXPECT_EQ(text.count(QStringLiteral("FR-PEAR-02")), 2);
    EXPECT_EQ(text.count(QStringLiteral("6901234567892")), 2);
    EXPECT_EQ(text.count(QStringLiteral("砀山梨")), 2);
    // The banana is in the group but not selected, so none of its text reaches the PDF.
    EXPECT_FALSE(text.contains(QStringLiteral("香蕉")));
}

// Layout index 1 is the roll. It is saved when printing and chosen again the next time the dialog
// opens.
TEST_F(LabelFormTest, TheWholeGroupGoesOnARollThatIsOfferedNextTime) {
    RunLabels([&](TFormLabels* form) {
        form->rbGroup()->setChecked(true);
        // A code no bar code holds is named before anything is printed.
        EXPECT_EQ(form->lblInfo()->text(),
                  QStringLiteral("共3个标签, 1页\n以下编号不能生成条码,标签上只印文字: 香蕉01"));
        form->cbbLayout()->setCurrentIndex(1);
        // Used places matter only on a sheet, so the roll turns that spin box off.
        EXPECT_FALSE(form->edtSkip()->isEnabled());
        EXPECT_TRUE(form->lblInfo()->text().startsWith(QStringLiteral("共3个标签, 3页")));
        int shown = 0;
        // The print preview is a second modal, so it is queued before OK is clicked. It reports
        // how many pages it sent to the PDF.
        WhenModal([&] { shown = PrintPreviewTo(Pdf()); });
        form->btnOK()->click();
        EXPECT_EQ(shown, 3);
    });
    const QStringList pages = RenderPdf(Pdf(), Dir() + QStringLiteral("roll"));
    ASSERT_EQ(pages.size(), 3);
    // By code: the EAN-13 number, the pear, the banana without bars.
    EXPECT_EQ(ScanImage(pages[0]), QStringList(QStringLiteral("EAN-13:6901234567892")));
    EXPECT_EQ(ScanImage(pages[1]), QStringList(QStringLiteral("CODE-128:FR-PEAR-02")));
    // The banana's page has text but no symbol, so the scan finds nothing.
    EXPECT_EQ(ScanImage(pages[2]), QStringList());
    EXPECT_TRUE(PdfPages(Pdf()).value(2).contains(QStringLiteral("香蕉01")));
    EXPECT_TRUE(LoadLabelLayout().Roll);
    RunLabels([](TFormLabels* form) { EXPECT_EQ(form->cbbLayout()->currentIndex(), 1); });
}
