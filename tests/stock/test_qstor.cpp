// The movement history window: period, group and search filters, totals, the page switch and the export.
#include "common/StatusPanels.h"
#include "controls/CardDBGrid.h"
#include "data/MD.h"
#include "stock/QStor.h"
#include "stock/StockTestData.h"
#include "stock/UntStor.h"
#include "support/GuiTestSupport.h"
#include "tree/UntTree.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <memory>
#include <zip.h>

using namespace stock_test;

namespace {

// The fixed day every test works from: the clock is set to its noon, and each movement stamp and
// each default period is counted from it.
const QDate kToday(2024, 5, 6);

// A moment `day` days from kToday at h:m:s; a negative day goes back, so At(-1, 23, 59, 59) is the
// last second of the day before.
QDateTime At(int day, int h, int m, int s) {
    return QDateTime(kToday.addDays(day), QTime(h, m, s));
}

// Reads one archive member whole, sized by zip_stat; the result is an empty array when the member
// is not in the archive or cannot be opened.
QByteArray Entry(zip_t* zip, const char* name) {
    zip_stat_t st;
    QByteArray data;
    if (zip_stat(zip, name, 0, &st) != 0) return data;
    if (zip_file_t* f = zip_fopen(zip, name, 0)) {
        data.resize(qsizetype(st.size));
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    }
    return data;
}

// The texts of a workbook's first sheet in the order they stand (the title row first), whether the sheet
// keeps them inline or in the shared strings.
QStringList SheetTexts(const QString& path) {
    QStringList out;
    int err = 0;
    // QFile::encodeName turns the path into the file system's encoding for libzip; a file that is
    // not a readable archive gives an empty list.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip) return out;
    QStringList shared;
    // The shared strings are read first so that later "s" cells can index them: every <t> in that
    // part is collected in order, so shared[n] is string n. A workbook without the part gives an
    // empty list here.
    QXmlStreamReader sst(Entry(zip, "xl/sharedStrings.xml"));
    while (!sst.atEnd())
        if (sst.readNext() == QXmlStreamReader::StartElement && sst.name() == QLatin1String("t"))
            shared << sst.readElementText();
    // The sheet's bytes are taken out before the archive is closed on the next line.
    QXmlStreamReader xml(Entry(zip, "xl/worksheets/sheet1.xml"));
    zip_close(zip);
    // The t attribute of the latest <c> cell; it decides whether that cell's <v> is an index into
    // the shared strings or a plain value, which is skipped.
    QString type;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        // Inline text cells carry their text in their own <t> element, taken directly; a <v> only
        // counts when its cell is of type "s".
        if (xml.name() == QLatin1String("c"))
            type = xml.attributes().value(QLatin1String("t")).toString();
        else if (xml.name() == QLatin1String("t"))
            out << xml.readElementText();
        else if (xml.name() == QLatin1String("v") && type == QLatin1String("s"))
            out << shared.value(xml.readElementText().toInt());
    }
    return out;
}

