#pragma once
// A stock document or a count sheet on paper: its print preview (from which it is printed) and its export
// to a PDF file.
#include "stock/BillPrint.h"

// The print preview of the document; the user prints from it.
void PreviewBill(const TBillPrint& bill);
// "导出PDF": asks for the file and writes the document's pages to it.
void ExportBillPdf(const TBillPrint& bill);
void PreviewCountSheet(const TCountSheet& sheet);
