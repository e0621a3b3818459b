#include "data/DateSql.h"

#include <QStringList>

namespace {

QString P(const QString& s) {
    return QLatin1Char('(') + s + QLatin1Char(')');
}

// A GLOB pattern from a shape in which 9 stands for a digit.
QString Glob(const char* shape) {
    return QLatin1Char('\'') + QString::fromLatin1(shape).replace(QLatin1Char('9'), QLatin1String("[0-9]")) +
           QLatin1Char('\'');
}

QString AnyGlob(const QString& value, std::initializer_list<const char*> shapes) {
    QStringList tests;
    for (const char* shape : shapes)
        tests << value + QLatin1String(" GLOB ") + Glob(shape);
    return P(tests.join(QLatin1String(" OR ")));
}

// Each level of the conversion reads its one row from the level below without being merged into it: merged,
// every use of a column would repeat the whole expression below it, and a trigger holding the conversion
// grew to some 30,000 instructions, compiled again for every statement that fires it.
const QLatin1String kOneRow(" LIMIT 1 OFFSET 0");

} // namespace

const TDateColumn kDateColumns[4] = {
    {"StorIn", "CreateDate"}, {"StorOut", "CreateDate"}, {"StorOk", "CreateDate"}, {"Alam", "AlamDate"}};

QString DayNumberSql(const QString& localSeconds) {
    // S seconds into day W. In the years 1989 to 2079 (days 32768 to 65535) a day number is a multiple of
    // 2^-37 with ten decimals kept; whole-number arithmetic finds the multiple (M), its ten decimals (R)
    // and the double nearest to them (N) without any rounding of the client's own number conversions.
    // Outside those years the client's printf rounds the 15 digits.
    const QString u = P(localSeconds);
    const QString s = P(P(u + QLatin1String("%86400+86400")) + QLatin1String("%86400"));
    const QString w = P(P(u + QLatin1Char('-') + s) + QLatin1String("/86400+25569"));
    const QString m = P(P(s + QLatin1String("*2147483648+675")) + QLatin1String("/1350"));
    const QString r = P(P(m + QLatin1String("*9765625+67108864")) + QLatin1String(">>27"));
    const QString n = P(P(r + QLatin1String("*268435456+9765625")) + QLatin1String("/19531250"));
    return QLatin1String("(CASE WHEN ") + w + QLatin1String(" BETWEEN 32768 AND 65535 THEN ") + w +
           QLatin1Char('+') + n + QLatin1String("/137438953472.0 ELSE CAST(printf('%.15g',") + w +
           QLatin1Char('+') + s + QLatin1String("/86400.0) AS REAL) END)");
}

QString NowDayNumberSql() {
    return DayNumberSql(QStringLiteral("CAST(strftime('%s','now','localtime') AS INTEGER)"));
}

