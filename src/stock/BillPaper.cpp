#include "stock/BillPaper.h"

#include "common/Seams.h"
#include "common/UException.h"
#include "common/UntPublic.h"

// The page painter (PreviewBill, WriteBillPdf) is reached from these two functions only.
bool BillPaperLinked() {
    return false;
}

void SendBillToPaper(const TBillPrint& doc, const QString& pdfPath) {
    Q_UNUSED(pdfPath);
    throw EAppError(QStringLiteral("本版本不含单据打印，不能打印单据 %1!").arg(doc.billNo));
}

void PreviewStoredBill(const QString& billNo) {
    if (billNo.isEmpty()) throw EAppError(QStringLiteral("请先选择单据!"));
    SendBillToPaper(BillPrintOf(billNo), QString());
}

void ExportStoredBillPdf(const QString& billNo) {
    if (billNo.isEmpty()) throw EAppError(QStringLiteral("请先选择单据!"));
    const TBillPrint doc = BillPrintOf(billNo);
    const QString path = FileDialogs()->SaveFileName(
        QStringLiteral("导出PDF"), QStringLiteral("PDF文件 (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty()) return;
    SendBillToPaper(doc, path);
    ShowInfo(QStringLiteral("单据 %1 已导出到 %2").arg(billNo, path));
}
