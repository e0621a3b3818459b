/*
 * Converts between QDateTime and day numbers counted from 1899-12-30, with the time of day as the
 * fraction. It also reads date text in a year-first form or the user's short date form, and writes
 * day numbers as fixed text or through a Jet date pattern. DateTimeToDays drops milliseconds and
 * rounds through 15 significant digits. DaysToDateTime rounds to the nearest second, so a moment
 * stored and read back comes out in the same second. ParseDateText, DaysToText and FormatDays all
 * go through these two conversions.
 */
#include "data/JetFunctions.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);

// Years below 30 become 20xx and 30 to 99 become 19xx, so 29 gives 2029 and 45 gives 1945; years
// of 100 or more pass unchanged.
int ToTwoDigitYear(int year) {
    return year < 30 ? 2000 + year : (year < 100 ? 1900 + year : year);
}

} // namespace

double DateTimeToDays(const QDateTime& dt) {
    // Moments are kept to the second, as the day numbers the program writes into SQL text: in the shortest
    // form with 15 significant digits, so that a period's end written as text equals a moment stamped in
    // that very second.
    const double whole = double(kEpoch.daysTo(dt.date()));
    // The integer division drops milliseconds before scaling, so 12:00:00.750 gives 43200 / 86400
    // = 0.5.
    const double frac = (dt.time().msecsSinceStartOfDay() / 1000) / 86400.0;
    // Day 1 at 06:00:00 gives whole 1 and frac 21600 / 86400 = 0.25, which prints as "1.25" and is
    // read back as 1.25.
    return QString::number(whole + frac, 'g', 15).toDouble();
}

QDateTime DaysToDateTime(double days) {
    // Round to the second; a value just below midnight belongs to the next day.
    const long long secs = std::llround(days * 86400.0);
    long long whole = secs / 86400;
    long long rest = secs % 86400;
    // C++ remainders keep the sign of the dividend. So -0.25 gives secs -21600, whole 0 and rest
    // -21600, which is moved to rest 64800 and whole -1: 18:00 on the day before the epoch.
    if (rest < 0) {
        rest += 86400;
        --whole;
    }
    return QDateTime(kEpoch.addDays(whole), QTime(0, 0).addSecs(int(rest)));
}

bool ParseDateText(const QString& text, double& days) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // A four-digit year, then month and day joined by "-", "/" or ".", optionally followed by a
    // space or "T" and h:m with optional seconds.
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    auto m = iso.match(t);
    if (m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        QTime tm(0, 0);
        if (!m.captured(4).isEmpty())
            tm = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                       m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        // QDate and QTime built from out-of-range parts are invalid, so month 13 or hour 25 fails
        // the parse rather than rolling over.
        if (!d.isValid() || !tm.isValid()) return false;
        days = DateTimeToDays(QDateTime(d, tm));
        return true;
    }
    // The user's short date form, optionally followed by a time.
    const QLocale loc = QLocale::system();
    const QString shortFmt = loc.dateFormat(QLocale::ShortFormat);
    // The whole text is tried first, then only the part before the first space, so a date followed
    // by a time can still be read.
    for (const QString& candidate : {t, t.section(QLatin1Char(' '), 0, 0)}) {
        QDate d = loc.toDate(candidate, shortFmt);
        // Retries the same pattern with the C locale when the system locale rejects the text.
        if (!d.isValid()) d = QLocale::c().toDate(candidate, shortFmt);
        if (!d.isValid()) continue;
        // When the short form has no four-digit year, the year is remapped through ToTwoDigitYear,
        // so a written "45" lands in 1945.
        if (!shortFmt.contains(QStringLiteral("yyyy"), Qt::CaseInsensitive))
            d = QDate(ToTwoDigitYear(d.year() % 100), d.month(), d.day());
        QTime tm(0, 0);
        // The date came from the first word only, so the rest must be a valid h:m:s or h:m time;
        // anything else fails the whole parse instead of being dropped.
        if (candidate != t) {
            const QString timePart = t.section(QLatin1Char(' '), 1).trimmed();
            tm = QTime::fromString(timePart, QStringLiteral("h:m:s"));
            if (!tm.isValid()) tm = QTime::fromString(timePart, QStringLiteral("h:m"));
            if (!tm.isValid()) return false;
        }
        days = DateTimeToDays(QDateTime(d, tm));
        return true;
    }
    return false;
}

QString DaysToText(double days) {
    const QDateTime dt = DaysToDateTime(days);
    if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString NumberToText(double value) {
    // Whole values below 1e15 are printed as integers, so 5.0 gives "5". Other values use
    // to_chars's shortest round-trip form, which always uses ".", whatever the locale.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<long long>(value));
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

QString FormatDays(double days, const QString& pattern) {
    const QDateTime dt = DaysToDateTime(days);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    bool afterHour = false;
    int i = 0;
    const int n = pattern.size();
    // Counts how many letters of kind c follow from i, ignoring case, so "yyyy" gives 4 and "Mm"
    // gives 2.
    auto run = [&](QChar c) {
        int k = i;
        while (k < n && pattern[k].toLower() == c)
            ++k;
        return k - i;
    };
    while (i < n) {
        const QChar c = pattern[i].toLower();
        const int len = (c == QLatin1Char('y') || c == QLatin1Char('m') || c == QLatin1Char('d') ||
                         c == QLatin1Char('h') || c == QLatin1Char('n') || c == QLatin1Char('s'))
                            ? run(c)
                            : 0;
        auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
        if (c == QLatin1Char('y')) {
            // Three or more y give the full year; one or two give its last two digits.
            out += len >= 3 ? QString::number(d.year()) : two(d.year() % 100);
        } else if (c == QLatin1Char('m')) {
            // An m run right after an hour run means minutes, as in "hh:mm"; elsewhere it means
            // the month.
            if (afterHour)
                out += len >= 2 ? two(t.minute()) : QString::number(t.minute());
            else
                out += len >= 2 ? two(d.month()) : QString::number(d.month());
        } else if (c == QLatin1Char('d')) {
            out += len >= 2 ? two(d.day()) : QString::number(d.day());
        } else if (c == QLatin1Char('h')) {
            out += len >= 2 ? two(t.hour()) : QString::number(t.hour());
        } else if (c == QLatin1Char('n')) {
            out += len >= 2 ? two(t.minute()) : QString::number(t.minute());
        } else if (c == QLatin1Char('s')) {
            out += len >= 2 ? two(t.second()) : QString::number(t.second());
        } else {
            // Literal characters are copied one at a time and skip the afterHour update below, so
            // the ":" in "hh:mm" does not stop mm from reading as minutes.
            out += pattern[i];
            ++i;
            continue;
        }
        // Any run other than h clears the flag, so in "hh dd mm" the mm is the month.
        afterHour = c == QLatin1Char('h');
        i += len;
    }
    return out;
}
