#include "common/Currency.h"

#include <cmath>

TCurrency TCurrency::FromDouble(double value) {
    // Rounds half away from zero: 1.23456 gives 12345.6, which becomes 12346 units.
    return FromUnits(std::llround(value * 10000.0));
}

bool TCurrency::TryParse(const QString& text, TCurrency& out) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    int i = 0;
    bool negative = false;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        negative = t[0] == QLatin1Char('-');
        ++i;
    }
    int64_t whole = 0, frac = 0;
    int fracDigits = 0, digits = 0;
    bool seenPoint = false, roundUp = false;
    for (; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            continue;
        }
        // isDigit also accepts non-ASCII digits; the code check keeps only '0' to '9', so a
        // full-width digit ends the loop.
        if (!ch.isDigit() || ch.unicode() > '9') break;
        const int d = ch.unicode() - '0';
        ++digits;
        if (!seenPoint) {
            // Stops before the whole part grows past what still fits once multiplied by 10000 and
            // given a fraction; such text counts as no number.
            if (whole > (INT64_MAX / 10000 - 9) / 10) return false;
            whole = whole * 10 + d;
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (fracDigits == 4) {
            roundUp = d >= 5;
            ++fracDigits;
        }
    }
    if (digits == 0) return false;
    if (i < t.size()) {
        // allow an exponent form such as "1e+20" only through the floating path
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok) return false;
        out = FromDouble(d);
        return true;
    }
    // Pads the fraction to four digits: "12.5" gives frac 5000 and 125000 units.
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    int64_t units = whole * 10000 + frac + (roundUp ? 1 : 0);
    out = FromUnits(negative ? -units : units);
    return true;
}

TCurrency TCurrency::Times(TCurrency o) const {
    const __int128 product = __int128(m_units) * o.m_units;
    const __int128 half = 5000;
    // Each factor carries ×10000, so the product carries ×10^8: 1.5 × 0.0003 is 15000 × 3 = 45000,
    // and (45000 + 5000) / 10000 gives 5 units, which is 0.0005.
    const __int128 rounded = product >= 0 ? (product + half) / 10000 : (product - half) / 10000;
    return FromUnits(int64_t(rounded));
}

QString TCurrency::ToString() const {
    const bool negative = m_units < 0;
    // Negating in unsigned arithmetic keeps the smallest int64 from overflowing.
    const uint64_t a = negative ? uint64_t(0) - uint64_t(m_units) : uint64_t(m_units);
    QString s = QString::number(a / 10000);
    uint64_t frac = a % 10000;
    if (frac) {
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        // Trailing zeros of the fraction are cut: 12500 units give frac 2500 and print as "1.25".
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return negative ? QLatin1Char('-') + s : s;
}
