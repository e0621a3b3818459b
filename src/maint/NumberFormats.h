#pragma once
// What a cell's number format makes of a number: a date, a time of day, a number with its zero padding and
// decimals, or the plain value.
#include <QString>

enum class TDateKind { None, Date, Time };

// A cell's number format as far as the import shows it. Digits-only formats ("000000", "0.00", "#,##0")
// are shown as the spreadsheet shows them, but without the grouping commas, which would turn a number into
// text the data file cannot compare. Every other format (currency, percent, fractions, text) gives the
// value as the general format does.
struct TNumberFormat {
    TDateKind Date = TDateKind::None;
    bool Digits = false;         // a digits-only format
    bool NegativeDigits = false; // negative numbers follow it too, with a minus sign
    int IntDigits = 0;           // zeros before the point: the zero padding
    int MinDecimals = 0;
    int MaxDecimals = 0;
};

// A format code such as "yyyy-mm-dd" or "0.00"; quoted text, escaped characters and colours do not count,
// the first section decides.
TDateKind FormatKind(const QString& code);
// The formats every workbook knows by number (14 to 22 and the East Asian date formats).
TDateKind BuiltInKind(int id);
TNumberFormat ParseNumberFormat(const QString& code);
// A built-in format by its number: the dates and times above, and 1 to 4 ("0", "0.00", "#,##0",
// "#,##0.00").
TNumberFormat BuiltInFormat(int id);
// The cell's text for a number shown with that format; date1904 for workbooks that count from 1904.
QString FormattedNumber(double value, const TNumberFormat& format, bool date1904);
