/*
 * Classifies spreadsheet number-format codes and renders cell numbers by them. FormatKind scans a
 * custom code's first section for date or time letters, skipping quoted text, escapes and
 * brackets. BuiltInKind maps built-in format ids by fixed ranges. ParseNumberFormat accepts only
 * plain digit patterns (0, #, ?, point and comma) and records their digit counts and whether
 * negatives follow them. FormattedNumber hands dates to SerialDateText, falls back to NumberText
 * for anything the pattern does not describe, and otherwise rounds through RoundedDigits and pads
 * to the recorded counts.
 */
#include "maint/NumberFormats.h"

#include "maint/SheetTable.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

// A date letter anywhere in the first section makes the result Date even when time letters are
// present; only time letters give Time; neither gives None.
TDateKind FormatKind(const QString& code) {
    bool date = false, time = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (c == QLatin1Char('"')) {
            // i lands on the closing quote, and the loop's ++i steps past it. An unclosed quote
            // ends the scan, keeping whatever was found before it.
            i = code.indexOf(QLatin1Char('"'), i + 1);
            if (i < 0) break;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i);
            if (close < 0) break;
            const QString inner = code.mid(i + 1, close - i - 1).toLower();
            if (!inner.isEmpty() && (inner[0] == QLatin1Char('h') || inner[0] == QLatin1Char('m') ||
                                     inner[0] == QLatin1Char('s')))
                time = true;
            // Brackets are skipped whole; only an elapsed part such as [h], [mm] or [ss] counts,
            // as Time. [Red] or [$-409] counts for nothing.
            i = close;
        } else if (c == QLatin1Char(';')) {
            break; // the first section decides
        } else if (c == QLatin1Char('y') || c == QLatin1Char('d')) {
            date = true;
        } else if (c == QLatin1Char('h') || c == QLatin1Char('s')) {
            time = true;
        } else if (c == QLatin1Char('m')) {
            // An "m" counts as a month unless an h or s came before it: "h:mm" stays Time, while
            // "m/d" is a Date.
            date = date || !time; // "m" after an hour is minutes, otherwise the month
        } else if (c == QLatin1Char('e') || c == QLatin1Char('g')) {
            // "e" is the era year of East Asian formats; "General" is not a date
            if (code.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
                i += 6;
            else if (c == QLatin1Char('e'))
                date = true;
        }
    }
    if (date) return TDateKind::Date;
    return time ? TDateKind::Time : TDateKind::None;
}

// Ids outside these ranges, including 0 and negatives, give None.
TDateKind BuiltInKind(int id) {
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return TDateKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return TDateKind::Time;
    return TDateKind::None;
}

namespace {

// The code's first and second sections (positive and negative numbers); quoted text keeps its ";".
QStringList Sections(const QString& code) {
    // The list always has at least one element, so sections[0] exists even for an empty code.
    // Quote characters stay in the text: `0;"a;b"` gives "0" and `"a;b"`.
    QStringList out{QString()};
    bool quoted = false;
    for (const QChar c : code) {
        if (c == QLatin1Char('"')) quoted = !quoted;
        if (c == QLatin1Char(';') && !quoted)
            out << QString();
        else
            out.last() += c;
    }
    return out;
}

// The placeholders of a digits-only section, colours removed; empty when the section shows anything else.
QString DigitsPattern(QString section) {
    // Bracketed parts made of letters and digits only, such as [Red], are dropped. Any other
    // character empties the result: "0.0%" gives "" and "#,##0.00" gives "#,##0.00".
    static const QString allowed = QStringLiteral("0#?.,");
    QString out;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('[')) {
            const qsizetype close = section.indexOf(QLatin1Char(']'), i);
            if (close < 0) return {};
            for (qsizetype j = i + 1; j < close; ++j)
                if (!section[j].isLetterOrNumber()) return {}; // a condition such as [>100]
            i = close;
        } else if (allowed.contains(c)) {
            out += c;
        } else {
            return {};
        }
    }
    const qsizetype point = out.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? out : out.left(point);
    // A comma at the end of the whole part (as in "0,") scales the number rather than grouping it,
    // so such a pattern is refused, as is a second point.
    if (out.count(QLatin1Char('.')) > 1 || whole.endsWith(QLatin1Char(','))) return {}; // "0," scales
    // A pattern needs at least one 0 or #, so "?.?" or "." alone is refused.
    if (!out.contains(QLatin1Char('0')) && !out.contains(QLatin1Char('#'))) return {};
    return out;
}

