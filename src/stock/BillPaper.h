#pragma once
// The stock documents' way to paper: a stored document shown in the print preview or written as a PDF.
#include "stock/UntBill.h"

#include <QString>

// Whether this build holds the document page painter; without it the print buttons are not shown.
bool BillPaperLinked();
// Hands a document to the page painter: the print preview when pdfPath is empty, else the PDF file.
void SendBillToPaper(const TBillPrint& doc, const QString& pdfPath);

// The print preview of a stored document.
void PreviewStoredBill(const QString& billNo);
// Asks for a file name ("导出PDF") and writes the stored document there; cancelling writes nothing.
void ExportStoredBillPdf(const QString& billNo);
