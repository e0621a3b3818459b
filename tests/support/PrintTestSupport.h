#pragma once
// Driving the print preview from inside its loop; a test that includes this links Qt6::PrintSupport.
#include "support/GuiTestSupport.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

// The preview shown now: how many pages it shows, and its pages printed to a PDF file at pdf, as the
// printer would get them. The preview is closed.
inline int PrintPreviewTo(const QString& pdf) {
    auto* preview = qobject_cast<QPrintPreviewDialog*>(ActiveModal());
    if (!preview) {
        ADD_FAILURE() << "no print preview";
        return -1;
    }
    EXPECT_EQ(preview->objectName(), QStringLiteral("PrintPreview"));
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    const int count = pages ? pages->pageCount() : -1;
    preview->printer()->setOutputFormat(QPrinter::PdfFormat);
    preview->printer()->setOutputFileName(pdf);
    if (pages) pages->print();
    preview->reject();
    return count;
}