// Each test gets a data file with the group 果汁 nested in 饮料, goods A01 and B01 in those groups and
// C01 in none, and stock-in stamps at both edges of the day, on the days either side and for a
// goods record that no longer exists.
class QStorTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        // With noon fixed, the window's default period is the whole of kToday.
        SetNow(QDateTime(kToday, QTime(12, 0)));
        AddGroup(1, 0, QStringLiteral("饮料"));
        AddGroup(2, 1, QStringLiteral("果汁"));
        AddGoods(1, 1, QStringLiteral("A01"), QStringLiteral("可乐"), 0);
        AddGoods(2, 2, QStringLiteral("B01"), QStringLiteral("橙汁"), 0);
        AddGoods(3, 0, QStringLiteral("C01"), QStringLiteral("饼干"), 0);
        AddMovement("StorIn", 1, 5, At(0, 0, 0, 0));     // the first second of the day
        AddMovement("StorIn", 2, -2, At(0, 23, 59, 59)); // the last one
        AddMovement("StorIn", 3, 10, At(0, 9, 30, 0));
        AddMovement("StorIn", 1, 100, At(1, 0, 0, 0));     // tomorrow
        AddMovement("StorIn", 1, 100, At(-1, 23, 59, 59)); // yesterday
        // Guid 9 has no goods record, so this row must not be listed.
        AddMovement("StorIn", 9, 50, At(0, 10, 0, 0));     // goods deleted since
        AddMovement("StorOut", 1, 3, At(0, 8, 0, 0));
        // A stocktake of B01 counting 7 with 4 as the stock before; page 2 shows the 4 in column 2
        // and the 7 in column 3.
        AddMovement("StorOk", 2, 7, At(0, 8, 0, 0), 4);
    }
    // The window goes before the base tear-down, and the clock is given an empty moment so the
    // fixed noon does not reach other tests.
    void TearDown() override {
        form.reset();
        SetNow(QDateTime());
        TDataFileTest::TearDown();
    }
    // processEvents lets the window finish showing and run the first query that the tests check
    // right after Open.
    void Open() {
        form = std::make_unique<TFormQStor>();
        form->show();
        QApplication::processEvents();
    }
    // Tab 0 is stock-in, tab 1 stock-out and tab 2 the stocktake history, as the totals and
    // headings in the tests show.
    TQStorPage* Page(int i) const { return form->PageAt(i); }
    // The rows a page's grid shows, "code|quantity", sorted.
    QStringList Shown(int page, int quantityColumn = 2) const {
        QStringList out;
        // A page without a dataset yields an empty list, as the loop checks rs first. Sorting is
        // textual, so "A01|100" comes before "A01|5".
        TResultSet* rs = Page(page)->DBGrid1()->DataSet();
        for (int r = 0; rs && r < rs->RecordCount(); ++r)
            out << rs->Text(r, 0) + QLatin1Char('|') + rs->Text(r, quantityColumn);
        out.sort();
        return out;
    }
    // The four panels are: record-count label, count, quantity label, quantity sum.
    QStringList Totals(int page) const {
        TStatusPanels* bar = Page(page)->stat1();
        return {bar->PanelText(0), bar->PanelText(1), bar->PanelText(2), bar->PanelText(3)};
    }
    // The node is found by its exact text anywhere in the tree; setCurrentItem alone does not emit
    // itemClicked, so the signal is emitted by hand, as a mouse click would.
    void ClickGroup(int page, const QString& name) {
        QTreeWidgetItem* node =
            Page(page)->tv1()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        ASSERT_NE(node, nullptr);
        Page(page)->tv1()->setCurrentItem(node);
        emit Page(page)->tv1()->itemClicked(node, 0);
    }
    std::unique_ptr<TFormQStor> form;
};

TEST_F(QStorTest, OpeningListsTodaysStockInWithBothEndsAndTotals) {
    Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("进出货查询"));
    // The window opens on the stock-in page.
    EXPECT_EQ(form->pgc1()->currentIndex(), 0);
    EXPECT_EQ(form->pgc1()->tabText(2), QStringLiteral("商品盘点查询"));
    // The default period runs from the day's first second to its last, both kept.
    EXPECT_EQ(Page(0)->dtpBeginTime()->time(), QTime(0, 0, 0));
    EXPECT_EQ(Page(0)->dtpEndTime()->time(), QTime(23, 59, 59));
    EXPECT_EQ(Page(2)->dtpEnd()->date(), kToday);
    EXPECT_EQ(Page(2)->stat1()->PanelText(2), QStringLiteral("差异数量"));
    // Deleted goods are not listed; negatives count against the rest.
    EXPECT_EQ(Shown(0), QStringList({"A01|5", "B01|-2", "C01|10"}));
    EXPECT_EQ(Totals(0), QStringList({"记录数", "3", "进货数量", "13"}));
    EXPECT_EQ(Page(0)->DBGrid1()->DataSet()->FieldNames(),
              QStringList({"商品编号", "商品名称", "进货数量", "单价", "金额", "进货时间"}));
    // The walk over the rows ends on the last.
    EXPECT_EQ(Page(0)->DBGrid1()->DataSet()->RecNo(), 3);
}

TEST_F(QStorTest, ASecondPastTheEndIsOutside) {
    Open();
    // Both ends count to the second: an end one second earlier drops B01 at 23:59:59, and a begin
    // one second later then drops A01 at 00:00:00.
    Page(0)->dtpEndTime()->setTime(QTime(23, 59, 58));
    Page(0)->btnQuery()->click();
    EXPECT_EQ(Shown(0), QStringList({"A01|5", "C01|10"}));
    Page(0)->dtpBeginTime()->setTime(QTime(0, 0, 1));
    Page(0)->btnQuery()->click();
    EXPECT_EQ(Shown(0), QStringList({"C01|10"}));
}

