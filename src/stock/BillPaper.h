#pragma once
// The stock documents' way to paper: a stored document shown in the print preview or written as a PDF.
#include <QString>

// The print preview of a stored document, from which it is printed.
void PreviewStoredBill(const QString& billNo);
// Asks for a file name ("导出PDF") and writes the stored document there; cancelling writes nothing.
void ExportStoredBillPdf(const QString& billNo);
