#pragma once
// Printing pages the core paints: the print preview, from which the user prints, and the export to a PDF
// file chosen in the save dialog.
#include "common/PaperPages.h"

#include <QString>
#include <functional>

class QPageLayout;
class QPrintPreviewDialog;

// Shows the pages in a print preview (object name "PrintPreview") on a printer set to layout; printing from
// it paints them again for the printer. Returns when the preview closes.
void PreviewPages(const QString& title, const QPageLayout& layout, const TPagePainter& paint);

// Asks for a PDF file's name ("导出PDF"), writes it with write(name) and tells where it went. Returns the
// name written; empty when the user cancelled. A failing write raises its error and tells nothing.
QString ExportPdf(const std::function<void(const QString& path)>& write);
