#pragma once
// A stock document and a stocktake count sheet as they are printed: what goes on the paper, the pages, and
// the PDF file.
#include "common/Currency.h"

#include <QDateTime>
#include <QString>
#include <vector>

class QPageLayout;
class QPagedPaintDevice;
class QPainter;
struct TPaperTable;

// One line of a printed document.
struct TBillPrintLine {
    QString code, name;
    double qty = 0;
    TCurrency price, amount;
    bool hasPrice = false;
};

// What a printed document shows.
struct TBillPrint {
    QString shopName, billNo, kindCaption, operatorName, remark;
    QDateTime when;
    bool withPrices = false;
    std::vector<TBillPrintLine> lines;
};

// One goods record of a count sheet.
struct TCountSheetLine {
    QString Code, Name, Stock;
};

struct TCountSheet {
    QString ShopName;
    QString GroupName; // the group the stocktake lists
    QDateTime When;
    bool WithStock = true; // a blind count leaves the stock off, so that the counter is not led by it
    std::vector<TCountSheetLine> Lines;
};

// The shop's name from the settings ("" when none is set).
QString ShopName();

// A4 upright with margins for a binder.
QPageLayout BillPageLayout();

TPaperTable BillPaper(const TBillPrint& bill);
TPaperTable CountSheetPaper(const TCountSheet& sheet);

void PaintBill(QPagedPaintDevice& device, QPainter& painter, const TBillPrint& bill);
void PaintCountSheet(QPagedPaintDevice& device, QPainter& painter, const TCountSheet& sheet);

// Writes the document's pages to a PDF file; EAppError when the file cannot be written.
void WriteBillPdf(const TBillPrint& bill, const QString& path);
void WriteCountSheetPdf(const TCountSheet& sheet, const QString& path);
