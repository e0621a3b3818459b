/*
 * Turns a goods code into bars measured in whole modules, then paints them aligned to device
 * units. EncodeBarCode uses EAN-13 when IsEan13 accepts the code and Code 128 otherwise. It has
 * zint render the symbol as vector rectangles and converts each rectangle's position and width
 * into modules. PaintBarCode scales those modules by one whole unit size chosen from the target
 * rectangle.
 */
#include "goods/BarCode.h"

#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <memory>
#include <zint.h>

namespace {

// Lets the unique_ptr free the zint symbol on every return path of EncodeBarCode.
struct TZintDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

bool IsEan13(const QString& code) {
    if (code.size() != 13) return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        const QChar c = code[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        // Weights alternate 1, 3 from the first digit. For 4006381333931 the first twelve give
        // 4+0+0+18+3+24+1+9+3+9+9+9 = 89, so the check is (10 - 9) % 10 = 1, matching the last
        // digit.
        if (i < 12) sum += (c.unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    }
    // The outer % 10 makes a sum that is a multiple of 10 give check digit 0, not 10.
    return (10 - sum % 10) % 10 == code[12].unicode() - '0';
}

TBarCode EncodeBarCode(const QString& code) {
    TBarCode out;
    if (code.isEmpty()) {
        out.Error = QStringLiteral("编号为空");
        return out;
    }
    out.Ean13 = IsEan13(code);
    std::unique_ptr<zint_symbol, TZintDeleter> symbol(ZBarcode_Create());
    symbol->symbology = out.Ean13 ? BARCODE_EANX : BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0; // the code is written under the bars in the label's own font
    // zint adds the check digit itself and, in some versions, refuses a given one.
    const QByteArray data = (out.Ean13 ? code.left(12) : code).toUtf8();
    const int error = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                      int(data.size()));
    // Codes below ZINT_ERROR are warnings and still give a bar code; a missing vector counts as a
    // failure.
    if (error >= ZINT_ERROR || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
        out.Error = QString::fromUtf8(symbol->errtxt);
        return out;
    }
    // The vector's bars come in its own units; the symbol's width in modules gives their size.
    float left = 0, right = 0;
    bool first = true;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        // `first` seeds the extent with the first rectangle, so left and right span every bar
        // whatever their order.
        left = first ? r->x : std::min(left, r->x);
        right = first ? r->x + r->width : std::max(right, r->x + r->width);
        first = false;
    }
    out.Modules = symbol->width;
    if (first || out.Modules <= 0 || right <= left) {
        out.Error = QStringLiteral("条码无内容");
        return out;
    }
    // Vector units per module. For example, a span of 190 units over 95 modules gives 2, so a bar
    // at offset 6 and width 4 becomes module 3, two modules wide.
    const double unit = double(right - left) / out.Modules;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        out.Bars.emplace_back(int(std::lround((r->x - left) / unit)), int(std::lround(r->width / unit)));
    // Pairs sort by their first module, so the bars run left to right.
    std::sort(out.Bars.begin(), out.Bars.end());
    out.Valid = true;
    return out;
}

int QuietModules(const TBarCode& bars) {
    return bars.Ean13 ? 11 : 10;
}

bool PaintBarCode(QPainter& painter, const QRectF& rect, const TBarCode& bars, double maxModule) {
    if (!bars.Valid) return false;
    // The painter's transformation is a translation, so one unit is one device unit.
    const int total = bars.Modules + 2 * QuietModules(bars);
    // For example, a 300-unit rect and an EAN-13 of 95 modules gives 95 + 22 = 117 modules with
    // quiet zones and floor(300/117) = 2. With maxModule 3 the unit stays 2; a 100-unit rect gives
    // 0 and the function returns false.
    const int unit = std::min(int(std::floor(rect.width() / total)), std::max(1, int(std::floor(maxModule))));
    if (unit < 1) return false;
    // Only the bars are centred, and the edge is rounded so every bar starts on a whole unit. In
    // the example, 300 - 190 = 110 leaves 55 units on the left.
    const double left = std::round(rect.left() + (rect.width() - double(bars.Modules * unit)) / 2);
    const double top = std::round(rect.top());
    const double height = std::round(rect.height());
    for (const auto& [start, width] : bars.Bars)
        painter.fillRect(QRectF(left + start * unit, top, width * unit, height), Qt::black);
    return true;
}
