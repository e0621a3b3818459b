/*
 * Gives SQL on a connection the Jet-style scalar functions, the jet_cursum aggregate and the
 * program's text collation, all registered by RegisterJetFunctions. The helpers near the top turn
 * an sqlite3_value into a number (numbers, numeric text or date text) or into text, and into a
 * text or error result. Most functions first answer NULL with NULL, then convert their arguments,
 * then return a value or the type-mismatch error. jet_cursum keeps its per-group running total in
 * SQLite's aggregate context and turns it into decimal text only in its final step. A connection
 * needs the registration before it prepares a statement that names any of these, or SQLite will
 * not know the name.
 */
#include "data/JetFunctions.h"
#include "data/sqlite/SqliteInternal.h"

#include "common/Currency.h"
#include "common/Seams.h"
#include "common/UException.h"
#include "data/TextOrder.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <sqlite3.h>

namespace {

const QDate kEpoch(1899, 12, 30);

QString TypeMismatch() {
    return QStringLiteral("Data type mismatch in criteria expression.");
}

// ---- value helpers on sqlite3_value ----

bool IsNumericText(const QString& t, double& out) {
    bool ok = false;
    const QString s = t.trimmed();
    if (s.isEmpty()) return false;
    out = s.toDouble(&ok);
    return ok;
}

// A numeric view of an argument: numbers as they are, numeric text converted, date text as its day number.
bool ArgNumber(sqlite3_value* v, double& out) {
    // Numeric text is tried before date text, so "45000" is a number and never a date. NULL and
    // blobs have no numeric view.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        out = sqlite3_value_double(v);
        return true;
    case SQLITE_TEXT: {
        const QString t =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        return IsNumericText(t, out) || ParseDateText(t, out);
    }
    default:
        return false;
    }
}

// NULL gives an empty string. Integers keep every digit through int64, and text or blob bytes are
// read as UTF-8.
QString ArgText(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return NumberToText(sqlite3_value_double(v));
    case SQLITE_NULL:
        return {};
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                 sqlite3_value_bytes(v));
    }
}

void ResultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, because u is destroyed when this returns.
    sqlite3_result_text(ctx, u.constData(), u.size(), SQLITE_TRANSIENT);
}

void ResultError(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_error(ctx, u.constData(), u.size());
}

// Functions of one date-time argument: a NULL gives NULL, a value that is no date is a type mismatch.
template <class F> void DatePart(sqlite3_context* ctx, sqlite3_value* v, F f) {
    // An empty argument is not an error here; only a value with no numeric view is.
    if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
    double d = 0;
    if (!ArgNumber(v, d)) return ResultError(ctx, TypeMismatch());
    sqlite3_result_int(ctx, f(DaysToDateTime(d)));
}

// Taking the floor keeps only the day: at day number 45000.75, jet_date gives 45000 and jet_time
// gives 0.75.
void FnDate(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_double(ctx, std::floor(DateTimeToDays(Now())));
}
void FnTime(sqlite3_context* ctx, int, sqlite3_value**) {
    const double d = DateTimeToDays(Now());
    sqlite3_result_double(ctx, d - std::floor(d));
}
void FnNow(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_double(ctx, DateTimeToDays(Now()));
}
void FnHour(sqlite3_context* c, int, sqlite3_value** a) {
    DatePart(c, a[0], [](const QDateTime& t) { return t.time().hour(); });
}
void FnMinute(sqlite3_context* c, int, sqlite3_value** a) {
    DatePart(c, a[0], [](const QDateTime& t) { return t.time().minute(); });
}
void FnSecond(sqlite3_context* c, int, sqlite3_value** a) {
    DatePart(c, a[0], [](const QDateTime& t) { return t.time().second(); });
}
void FnDay(sqlite3_context* c, int, sqlite3_value** a) {
    DatePart(c, a[0], [](const QDateTime& t) { return t.date().day(); });
}
void FnMonth(sqlite3_context* c, int, sqlite3_value** a) {
    DatePart(c, a[0], [](const QDateTime& t) { return t.date().month(); });
}
void FnYear(sqlite3_context* c, int, sqlite3_value** a) {
    DatePart(c, a[0], [](const QDateTime& t) { return t.date().year(); });
}
// 1 = Sunday ... 7 = Saturday
void FnWeekDay(sqlite3_context* c, int, sqlite3_value** a) {
    // Qt numbers Monday 1 to Sunday 7, so % 7 + 1 maps Sunday 7 to 1, Monday 1 to 2 and Saturday 6
    // to 7.
    DatePart(c, a[0], [](const QDateTime& t) { return t.date().dayOfWeek() % 7 + 1; });
}

