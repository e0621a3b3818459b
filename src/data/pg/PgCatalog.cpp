/*
 * Translates the engine's names, column types and functions into the server's SQL (TPgDialect),
 * and caches what the server's system catalogs say about tables and columns (TPgCatalog). The
 * catalog queries through its owner's connection only when asked, and drains any open pipeline
 * first, because libpq refuses a plain query while in pipeline mode. Names are matched after
 * folding ASCII letters, so any spelling finds the stored one. The caches stay until Forget, which
 * the back end calls on close, on upgrade and before preparing a definition.
 */
#include "common/UException.h"
#include "data/pg/PgInternal.h"

#include <QSet>

using namespace pg_detail;

namespace {

// Words the server reads as part of the language where a name may stand: written as they are.
bool IsServerWord(const QString& word) {
    // Compared after lowering, so NULL, Default or TRUE are all written bare rather than quoted as
    // names.
    static const QSet<QString> words = {QStringLiteral("null"),
                                        QStringLiteral("default"),
                                        QStringLiteral("current_date"),
                                        QStringLiteral("current_time"),
                                        QStringLiteral("localtime"),
                                        QStringLiteral("current_timestamp"),
                                        QStringLiteral("localtimestamp"),
                                        QStringLiteral("true"),
                                        QStringLiteral("false"),
                                        QStringLiteral("any"),
                                        QStringLiteral("some")};
    return words.contains(word.toLower());
}

// ASCII letters fold to lower case, as the server folds names written without quotes: the program's
// statements name one column in any case (GUID, guid), Chinese names are kept.
QString Folded(const QString& name) {
    // Only A to Z change: "GUID" becomes "guid", while "Guid名" becomes "guid名" with its Chinese
    // part untouched.
    QString out = name;
    for (QChar& c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

QString Quoted(const QString& name) {
    // Inner quotes are doubled, so a"b becomes "a""b", one quoted name the server reads back as
    // a"b.
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace

bool TPgDialect::IsReservedWord(const QString&) const {
    // Every name is written quoted, so no word is kept from being one.
    return false;
}

QString TPgDialect::QuoteName(const QString& name) const {
    // With a catalog the name takes the spelling the server stores: code writing guid reaches a
    // column created as "GUID", since both fold to guid; a name not on the server is quoted as
    // written.
    return Quoted(m_catalog ? m_catalog->Canonical(name) : name);
}

// A rowid in any case stands for ctid, the server's own row place, instead of a column.
QString TPgDialect::BareName(const QString& name) const {
    // The data file's own row number: here the row's place, which keeps the order rows were written in.
    if (name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0 &&
        Folded(QuoteName(name)) == QLatin1String("\"rowid\""))
        return QStringLiteral("ctid");
    // Language words stay bare so they keep their meaning; every other name goes through
    // QuoteName.
    return IsServerWord(name) ? name : QuoteName(name);
}

QString TPgDialect::AliasName(const QString& name) const {
    // Aliases skip the catalog: they are made by the statement itself, so their spelling is kept
    // exactly.
    return Quoted(name);
}

QString TPgDialect::Iif(const QStringList& args) const {
    if (args.size() != 3)
        throw EEngineError(QStringLiteral("Wrong number of arguments used with function in query expression "
                                          "'iif'."));
    // The condition is passed through jet_true rather than used directly, so the server function
    // decides what counts as true.
    return QStringLiteral("(CASE WHEN jet_true(%1) THEN %2 ELSE %3 END)").arg(args[0], args[1], args[2]);
}

QString TPgDialect::Concat(const QString& a, const QString& b) const {
    // Both sides go through jet_cstr before jet_cat joins them, so numbers, dates or nulls are
    // turned into text the same way.
    return QStringLiteral("jet_cat(jet_cstr(%1),jet_cstr(%2))").arg(a, b);
}

QString TPgDialect::ColumnType(const QString& jetType) const {
    // Only the part before a parenthesis counts: "Text(50)" gives text, "Decimal(18,4)" gives
    // numeric, and any word not listed falls to text.
    const QString base = jetType.section(QLatin1Char('('), 0, 0).trimmed().toLower();
    if (base == QLatin1String("datetime") || base == QLatin1String("date") || base == QLatin1String("time"))
        return QStringLiteral("jet_datetime");
    if (base == QLatin1String("boolean") || base == QLatin1String("bit") || base == QLatin1String("yesno") ||
        base == QLatin1String("logical"))
        return QStringLiteral("jet_bool DEFAULT 0");
    if (base == QLatin1String("integer") || base == QLatin1String("int") || base == QLatin1String("long") ||
        base == QLatin1String("short") || base == QLatin1String("smallint") || base == QLatin1String("byte"))
        return QStringLiteral("integer");
    if (base == QLatin1String("number") || base == QLatin1String("numeric") ||
        base == QLatin1String("decimal") || base == QLatin1String("currency") ||
        base == QLatin1String("money"))
        return QStringLiteral("numeric");
    if (base == QLatin1String("double") || base == QLatin1String("float") || base == QLatin1String("real") ||
        base == QLatin1String("single"))
        return QStringLiteral("double precision");
    // Texts of any declared length: the local data file keeps them whole too.
    return QStringLiteral("text COLLATE text_order");
}

QString TPgDialect::CastType(const QString& jetType) const {
    // Unlike ColumnType the whole word is compared, so "Numeric(10)" falls to text; integers widen
    // to bigint.
    const QString base = jetType.toLower();
    if (base == QLatin1String("real") || base == QLatin1String("double"))
        return QStringLiteral("double precision");
    if (base == QLatin1String("integer") || base == QLatin1String("int")) return QStringLiteral("bigint");
    if (base == QLatin1String("numeric") || base == QLatin1String("number")) return QStringLiteral("numeric");
    return QStringLiteral("text");
}

void TPgCatalog::Forget() {
    // The names are loaded again at the next Canonical; tables and columns at their next lookup.
    m_tables.clear();
    m_columns.clear();
    m_names.clear();
    m_namesLoaded = false;
}

QString TPgCatalog::Canonical(const QString& name) {
    // Loaded once per Forget and only while connected; without a connection the name comes back
    // unchanged.
    if (!m_namesLoaded && m_owner->Connected()) {
        m_owner->Drain();
        TResult r(
            PQexec(m_owner->Connection(),
                   "SELECT c.relname FROM pg_class c WHERE c.relnamespace=current_schema()::regnamespace "
                   "AND c.relkind IN ('r','v') UNION SELECT a.attname FROM pg_attribute a JOIN pg_class c "
                   "ON c.oid=a.attrelid WHERE c.relnamespace=current_schema()::regnamespace AND "
                   "c.relkind IN ('r','v') AND a.attnum>0 AND NOT a.attisdropped"));
        // Failure throws through the owner, with the server's text explained.
        if (PQresultStatus(r) != PGRES_TUPLES_OK) m_owner->FailWith(r);
        for (int i = 0; i < PQntuples(r); ++i) {
            const QString spelled = QString::fromUtf8(PQgetvalue(r, i, 0));
            m_names.insert(Folded(spelled), spelled);
        }
        m_namesLoaded = true;
    }
    // A name no table or column folds to is returned as given.
    return m_names.value(Folded(name), name);
}

bool TPgCatalog::HasColumn(const QString& table, const QString& column) {
    return Column(table, column) > 0;
}

bool TPgCatalog::IsDateColumn(const QString& table, const QString& column) {
    return Column(table, column) == 2;
}

// Answers 0 for no such column, 1 for a column, 2 for a jet_datetime column; the answer is cached
// under the folded table, a 0x1F separator and the folded column, so a missing column is cached
// too.
int TPgCatalog::Column(const QString& table, const QString& column) {
    if (!m_owner->Connected()) return 0;
    const QString key = Folded(table) + QLatin1Char('\x1f') + Folded(column);
    const auto known = m_columns.constFind(key);
    if (known != m_columns.constEnd()) return *known;
    m_owner->Drain();
    const QByteArray t = Folded(table).toUtf8(), c = Folded(column).toUtf8();
    const char* values[] = {t.constData(), c.constData()};
    // Tables are matched by lower(), which also folds non-ASCII letters, and only among tables
    // visible on the search path.
    TResult r(PQexecParams(m_owner->Connection(),
                           "SELECT y.typname FROM pg_attribute a JOIN pg_class r ON r.oid=a.attrelid "
                           "JOIN pg_type y ON y.oid=a.atttypid "
                           "WHERE lower(r.relname)=$1 AND lower(a.attname)=$2 AND a.attnum>0 AND NOT "
                           "a.attisdropped "
                           "AND pg_table_is_visible(r.oid)",
                           2, nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(r) != PGRES_TUPLES_OK) m_owner->FailWith(r);
    // Only the first matching row decides, when more than one visible table matches.
    const int found = PQntuples(r) == 0 ? 0 : QByteArray(PQgetvalue(r, 0, 0)) == "jet_datetime" ? 2 : 1;
    m_columns.insert(key, found);
    return found;
}

// A cached table is reused when no column is asked (column ≤ 0) or the column is known; asking for
// a column missing from the cache reads the whole table again and replaces the entry.
const TPgCatalog::TTable& TPgCatalog::Load(Oid table, int column) {
    auto it = m_tables.find(table);
    if (it != m_tables.end() && (column <= 0 || it->second.columns.count(column))) return it->second;
    m_owner->Drain();
    const QByteArray id = QByteArray::number(uint(table));
    const char* values[] = {id.constData()};
    TResult r(PQexecParams(m_owner->Connection(),
                           "SELECT r.relname, a.attnum, a.attname, t.typname, b.typname, t.typcategory "
                           "FROM pg_class r JOIN pg_attribute a ON a.attrelid=r.oid "
                           "JOIN pg_type t ON t.oid=a.atttypid LEFT JOIN pg_type b ON b.oid=t.typbasetype "
                           "WHERE r.oid=$1::oid AND a.attnum>0 AND NOT a.attisdropped",
                           1, nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(r) != PGRES_TUPLES_OK) m_owner->FailWith(r);
    TTable loaded;
    for (int row = 0; row < PQntuples(r); ++row) {
        loaded.name = QString::fromUtf8(PQgetvalue(r, row, 0));
        TColumn c;
        c.name = QString::fromUtf8(PQgetvalue(r, row, 2));
        const QByteArray type = PQgetvalue(r, row, 3);
        // typcategory is one letter, where N marks numbers and S strings; the base type (column 4)
        // lets a domain over int4, float8 or numeric count as a number.
        const char category = PQgetvalue(r, row, 5)[0];
        if (type == "jet_datetime")
            c.kind = TFieldKind::DateTime;
        else if (type == "jet_bool")
            c.kind = TFieldKind::Boolean;
        else if (category == 'N' || QByteArray(PQgetvalue(r, row, 4)).startsWith("int") ||
                 QByteArray(PQgetvalue(r, row, 4)).startsWith("float") ||
                 QByteArray(PQgetvalue(r, row, 4)) == "numeric")
            c.kind = TFieldKind::Number;
        else if (category == 'S')
            c.kind = TFieldKind::Text;
        loaded.columns[QByteArray(PQgetvalue(r, row, 1)).toInt()] = c;
    }
    // A table the query finds nothing for is still cached, with an empty name and no columns.
    return m_tables[table] = std::move(loaded);
}

TFieldKind TPgCatalog::KindOf(Oid table, int column) {
    const TTable& t = Load(table, column);
    const auto c = t.columns.find(column);
    // A column the table does not have is General.
    return c == t.columns.end() ? TFieldKind::General : c->second.kind;
}

QString TPgCatalog::TableName(Oid table) {
    return Load(table, 0).name;
}

QString TPgCatalog::ColumnName(Oid table, int column) {
    const TTable& t = Load(table, column);
    const auto c = t.columns.find(column);
    // An unknown column gives an empty name.
    return c == t.columns.end() ? QString() : c->second.name;
}
