#include "stock/BillPaper.h"

#include "common/UException.h"
#include "stock/BillPreview.h"
#include "stock/BillPrint.h"
#include "stock/UntBill.h"

namespace {

// A stored document as it goes on paper, with the shop's name from the settings.
TBillPrint StoredBill(const QString& billNo) {
    if (billNo.isEmpty()) throw EAppError(QStringLiteral("请先选择单据!"));
    TBillPrint bill = BillPrintOf(billNo);
    if (bill.shopName.isEmpty()) bill.shopName = ShopName();
    return bill;
}

} // namespace

void PreviewStoredBill(const QString& billNo) {
    PreviewBill(StoredBill(billNo));
}

void ExportStoredBillPdf(const QString& billNo) {
    ExportBillPdf(StoredBill(billNo));
}
