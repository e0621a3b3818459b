/*
 * Builds a TPaperTable from a TBillPrint or a TCountSheet: shop name, title, info lines, columns,
 * rows, a totals row and a signature line. PaintPaperTable then draws that table on a paged
 * device. Preview painting and PDF writing both go through PaintBill and PaintCountSheet, so the
 * printout and the file match. Every page uses BillPageLayout. ShopName reads the shop name from
 * SysSet.
 */
#include "stock/BillPrint.h"

#include "common/PaperPages.h"
#include "data/MD.h"
#include "stock/PaperTable.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>

namespace {

QString PriceText(TCurrency value) {
    // Prices read with their cents, as on a shop's receipt; finer prices keep their digits.
    return value.Units() % 100 == 0 ? QString::number(value.ToDouble(), 'f', 2) : value.ToString();
}

// An invalid time prints as blank, not as an invalid date string.
QString WhenText(const QDateTime& when) {
    return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

} // namespace

// With no SysSet row the name is empty; surrounding blanks are trimmed in both cases.
QString ShopName() {
    // A result set of its own: a caller may be walking QueryData.
    TResultSet rs(gDbAccess->Connection);
    gDbAccess->OpenInto(&rs, QStringLiteral("select ShopName from SysSet"));
    const QString name = rs.RecordCount() > 0 ? rs.Text(0, 0) : QString();
    rs.Close();
    return name.trimmed();
}

// QMarginsF is ordered left, top, right, bottom, so the 20 mm margin is the left edge.
QPageLayout BillPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 15, 15, 15),
                       QPageLayout::Millimeter);
}

// The name column is 4.4 wide without prices and narrows to 3.2 when the 单价 and 金额 columns are
// added.
TPaperTable BillPaper(const TBillPrint& bill) {
    TPaperTable t;
    t.ShopName = bill.shopName;
    t.Title = bill.kindCaption;
    t.Info.push_back(
        {QStringLiteral("单号: ") + bill.billNo, QStringLiteral("日期: ") + WhenText(bill.when)});
    t.Info.push_back({QStringLiteral("经手人: ") + bill.operatorName});
    if (!bill.remark.trimmed().isEmpty())
        t.Info.push_back({QStringLiteral("备注: ") + bill.remark.simplified()});
    t.Columns = {{QStringLiteral("序号"), 0.6, true},
                 {QStringLiteral("商品编号"), 2.2, false},
                 {QStringLiteral("商品名称"), bill.withPrices ? 3.2 : 4.4, false},
                 {QStringLiteral("数量"), 1.2, true}};
    if (bill.withPrices)
        t.Columns.insert(t.Columns.end(),
                         {{QStringLiteral("单价"), 1.3, true}, {QStringLiteral("金额"), 1.5, true}});
    // The quantity total counts every line. The amount total counts only priced lines, so an
    // unpriced line adds to 数量 but not to 金额. Serial numbers start at 1.
    double quantity = 0;
    TCurrency amount;
    int n = 0;
    for (const TBillPrintLine& line : bill.lines) {
        QStringList row{QString::number(++n), line.code, line.name, PaperNumber(line.qty)};
        if (bill.withPrices) {
            // A line without a price leaves both its price and its amount cells blank.
            row << (line.hasPrice ? PriceText(line.price) : QString())
                << (line.hasPrice ? PriceText(line.amount) : QString());
            if (line.hasPrice) amount += line.amount;
        }
        quantity += line.qty;
        t.Rows.push_back(row);
    }
    // The totals row has one cell per column: the label under 序号, the line count under 商品编号, a
    // blank under the name and the quantity sum under 数量. For example, lines of 2, 1.5 and 4 give
    // "3 种" and PaperNumber(7.5). With prices, a blank under 单价 and the amount sum under 金额
    // follow.
    t.Totals = {QStringLiteral("合计"), QStringLiteral("%1 种").arg(bill.lines.size()), QString(),
                PaperNumber(quantity)};
    if (bill.withPrices) t.Totals << QString() << PriceText(amount);
    t.Signatures = QStringLiteral("经手人签字: ______________        收货/发货人签字: ______________");
    return t;
}

// 现有库存 appears only when WithStock is set. 实盘数量 and 备注 are always added but left empty, so each
// row holds three or four texts.
TPaperTable CountSheetPaper(const TCountSheet& sheet) {
    TPaperTable t;
    t.ShopName = sheet.ShopName;
    t.Title = QStringLiteral("盘点表");
    t.Info.push_back(
        {QStringLiteral("分组: ") + sheet.GroupName, QStringLiteral("打印时间: ") + WhenText(sheet.When)});
    t.Columns = {{QStringLiteral("序号"), 0.6, true},
                 {QStringLiteral("商品编号"), 2.2, false},
                 {QStringLiteral("商品名称"), sheet.WithStock ? 3.4 : 4.6, false}};
    if (sheet.WithStock) t.Columns.push_back({QStringLiteral("现有库存"), 1.2, true});
    t.Columns.insert(t.Columns.end(),
                     {{QStringLiteral("实盘数量"), 1.4, true}, {QStringLiteral("备注"), 1.6, false}});
    int n = 0;
    for (const TCountSheetLine& line : sheet.Lines) {
        QStringList row{QString::number(++n), line.Code, line.Name};
        if (sheet.WithStock) row << line.Stock;
        t.Rows.push_back(row); // the count and the remark are written in by hand
    }
    // Rows are 9 mm high, which leaves room for the hand-written counts and remarks.
    t.RowHeightMm = 9;
    t.Signatures =
        QStringLiteral("盘点人: ______________    复核人: ______________    盘点日期: ______________");
    return t;
}

void PaintBill(QPagedPaintDevice& device, QPainter& painter, const TBillPrint& bill) {
    PaintPaperTable(device, painter, BillPaper(bill));
}

void PaintCountSheet(QPagedPaintDevice& device, QPainter& painter, const TCountSheet& sheet) {
    PaintPaperTable(device, painter, CountSheetPaper(sheet));
}

// The PDF uses the same title, layout and painter as the preview, so the file matches what was
// previewed.
void WriteBillPdf(const TBillPrint& bill, const QString& path) {
    WritePdfPages(path, bill.kindCaption + QLatin1Char(' ') + bill.billNo, BillPageLayout(),
                  [&](QPagedPaintDevice& device, QPainter& painter) { PaintBill(device, painter, bill); });
}

void WriteCountSheetPdf(const TCountSheet& sheet, const QString& path) {
    WritePdfPages(
        path, QStringLiteral("盘点表"), BillPageLayout(),
        [&](QPagedPaintDevice& device, QPainter& painter) { PaintCountSheet(device, painter, sheet); });
}
