#pragma once
// Pages painted the same way for the printer and for a PDF file: the painter, millimetres and fonts.
#include <QString>
#include <functional>

class QFont;
class QPageLayout;
class QPagedPaintDevice;
class QPainter;

// Paints every page on a device whose page layout is set; starts a new page with device.newPage().
using TPagePainter = std::function<void(QPagedPaintDevice& device, QPainter& painter)>;

// Begins a painter on the device and runs paint; EAppError when the device cannot be painted on (a PDF file
// that cannot be written).
void PaintPages(QPagedPaintDevice& device, const TPagePainter& paint);

// Writes the pages to a new PDF file at path with the given page layout and document title.
void WritePdfPages(const QString& path, const QString& title, const QPageLayout& layout,
                   const TPagePainter& paint);

// Millimetres in the painter's units on this device.
double MmToUnits(const QPagedPaintDevice& device, double mm);

// The program's printing font: a Chinese face wherever one is installed, at the size in points.
QFont PaperFont(double pointSize, bool bold = false);

// A quantity or amount as the program shows numbers: no exponent, no trailing zeros.
QString PaperNumber(double value);
