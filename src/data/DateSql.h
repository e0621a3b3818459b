#pragma once
// Day numbers written with SQLite's own functions only, so that any SQLite client stamps and converts dates
// in the data file exactly as the program does.
#include <QString>

// The day number (from 1899-12-30, time as fraction) of a moment given as an integer SQL expression of local
// wall-clock seconds since 1970-01-01, kept to the second and rounded to 15 significant digits as
// DateTimeToDays does, to the same bit.
QString DayNumberSql(const QString& localSeconds);

// The day number of the current moment, SQLite's 'now' in local time; the column default of the movement
// tables.
QString NowDayNumberSql();

// A scalar subquery giving the day number of a date text ("2024-03-05", "2024/3/5 9:30", "2024.03.05
// 09:30:15") or of a number written as text; NULL for the empty text and for a text that is no date.
QString DateTextToDaysSql(const QString& value);

// The triggers that turn a text written into a date-time column into its day number, in SQLite's own
// functions; a text they cannot read is left for the program's own triggers (OwnDateTriggersSql).
QString DateTriggersSql(const QString& table, const QString& column);

struct TDateColumn {
    const char* Table;
    const char* Column;
};
// Every date-time column of the data file.
extern const TDateColumn kDateColumns[4];

// Temporary triggers of the program's own connection: they also read the user's short date form and refuse
// a text that is no date, with the program's SQL functions.
QString OwnDateTriggersSql();