QString DateTextToDaysSql(const QString& value) {
    // t: the trimmed text; x: without its sign; a: separators made "-" and " "; dp/tp: date and time part.
    const QString numeric = QStringLiteral("x<>'' AND x NOT GLOB '*[^0-9.]*' AND x GLOB '*[0-9]*' AND "
                                           "length(x)-length(replace(x,'.',''))<=1");
    const QString shapes =
        AnyGlob(QStringLiteral("dp"), {"9999-9-9", "9999-9-99", "9999-99-9", "9999-99-99"}) +
        QLatin1String(" AND (tp='' OR ") +
        AnyGlob(QStringLiteral("tp"), {"9:9", "9:99", "99:9", "99:99", "9:9:9", "9:9:99", "9:99:9", "9:99:99",
                                       "99:9:9", "99:9:99", "99:99:9", "99:99:99"}) +
        QLatin1Char(')');
    const QString parts =
        QStringLiteral(
            "SELECT t,x,dp,tp,CAST(substr(dp,1,4) AS INTEGER) AS y,CAST(substr(dp,6) AS INTEGER) AS "
            "mo,CAST(substr(dp,instr(substr(dp,6),'-')+6) AS INTEGER) AS d,CAST(tp AS INTEGER) AS "
            "h,CAST(substr(tp,instr(tp,':')+1) AS INTEGER) AS mi,CASE WHEN "
            "instr(substr(tp,instr(tp,':')+1),':')>0 THEN "
            "CAST(substr(tp,instr(tp,':')+instr(substr(tp,instr(tp,':')+1),':')+1) AS INTEGER) ELSE "
            "0 END AS se FROM (SELECT t,x,CASE WHEN instr(a,' ')>0 THEN substr(a,1,instr(a,' ')-1) "
            "ELSE a END AS dp,CASE WHEN instr(a,' ')>0 THEN substr(a,instr(a,' ')+1) ELSE '' END AS "
            "tp FROM (SELECT t,CASE WHEN substr(t,1,1) IN ('-','+') THEN substr(t,2) ELSE t END AS "
            "x,replace(replace(replace(t,'/','-'),'.','-'),'T',' ') AS a FROM (SELECT trim(") +
        value + QLatin1String(") AS t") + kOneRow + QLatin1Char(')') + kOneRow + QLatin1Char(')') + kOneRow +
        QLatin1Char(')') + kOneRow;
    const QString moment =
        QStringLiteral("SELECT t,x,") + shapes +
        QLatin1String(" AND h<24 AND mi<60 AND se<60 AND date(julianday(n))=substr(n,1,10) AS ok,"
                      "CAST(strftime('%s',n) AS INTEGER) AS u FROM (SELECT t,x,dp,tp,h,mi,se,"
                      "printf('%04d-%02d-%02d %02d:%02d:%02d',y,mo,d,h,mi,se) AS n FROM (") +
        parts + QLatin1Char(')') + kOneRow + QLatin1Char(')') + kOneRow;
    return QLatin1String("(SELECT CASE WHEN t='' THEN NULL WHEN ") + numeric +
           QLatin1String(" THEN CAST(t AS REAL) WHEN ok THEN ") + DayNumberSql(QStringLiteral("u")) +
           QLatin1String(" END FROM (") + moment + QLatin1String("))");
}

QString DateTriggersSql(const QString& table, const QString& column) {
    // The empty text becomes NULL; a text these functions cannot read stays as it was written.
    const QString days = DateTextToDaysSql(QStringLiteral("NEW.") + column);
    QString sql;
    for (const char* event : {"INSERT", "UPDATE OF "}) {
        const bool insert = event[0] == 'I';
        sql += QLatin1String("CREATE TRIGGER ") + table + QLatin1Char('_') + column +
               QLatin1String(insert ? "_ins" : "_upd") + QLatin1String(" AFTER ") + QLatin1String(event) +
               (insert ? QString() : column) + QLatin1String(" ON ") + table +
               QLatin1String(" WHEN typeof(NEW.") + column + QLatin1String(")='text' BEGIN UPDATE ") + table +
               QLatin1String(" SET ") + column + QLatin1Char('=') + days +
               QLatin1String(" WHERE rowid=NEW.rowid AND (") + days +
               QLatin1String(" IS NOT NULL OR trim(NEW.") + column + QLatin1String(")=''); END;");
    }
    return sql;
}

QString OwnDateTriggersSql() {
    // They run beside the file's triggers in either order: both convert the text as written (NEW), and
    // where both read it they agree.
    QString sql;
    for (const TDateColumn& c : kDateColumns) {
        const QString table = QLatin1String(c.Table), column = QLatin1String(c.Column);
        for (const char* event : {"INSERT", "UPDATE OF "}) {
            const bool insert = event[0] == 'I';
            sql += QLatin1String("CREATE TEMP TRIGGER IF NOT EXISTS bk_") + table + QLatin1Char('_') +
                   column + QLatin1String(insert ? "_ins" : "_upd") + QLatin1String(" AFTER ") +
                   QLatin1String(event) + (insert ? QString() : column) + QLatin1String(" ON main.") + table +
                   QLatin1String(" WHEN typeof(NEW.") + column + QLatin1String(")='text' BEGIN UPDATE ") +
                   table + QLatin1String(" SET ") + column + QLatin1String("=jet_cvdate(NEW.") + column +
                   QLatin1String(") WHERE rowid=NEW.rowid; END;");
        }
    }
    return sql;
}
