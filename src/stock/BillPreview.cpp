/*
 * These functions link print data to the shared preview and PDF helpers. Each one passes the A4
 * layout and a painter callback that draws the document or count sheet, so screen and file come
 * from the same drawing.
 */
#include "stock/BillPreview.h"

#include "common/PrintPreview.h"

#include <QPageLayout>

void PreviewBill(const TBillPrint& bill) {
    PreviewPages(bill.kindCaption + QLatin1Char(' ') + bill.billNo, BillPageLayout(),
                 [&](QPagedPaintDevice& device, QPainter& painter) { PaintBill(device, painter, bill); });
}

void ExportBillPdf(const TBillPrint& bill) {
    ExportPdf([&](const QString& path) { WriteBillPdf(bill, path); });
}

void PreviewCountSheet(const TCountSheet& sheet) {
    PreviewPages(
        QStringLiteral("盘点表"), BillPageLayout(),
        [&](QPagedPaintDevice& device, QPainter& painter) { PaintCountSheet(device, painter, sheet); });
}