// Date formatting needs a pattern with at least one of y, m, d, h, n, s (any case) and a numeric
// view of the value. Anything else, including the one-argument form and a pattern such as "0.00",
// returns the value's plain text.
void FnFormat(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const QString pattern = argc > 1 ? ArgText(a[1]) : QString();
    double d = 0;
    static const QRegularExpression dateTokens(QStringLiteral("[ymdhns]"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (!pattern.isEmpty() && pattern.contains(dateTokens) && ArgNumber(a[0], d))
        return ResultText(ctx, FormatDays(d, pattern));
    ResultText(ctx, ArgText(a[0]));
}

// Str(n): one blank for the sign of a non-negative number.
void FnStr(sqlite3_context* ctx, int, sqlite3_value** a) {
    // An INTEGER keeps its exact digits, and anything else goes through NumberToText, including
    // numeric or date text. Non-negative values get a leading blank: 5 gives " 5", -5 gives "-5".
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    double d = 0;
    if (!ArgNumber(a[0], d)) return ResultError(ctx, TypeMismatch());
    const QString digits = sqlite3_value_type(a[0]) == SQLITE_INTEGER
                               ? QString::number(sqlite3_value_int64(a[0]))
                               : NumberToText(d);
    ResultText(ctx, d < 0 ? digits : QLatin1Char(' ') + digits);
}

// Jet's "+": two texts concatenate, a NULL gives NULL, otherwise numbers add (numeric text counts as number).
void FnAdd(sqlite3_context* ctx, int, sqlite3_value** a) {
    // When both sides are text, the raw bytes are joined even if both read as numbers, so '1' +
    // '2' is '12'.
    const int t0 = sqlite3_value_type(a[0]), t1 = sqlite3_value_type(a[1]);
    if (t0 == SQLITE_NULL || t1 == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (t0 == SQLITE_TEXT && t1 == SQLITE_TEXT) {
        const int n0 = sqlite3_value_bytes(a[0]), n1 = sqlite3_value_bytes(a[1]);
        std::string s(reinterpret_cast<const char*>(sqlite3_value_text(a[0])), size_t(n0));
        s.append(reinterpret_cast<const char*>(sqlite3_value_text(a[1])), size_t(n1));
        return sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
    }
    if (t0 == SQLITE_INTEGER && t1 == SQLITE_INTEGER) {
        long long r = 0;
        // An int64 overflow falls through to the real-number path. There INT64_MAX + 1 exceeds
        // 9e15 and so comes back as a real.
        if (!__builtin_add_overflow(sqlite3_value_int64(a[0]), sqlite3_value_int64(a[1]), &r))
            return sqlite3_result_int64(ctx, r);
    }
    double x = 0, y = 0;
    // Unlike ArgNumber, this reads numeric text only, so date text added to a number is a type
    // mismatch.
    auto num = [](sqlite3_value* v, double& out) {
        const int t = sqlite3_value_type(v);
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
            out = sqlite3_value_double(v);
            return true;
        }
        const QString s =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        return IsNumericText(s, out);
    };
    if (!num(a[0], x) || !num(a[1], y)) return ResultError(ctx, TypeMismatch());
    const double r = x + y;
    // The result is an integer only if it is whole, under 9e15 and neither side was a real: '2' +
    // 3 gives 5, while 2.0 + 3 gives 5.0.
    if (r == std::floor(r) && std::fabs(r) < 9.0e15 && t0 != SQLITE_FLOAT && t1 != SQLITE_FLOAT)
        return sqlite3_result_int64(ctx, static_cast<long long>(r));
    sqlite3_result_double(ctx, r);
}

// Jet's "&": concatenation with NULL as the empty text.
void FnCat(sqlite3_context* ctx, int, sqlite3_value** a) {
    // A single NULL counts as empty text: NULL & 'a' gives 'a'.
    if (sqlite3_value_type(a[0]) == SQLITE_NULL && sqlite3_value_type(a[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    ResultText(ctx, ArgText(a[0]) + ArgText(a[1]));
}

// "/" always divides as real numbers.
void FnDiv(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_type(a[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    double x = 0, y = 0;
    if (!ArgNumber(a[0], x) || !ArgNumber(a[1], y)) return ResultError(ctx, TypeMismatch());
    // A zero divisor is reported as an error instead of returning infinity or NaN. Otherwise 7 / 2
    // gives 3.5, even for two integers.
    if (y == 0) return ResultError(ctx, QStringLiteral("Division by zero"));
    sqlite3_result_double(ctx, x / y);
}

void FnLeft(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // The count is read as an int, so a NULL count becomes 0 and gives empty text. Qt returns the
    // whole string when the count is past the end or negative, and it counts UTF-16 units.
    ResultText(ctx, ArgText(a[0]).left(sqlite3_value_int(a[1])));
}
void FnRight(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    ResultText(ctx, ArgText(a[0]).right(sqlite3_value_int(a[1])));
}
void FnCStr(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    ResultText(ctx, ArgText(a[0]));
}
void FnVal(sqlite3_context* ctx, int, sqlite3_value** a) {
    // Only a leading plain decimal is read, with no exponent and no date: " -3.5kg" gives -3.5.
    // Text with no leading number, and NULL, give 0.0 and never NULL.
    static const QRegularExpression lead(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const auto m = lead.match(ArgText(a[0]));
    sqlite3_result_double(ctx, m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0);
}
void FnInt(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    double d = 0;
    if (!ArgNumber(a[0], d)) return ResultError(ctx, TypeMismatch());
    // floor, not truncation: -2.5 gives -3.
    sqlite3_result_int64(ctx, static_cast<long long>(std::floor(d)));
}
void FnCDate(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    double d = 0;
    if (!ArgNumber(a[0], d)) return ResultError(ctx, TypeMismatch());
    sqlite3_result_double(ctx, d);
}

// Used by the triggers of date-time columns: a date text written into such a column becomes its day number.
void FnCvDate(sqlite3_context* ctx, int, sqlite3_value** a) {
    // Non-text values pass through unchanged. Blank text becomes NULL, numeric text wins over date
    // text ('45000' gives 45000.0), and other text fails the write with a type mismatch.
    if (sqlite3_value_type(a[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, a[0]);
        return;
    }
    const QString t = ArgText(a[0]);
    double d = 0;
    if (t.trimmed().isEmpty()) return sqlite3_result_null(ctx);
    if (IsNumericText(t, d) || ParseDateText(t, d)) return sqlite3_result_double(ctx, d);
    ResultError(ctx, TypeMismatch());
}

} // namespace

namespace {

// jet_cursum(x): the total of a column in currency units (four decimals) summed as whole numbers, so that
// 0.1 + 0.2 is 0.3 and a long column does not drift; texts that read as numbers count, others do not.
// The total comes back as exact decimal text.
struct TCurSum {
    // units holds the total in ten-thousandths. overflow never resets once set, so the final step
    // reports the error even if later rows would fit.
    int64_t units = 0;
    bool overflow = false;
};

void CurSumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // SQLite zero-fills this block on the group's first row, which gives a total of 0 with no
    // overflow.
    auto* sum = static_cast<TCurSum*>(sqlite3_aggregate_context(ctx, sizeof(TCurSum)));
    if (!sum) return sqlite3_result_error_nomem(ctx);
    TCurrency value;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
        int64_t units = 0;
        // An integer becomes units by multiplying by 10000, so 3 adds 30000. A product past int64
        // marks overflow and adds nothing.
        if (__builtin_mul_overflow(int64_t(v), int64_t(10000), &units)) {
            sum->overflow = true;
            return;
        }
        value = TCurrency::FromUnits(units);
        break;
    }
    case SQLITE_FLOAT:
        value = TCurrency::FromDouble(sqlite3_value_double(argv[0]));
        break;
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        // Text that does not parse as currency is skipped, as are NULLs and blobs.
        if (!TCurrency::TryParse(QString::fromUtf8(text, sqlite3_value_bytes(argv[0])), value)) return;
        break;
    }
    default:
        return;
    }
    int64_t total = 0;
    if (__builtin_add_overflow(sum->units, value.Units(), &total))
        sum->overflow = true;
    else
        sum->units = total;
}

void CurSumFinal(sqlite3_context* ctx) {
    // Size 0 returns null when no row ever reached the step. An empty group then totals "0"
    // formatted from zero units, not NULL.
    auto* sum = static_cast<TCurSum*>(sqlite3_aggregate_context(ctx, 0));
    if (sum && sum->overflow) return sqlite3_result_error(ctx, "integer overflow", -1);
    const QByteArray text = TCurrency::FromUnits(sum ? sum->units : 0).ToString().toUtf8();
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

int CollateText(void*, int na, const void* a, int nb, const void* b) {
    // The lengths are passed along because collation arguments are not NUL-terminated.
    return CompareTextUtf8(static_cast<const char*>(a), na, static_cast<const char*>(b), nb);
}

} // namespace

void RegisterTextOrder(sqlite3* db) {
    // The order is prepared here, so the collation callback never has to build it mid-statement.
    PrepareTextOrder(); // built once, before the first statement needs it
    if (sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, CollateText, nullptr) !=
        SQLITE_OK)
        throw EEngineError(QString::fromUtf8(sqlite3_errmsg(db)));
}

void RegisterJetFunctions(sqlite3* db) {
    struct Fn {
        const char* name;
        int args;
        bool deterministic;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    // jet_format is listed twice because SQLite picks the entry by argument count. jet_date,
    // jet_time and jet_now read the clock, so they are registered as not deterministic and SQLite
    // evaluates them on each call.
    static const Fn fns[] = {
        {"jet_date", 0, false, FnDate},    {"jet_time", 0, false, FnTime},
        {"jet_now", 0, false, FnNow},      {"jet_hour", 1, true, FnHour},
        {"jet_minute", 1, true, FnMinute}, {"jet_second", 1, true, FnSecond},
        {"jet_day", 1, true, FnDay},       {"jet_month", 1, true, FnMonth},
        {"jet_year", 1, true, FnYear},     {"jet_weekday", 1, true, FnWeekDay},
        {"jet_format", 1, true, FnFormat}, {"jet_format", 2, true, FnFormat},
        {"jet_str", 1, true, FnStr},       {"jet_add", 2, true, FnAdd},
        {"jet_cat", 2, true, FnCat},       {"jet_div", 2, true, FnDiv},
        {"jet_left", 2, true, FnLeft},     {"jet_right", 2, true, FnRight},
        {"jet_cstr", 1, true, FnCStr},     {"jet_val", 1, true, FnVal},
        {"jet_int", 1, true, FnInt},       {"jet_cdate", 1, true, FnCDate},
        {"jet_cvdate", 1, true, FnCvDate},
    };
    // The first failure throws, and the functions registered before it stay on the connection.
    for (const Fn& f : fns) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            throw EEngineError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    if (sqlite3_create_function_v2(db, "jet_cursum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                   CurSumStep, CurSumFinal, nullptr) != SQLITE_OK)
        throw EEngineError(QString::fromUtf8(sqlite3_errmsg(db)));
    RegisterTextOrder(db); // the statements' "order by" names it
}