// A moment keeps its milliseconds on the clock; the stamp of a booking must still fall inside its second.
TEST_F(QStorTest, ABookingInTheLastSecondOfTheDayStaysInThatDay) {
    // One booking 0.7 s into the day's last second and one 0.3 s into its first; both must fall
    // inside the period.
    for (const QTime t : {QTime(23, 59, 59, 700), QTime(0, 0, 0, 300)}) {
        SetNow(QDateTime(kToday, t));
        TStorRow row;
        row.Guid = Guid(3);
        row.Code = QStringLiteral("C01");
        // The quantity is the hour plus one, 24 for the late booking and 1 for the early one, so
        // each can be told apart from C01's existing 10.
        ExecSql(StorBookingBatch(TStorKind::In, {row}, {QString::number(t.hour() + 1)}));
    }
    // The clock goes back to noon before opening, so the default period is the day again.
    SetNow(QDateTime(kToday, QTime(12, 0)));
    Open();
    EXPECT_EQ(Shown(0), QStringList({"A01|5", "B01|-2", "C01|1", "C01|10", "C01|24"}));
}

TEST_F(QStorTest, ABeginAfterTheEndGivesNothing) {
    Open();
    // A begin after the end is not refused; it gives an empty list and zero totals.
    Page(0)->dtpBegin()->setDate(kToday.addDays(1));
    Page(0)->btnQuery()->click();
    EXPECT_TRUE(Shown(0).isEmpty());
    EXPECT_EQ(Totals(0), QStringList({"记录数", "0", "进货数量", "0"}));
}

TEST_F(QStorTest, AGroupShowsOnlyItsOwnGoodsAndTheSearchNarrows) {
    Open();
    // 饮料 holds A01 itself; B01 sits in its subgroup 果汁 and is not listed.
    ClickGroup(0, QStringLiteral("饮料"));
    EXPECT_EQ(Shown(0), QStringList({"A01|5"}));
    ClickGroup(0, QStringLiteral("全部商品"));
    Page(0)->cbbQuery()->setCurrentText(QStringLiteral("商品名称"));
    // The name search matches part of a name: 汁 finds 橙汁 only.
    Page(0)->edtQuery()->setText(QStringLiteral("汁"));
    Page(0)->btnQuery()->click();
    EXPECT_EQ(Shown(0), QStringList({"B01|-2"}));
    // The sum on its own is negative, -2.
    EXPECT_EQ(Totals(0)[3], QStringLiteral("-2"));
}

TEST_F(QStorTest, SwitchingPagesRunsThatPagesQuery) {
    Open();
    // Changing the tab alone runs the new page's query; no button is pressed.
    form->pgc1()->setCurrentIndex(1);
    EXPECT_EQ(Shown(1), QStringList({"A01|3"}));
    EXPECT_EQ(Totals(1), QStringList({"记录数", "1", "出货数量", "3"}));
    form->pgc1()->setCurrentIndex(2);
    EXPECT_EQ(Shown(2, 3), QStringList({"B01|7"}));
    EXPECT_EQ(Page(2)->DBGrid1()->DataSet()->FieldNames(),
              QStringList({"商品编号", "商品名称", "原库存", "盘点数量", "差异数量", "单价", "差异金额",
                           "盘点时间"}));
    EXPECT_EQ(Shown(2, 2), QStringList({"B01|4"}));
    // Back on the first page, with its own period.
    Page(0)->dtpBegin()->setDate(kToday.addDays(-1));
    form->pgc1()->setCurrentIndex(0);
    EXPECT_EQ(Shown(0), QStringList({"A01|100", "A01|5", "B01|-2", "C01|10"}));
}

TEST_F(QStorTest, TheExportStartsWithTheGoodsCode) {
    Open();
    const QString file = Dir() + QStringLiteral("history");
    // The name is queued without an extension; the window writes it with ".xlsx" added, as the
    // next check expects.
    dialogs.QueueFileName(file);
    Page(0)->btnExcel()->click();
    ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral(".xlsx")));
    const QStringList strings = SheetTexts(file + QStringLiteral(".xlsx"));
    // The first six texts are the title row, so the export must lead with the goods code.
    ASSERT_GE(strings.size(), 6);
    EXPECT_EQ(strings.mid(0, 6),
              QStringList({"商品编号", "商品名称", "进货数量", "单价", "金额", "进货时间"}));
}

} // namespace