// |value| rounded half away from zero to decimals places, from its 15 significant digits as a spreadsheet
// keeps them: the whole digits and the decimal digits.
std::pair<QString, QString> RoundedDigits(double value, int decimals) {
    // Worked example: 2.675 with 2 decimals prints as "2.67500000000000e+00", so digits is
    // "267500000000000" and exponent 0. keep is 3, and digits[3] is '5', so the kept "267" rounds
    // up to "268", giving whole "2" and fraction "68". The 15-digit text absorbs the binary error
    // that would otherwise round down.
    const QString e = QString::number(std::fabs(value), 'e', 14); // "d.dddddddddddddde±XX"
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(1) + e.mid(2, ePos - 2);
    int exponent = e.mid(ePos + 1).toInt();
    // digits[0] stands for 10^exponent; keep those down to 10^-decimals.
    qsizetype keep = qsizetype(exponent) + 1 + decimals;
    // keep < 0 means the first digit lies more than one place below the last kept decimal: 0.0004
    // with 2 decimals gives keep -1 and so ("0", "00").
    if (keep < 0) return {QStringLiteral("0"), QString(decimals, QLatin1Char('0'))};
    // Large values need zeros after the 15 significant digits: 1e20 with 0 decimals needs keep 21.
    while (digits.size() < keep)
        digits += QLatin1Char('0');
    const bool up = keep < digits.size() && digits[keep] >= QLatin1Char('5');
    digits.truncate(keep);
    if (up) {
        qsizetype i = digits.size() - 1;
        // Carries ripple through nines: "999" rounded up becomes "000", and a '1' is prepended,
        // giving "1000". With keep 0, as for 0.006 with 2 decimals, digits is empty and becomes
        // "1".
        for (; i >= 0 && digits[i] == QLatin1Char('9'); --i)
            digits[i] = QLatin1Char('0');
        if (i >= 0)
            digits[i] = QChar(digits[i].unicode() + 1);
        else {
            digits.prepend(QLatin1Char('1'));
            ++exponent;
        }
    }
    // wholeCount < 0 means the kept digits all lie after the point and must be led by zeros: "1"
    // with 2 decimals gives fraction "01", so 0.006 renders as 0.01.
    const qsizetype wholeCount = digits.size() - decimals;
    QString whole = wholeCount > 0 ? digits.left(wholeCount) : QString();
    QString fraction =
        wholeCount >= 0 ? digits.mid(wholeCount) : QString(-wholeCount, QLatin1Char('0')) + digits;
    // Reduces an all-zero whole part, as from a value of 0, to a single "0".
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty()) whole = QStringLiteral("0");
    return {whole, fraction};
}

} // namespace

// Date kinds return at once with Digits false. A first section that is not a plain digit pattern
// also leaves Digits false, so FormattedNumber falls back to NumberText.
TNumberFormat ParseNumberFormat(const QString& code) {
    TNumberFormat f;
    f.Date = FormatKind(code);
    if (f.Date != TDateKind::None) return f;
    const QStringList sections = Sections(code);
    const QString pattern = DigitsPattern(sections[0]);
    if (pattern.isEmpty()) return f;
    f.Digits = true;
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? pattern : pattern.left(point);
    const QString fraction = point < 0 ? QString() : pattern.mid(point + 1);
    // Spreadsheets show at most 30 decimals; a longer code is no format a person made.
    f.IntDigits = int(std::min<qsizetype>(whole.count(QLatin1Char('0')), 30));
    f.MinDecimals = int(std::min<qsizetype>(fraction.count(QLatin1Char('0')), 30));
    f.MaxDecimals = int(std::min<qsizetype>(fraction.size() - fraction.count(QLatin1Char(',')), 30));
    // A second section shows negative numbers; only the same digits with a minus sign are followed.
    if (sections.size() < 2)
        f.NegativeDigits = true;
    else {
        // Colours are removed before the comparison: "0.00;[Red]-0.00" leaves "-0.00", which
        // matches. "0.00;(0.00)" does not match, so negative numbers are written by NumberText.
        QString negative = sections[1];
        negative.remove(QRegularExpression(QStringLiteral("\\[[A-Za-z0-9]*\\]")));
        f.NegativeDigits = negative.startsWith(QLatin1Char('-')) && DigitsPattern(negative.mid(1)) == pattern;
    }
    return f;
}

// Only ids 1 to 4 get a digit pattern; every other id carries just its date kind, with Digits
// false.
TNumberFormat BuiltInFormat(int id) {
    TNumberFormat f;
    f.Date = BuiltInKind(id);
    switch (id) {
    case 1:
    case 3:
        return ParseNumberFormat(QStringLiteral("0"));
    case 2:
    case 4:
        return ParseNumberFormat(QStringLiteral("0.00"));
    default:
        return f;
    }
}

QString FormattedNumber(double value, const TNumberFormat& format, bool date1904) {
    // Under the 1904 date system, 1462 is added to the serial first. The second argument is true
    // only for a Time kind with a serial below 1.
    if (format.Date != TDateKind::None)
        return SerialDateText(value + (date1904 ? 1462 : 0), format.Date == TDateKind::Time && value < 1);
    // NaN and infinities, codes without a digit pattern, and negatives whose section is not the
    // same pattern after a plain minus all go to NumberText.
    if (!std::isfinite(value) || !format.Digits || (value < 0 && !format.NegativeDigits))
        return NumberText(value);
    auto [whole, fraction] = RoundedDigits(value, format.MaxDecimals);
    // Trailing zeros are trimmed only down to MinDecimals: with "0.0#", 2.5 gives "2.5" and 2
    // gives "2.0".
    while (fraction.size() > format.MinDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // Pads the whole part with zeros to IntDigits: "000" turns 7 into "007".
    if (whole.size() < format.IntDigits)
        whole.prepend(QString(format.IntDigits - whole.size(), QLatin1Char('0')));
    QString text = fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
    // A negative value that rounds to all zeros loses its minus: -0.001 with "0.00" gives "0.00".
    const bool zero = !QString(whole + fraction).contains(QRegularExpression(QStringLiteral("[1-9]")));
    return value < 0 && !zero ? QLatin1Char('-') + text : text;
}
