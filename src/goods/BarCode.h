#pragma once
// A goods code as a bar code: EAN-13 for a valid EAN-13 number, Code 128 for anything else it can hold.
#include <QString>
#include <vector>

class QPainter;
class QRectF;

// Thirteen digits whose last one is the check digit of the first twelve.
bool IsEan13(const QString& code);

struct TBarCode {
    bool Valid = false;
    bool Ean13 = false;
    int Modules = 0; // the symbol's width in narrowest bars, without its quiet zones
    // Each bar as its first module and its width in modules.
    std::vector<std::pair<int, int>> Bars;
    QString Error; // why a code has no bar code
};

TBarCode EncodeBarCode(const QString& code);

// The modules of quiet zone a scanner needs on each side.
int QuietModules(const TBarCode& bars);

// Draws the bars centred in rect, each module a whole number of device units so that no bar blurs; as wide
// as rect allows with the quiet zones kept, but a module no wider than maxModule units (a short code drawn
// across the whole label reads worse, not better). Returns false when rect is too narrow for one unit a
// module.
bool PaintBarCode(QPainter& painter, const QRectF& rect, const TBarCode& bars, double maxModule);
