#include "data/pg/PgInternal.h"

namespace {

// A function in SQL alone, which the server writes into the statement that calls it.
QString Sql(const char* signature, const char* returns, const char* body,
            const char* volatility = "IMMUTABLE") {
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1 RETURNS %2 LANGUAGE sql %3 AS $f$SELECT %4$f$;")
        .arg(QLatin1String(signature), QLatin1String(returns), QLatin1String(volatility),
             QString::fromUtf8(body));
}

QString PlPgSql(const char* signature, const char* returns, const char* body) {
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1 RETURNS %2 LANGUAGE plpgsql IMMUTABLE AS $f$%3$f$;")
        .arg(QLatin1String(signature), QLatin1String(returns), QString::fromUtf8(body));
}

} // namespace

QString pg_detail::PgFunctionsSql() {
    QString sql;
    // Day numbers from 1899-12-30, kept to the second and rounded to 15 significant digits exactly as the
    // client writes them (a float's conversion to numeric keeps 15 digits), so that a period's end written
    // by the client equals a moment stamped here in that second.
    sql += Sql("jet_days(ts timestamp)", "double precision",
               "(((ts::date - DATE '1899-12-30')::double precision + floor(extract(epoch FROM ts - "
               "ts::date))::double precision / 86400.0::double precision)::numeric)::double precision");
    // The program's clock: a test may have fixed it for this session.
    sql += Sql("jet_now()", "double precision",
               "coalesce(nullif(current_setting('bk.now', true), '')::double precision, "
               "jet_days(date_trunc('second', statement_timestamp()::timestamp)))",
               "STABLE");
    sql += Sql("jet_date()", "double precision", "floor(jet_now())", "STABLE");
    sql += Sql("jet_time()", "double precision", "jet_now() - floor(jet_now())", "STABLE");
    sql += Sql("jet_moment(d double precision)", "timestamp",
               "TIMESTAMP '1899-12-30' + make_interval(secs => round(d * 86400))");
    sql += PlPgSql("jet_cvdate(v text)", "double precision",
                   "DECLARE t text := btrim(v); m text[]; ts timestamp; BEGIN "
                   "IF t IS NULL OR t = '' THEN RETURN NULL; END IF; "
                   "IF t ~ '^[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$' THEN RETURN t::double precision; END IF; "
                   "m := regexp_match(t, '^([0-9]{4})[-/.]([0-9]{1,2})[-/.]([0-9]{1,2})(?:[ T]([0-9]{1,2}):"
                   "([0-9]{1,2})(?::([0-9]{1,2}))?)?$'); "
                   "IF m IS NULL THEN BEGIN "
                   // the user's short date form, as the client told it at connect
                   "ts := to_timestamp(t, current_setting('bk.short_date'))::timestamp; RETURN jet_days(ts); "
                   "EXCEPTION WHEN others THEN "
                   "RAISE EXCEPTION 'Data type mismatch in criteria expression.'; END; END IF; "
                   "BEGIN ts := make_timestamp(m[1]::int, m[2]::int, m[3]::int, coalesce(m[4]::int, 0), "
                   "coalesce(m[5]::int, 0), coalesce(m[6]::int, 0)); "
                   "EXCEPTION WHEN others THEN RAISE EXCEPTION 'Data type mismatch in criteria expression.'; "
                   "END; RETURN jet_days(ts); END");
    sql += Sql("jet_cvdate(v double precision)", "double precision", "v");
    sql += Sql("jet_cdate(v double precision)", "double precision", "v");
    sql += Sql("jet_cdate(v text)", "double precision", "jet_cvdate(v)");
    const struct {
        const char* name;
        const char* part;
    } parts[] = {{"jet_hour", "extract(hour FROM jet_moment(d))"},
                 {"jet_minute", "extract(minute FROM jet_moment(d))"},
                 {"jet_second", "floor(extract(second FROM jet_moment(d)))"},
                 {"jet_day", "extract(day FROM jet_moment(d))"},
                 {"jet_month", "extract(month FROM jet_moment(d))"},
                 {"jet_year", "extract(year FROM jet_moment(d))"},
                 {"jet_weekday", "extract(dow FROM jet_moment(d)) + 1"}};
    for (const auto& p : parts) {
        sql += Sql((QByteArray(p.name) + "(d double precision)").constData(), "integer",
                   (QByteArray("(") + p.part + ")::integer").constData());
        sql += Sql((QByteArray(p.name) + "(v text)").constData(), "integer",
                   (QByteArray(p.name) + "(jet_cvdate(v))").constData());
    }
    // Numbers as text in their shortest form: 5, 12.5.
    sql += Sql("jet_cstr(v double precision)", "text",
               "CASE WHEN v = trunc(v) AND abs(v) < 1e15 THEN trunc(v)::bigint::text ELSE v::text END");
    sql += Sql("jet_cstr(v numeric)", "text", "trim_scale(v)::text");
    sql += Sql("jet_cstr(v text)", "text", "v");
    sql += Sql("jet_str(v double precision)", "text",
               "CASE WHEN v < 0 THEN jet_cstr(v) ELSE ' ' || jet_cstr(v) END");
    sql += Sql("jet_str(v numeric)", "text", "CASE WHEN v < 0 THEN jet_cstr(v) ELSE ' ' || jet_cstr(v) END");
    sql += PlPgSql("jet_format(d double precision, p text)", "text",
                   "DECLARE m timestamp; o text := ''; i int := 1; n int := length(p); c text; k int; "
                   "afterhour bool := false; v int; BEGIN "
                   "IF d IS NULL THEN RETURN NULL; END IF; "
                   "IF p IS NULL OR p !~* '[ymdhns]' THEN RETURN jet_cstr(d); END IF; "
                   "m := jet_moment(d); "
                   "WHILE i <= n LOOP c := lower(substr(p, i, 1)); "
                   "IF c NOT IN ('y','m','d','h','n','s') THEN o := o || substr(p, i, 1); i := i + 1; "
                   "CONTINUE; END IF; "
                   "k := 0; WHILE i + k <= n AND lower(substr(p, i + k, 1)) = c LOOP k := k + 1; END LOOP; "
                   "IF c = 'y' THEN o := o || CASE WHEN k >= 3 THEN extract(year FROM m)::int::text ELSE "
                   "lpad((extract(year FROM m)::int % 100)::text, 2, '0') END; "
                   "ELSE v := CASE c WHEN 'm' THEN CASE WHEN afterhour THEN extract(minute FROM m) ELSE "
                   "extract(month FROM m) END WHEN 'd' THEN extract(day FROM m) WHEN 'h' THEN "
                   "extract(hour FROM m) WHEN 'n' THEN extract(minute FROM m) ELSE floor(extract(second "
                   "FROM m)) END; "
                   "o := o || CASE WHEN k >= 2 THEN lpad(v::text, 2, '0') ELSE v::text END; END IF; "
                   "afterhour := c = 'h'; i := i + k; END LOOP; RETURN o; END");
    sql += PlPgSql("jet_format(v text, p text)", "text",
                   "BEGIN IF v IS NULL THEN RETURN NULL; END IF; "
                   "IF p IS NOT NULL AND p ~* '[ymdhns]' THEN BEGIN RETURN jet_format(jet_cvdate(v), p); "
                   "EXCEPTION WHEN others THEN RETURN v; END; END IF; RETURN v; END");
    sql += Sql("jet_format(v numeric, p text)", "text", "jet_format(v::double precision, p)");
    sql += Sql("jet_format(v double precision)", "text", "jet_cstr(v)");
    sql += Sql("jet_format(v numeric)", "text", "jet_cstr(v)");
    sql += Sql("jet_format(v text)", "text", "v");
    // Jet's "+": numbers add, texts concatenate, NULL gives NULL.
    for (const char* type : {"integer", "bigint", "numeric", "double precision"})
        sql += Sql((QByteArray("jet_add(a ") + type + ", b " + type + ")").constData(), type, "a + b");
    sql += Sql("jet_add(a text, b text)", "text", "a || b");
    sql += Sql("jet_cat(a text, b text)", "text",
               "CASE WHEN a IS NULL AND b IS NULL THEN NULL ELSE coalesce(a, '') || coalesce(b, '') END");
    sql += Sql("jet_div(a double precision, b double precision)", "double precision", "a / b");
    sql += Sql("jet_left(v text, n integer)", "text", "left(v, n)");
    sql += Sql("jet_right(v text, n integer)", "text", "right(v, n)");
    sql += Sql("jet_left(v double precision, n integer)", "text", "left(jet_cstr(v), n)");
    sql += Sql("jet_right(v double precision, n integer)", "text", "right(jet_cstr(v), n)");
    sql += Sql("jet_val(v text)", "double precision",
               "coalesce(substring(v FROM '^\\s*([-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+))')::double precision, 0)");
    sql += Sql("jet_val(v double precision)", "double precision", "coalesce(v, 0)");
    // jet_cursum(x): a column's total as the program adds amounts (four decimals, each value rounded half
    // away from zero, summed exactly): numbers, and texts that read as numbers; other values add nothing.
    // The total is decimal text, "0" over no rows, as the data file's aggregate gives it. In SQL alone, so
    // that the server writes them into the statement and a total runs on its own sum().
    for (const char* type : {"numeric", "double precision", "bigint", "integer", "smallint"})
        sql +=
            Sql((QByteArray("jet_curvalue(v ") + type + ")").constData(), "numeric", "round(v::numeric, 4)");
    sql += Sql("jet_curvalue(v text)", "numeric",
               "CASE WHEN v ~ '^\\s*[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]{1,3})?\\s*$' THEN "
               "round(btrim(v)::numeric, 4) END");
    sql += Sql("jet_curtotal(s numeric)", "text", "trim_scale(coalesce(s, 0))::text");
    // The same total as one aggregate, for statements written by hand.
    for (const char* type : {"numeric", "double precision", "bigint", "text"}) {
        sql += Sql((QByteArray("jet_cursum_add(s numeric, v ") + type + ")").constData(), "numeric",
                   "s + coalesce(jet_curvalue(v), 0)");
        sql += QStringLiteral("CREATE OR REPLACE AGGREGATE jet_cursum(%1) (SFUNC = jet_cursum_add, STYPE = "
                              "numeric, INITCOND = '0', FINALFUNC = jet_curtotal);")
                   .arg(QLatin1String(type));
    }
    sql += Sql("jet_int(v double precision)", "bigint", "floor(v)::bigint");
    sql += Sql("jet_int(v numeric)", "bigint", "floor(v)::bigint");
    sql += Sql("jet_int(v text)", "bigint", "floor(jet_cvdate(v))::bigint");
    // iif's condition: a comparison, or a number that is true when not 0 (the -1/0 booleans).
    sql += Sql("jet_true(v boolean)", "boolean", "v");
    sql += Sql("jet_true(v double precision)", "boolean", "v <> 0");
    sql += Sql("ifnull(a anycompatible, b anycompatible)", "anycompatible", "coalesce(a, b)");
    // The kind of a stored value as the local data file names it, for statements written for both.
    sql += Sql("typeof(v numeric)", "text",
               "CASE WHEN v IS NULL THEN 'null' WHEN v = trunc(v) THEN 'integer' ELSE 'real' END");
    sql += Sql("typeof(v double precision)", "text", "CASE WHEN v IS NULL THEN 'null' ELSE 'real' END");
    for (const char* whole : {"typeof(v smallint)", "typeof(v integer)", "typeof(v bigint)"})
        sql += Sql(whole, "text", "CASE WHEN v IS NULL THEN 'null' ELSE 'integer' END");
    sql += Sql("typeof(v text)", "text", "CASE WHEN v IS NULL THEN 'null' ELSE 'text' END");
    return sql;
}
