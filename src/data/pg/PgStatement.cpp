/*
 * Runs one prepared server statement and turns its answer into the program's cells. The
 * constructor sizes one slot per parameter, each starting as NULL in text format, and the Bind
 * calls fill those slots. The first Step sends the statement through the owning backend and later
 * Steps walk the result's rows; Reset allows another run with the same bindings. ReadRow converts
 * the current row. Column questions are answered from the prepared description, so they work
 * before any Step.
 */
#include "common/UException.h"
#include "data/pg/PgInternal.h"

#include <QDateTime>
#include <charconv>
#include <cstring>

using namespace pg_detail;

namespace {

// Type numbers of the server's built-in types (pg_type.h); a domain reports its base type.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

std::string Digits(double value) {
    char buf[32];
    // With no format given, to_chars writes the shortest text that reads back as the same double,
    // e.g. 0.1 becomes "0.1". The text is not NUL-terminated, so the string is cut at res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

} // namespace

TPgStatement::TPgStatement(TPgBackend* owner, std::shared_ptr<TPgPrepared> prepared, bool returnsRows)
    : m_owner(owner), m_prepared(std::move(prepared)), m_returnsRows(returnsRows) {
    const size_t n = size_t(m_prepared->params);
    m_values.resize(n);
    // Any parameter never bound is sent as SQL NULL, in text format (0).
    m_null.assign(n, 1);
    m_formats.assign(n, 0);
}

void TPgStatement::SetValue(int index, std::string value, bool binary) {
    // An index outside the prepared parameter count is ignored without an error.
    if (index < 0 || index >= int(m_values.size())) return;
    m_values[size_t(index)] = std::move(value);
    m_null[size_t(index)] = 0;
    m_formats[size_t(index)] = binary ? 1 : 0;
}

void TPgStatement::Bind(int index, const QVariant& v) {
    int64_t integer = 0;
    double real = 0;
    // BindKindOf fills integer or real, whichever the returned kind needs.
    switch (BindKindOf(v, integer, real)) {
    case TValueKind::Null:
        // Only the NULL flag changes; the old string stays but is not sent, because Step passes
        // nullptr for NULL slots.
        if (index >= 0 && index < int(m_null.size())) m_null[size_t(index)] = 1;
        break;
    case TValueKind::Integer:
        BindInt(index, integer);
        break;
    case TValueKind::Real:
        BindReal(index, real);
        break;
    case TValueKind::Blob:
        // Blobs go as raw bytes in binary format (1), so their length matters and no escaping is
        // done.
        SetValue(index, v.toByteArray().toStdString(), true);
        break;
    case TValueKind::Text:
        BindText(index, v.toString());
    }
}

void TPgStatement::BindText(int index, const QString& text) {
    SetValue(index, text.toStdString());
}

void TPgStatement::BindInt(int index, int64_t value) {
    SetValue(index, std::to_string(value));
}

void TPgStatement::BindReal(int index, double value) {
    SetValue(index, Digits(value));
}

bool TPgStatement::Step() {
    // Only the first Step after construction or Reset talks to the server; later calls just
    // advance the row.
    if (!m_ran) {
        const int n = int(m_values.size());
        std::vector<const char*> values(static_cast<size_t>(n));
        std::vector<int> lengths(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            values[size_t(i)] = m_null[size_t(i)] ? nullptr : m_values[size_t(i)].c_str();
            lengths[size_t(i)] = int(m_values[size_t(i)].size());
        }
        m_owner->PassClock();
        m_ran = true;
        // Starting at -1 makes the first increment land on row 0. With two rows, Step returns
        // true, true, then false.
        m_row = -1;
        // A write inside a transaction goes without waiting for its answer.
        if (!m_returnsRows && m_owner->InTransaction()) {
            m_owner->Send(*m_prepared, n, values.data(), lengths.data(), m_formats.data());
            return false;
        }
        m_result = m_owner->Run(*m_prepared, n, values.data(), lengths.data(), m_formats.data());
    }
    // Without a result, for example after a write sent ahead inside a transaction, there are no
    // rows.
    if (!m_result) return false;
    return ++m_row < PQntuples(m_result);
}

// Bindings are kept, so the next Step sends the same values again.
void TPgStatement::Reset() {
    m_result = TResult();
    m_ran = false;
    m_row = -1;
}

int TPgStatement::ColumnCount() const {
    return PQnfields(m_prepared->description);
}

QString TPgStatement::ColumnName(int column) const {
    return QString::fromUtf8(PQfname(m_prepared->description, column));
}

TFieldKind TPgStatement::ColumnKind(int column) const {
    const Oid table = PQftable(m_prepared->description, column);
    // The server gives no table for an expression or computed column, so it counts as general.
    if (table == InvalidOid) return TFieldKind::General;
    return m_owner->PgCatalog().KindOf(table, PQftablecol(m_prepared->description, column));
}

QString TPgStatement::ColumnTable(int column) const {
    const Oid table = PQftable(m_prepared->description, column);
    return table == InvalidOid ? QString() : m_owner->PgCatalog().TableName(table);
}

QString TPgStatement::ColumnOrigin(int column) const {
    const Oid table = PQftable(m_prepared->description, column);
    return table == InvalidOid
               ? QString()
               : m_owner->PgCatalog().ColumnName(table, PQftablecol(m_prepared->description, column));
}

// Appends one cell per column. Text and blob bytes go into arena, and the cell keeps their offset
// and length. With an empty arena, "abc" becomes offset 0, length 3.
void TPgStatement::ReadRow(std::vector<TCell>& cells, std::string& arena) const {
    const PGresult* r = m_result;
    const int n = PQnfields(r);
    for (int i = 0; i < n; ++i) {
        TCell c;
        if (PQgetisnull(r, m_row, i)) {
            cells.push_back(c);
            continue;
        }
        const char* text = PQgetvalue(r, m_row, i);
        const int length = PQgetlength(r, m_row, i);
        const auto asInteger = [&] {
            long long v = 0;
            const auto res = std::from_chars(text, text + length, v);
            // The whole text must be consumed, so "12.50" fails here.
            if (res.ec != std::errc() || res.ptr != text + length) return false;
            c.kind = TValueKind::Integer;
            c.value = v;
            return true;
        };
        const auto asReal = [&] {
            double d = 0;
            const auto res = std::from_chars(text, text + length, d);
            if (res.ec != std::errc()) return false;
            c.kind = TValueKind::Real;
            // The double is stored bit for bit in the 64-bit value field.
            std::memcpy(&c.value, &d, sizeof d);
            return true;
        };
        bool done = false;
        switch (PQftype(r, i)) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            done = asInteger();
            break;
        case kNumeric:
            // Whole numbers come back as the integers the local data file stores them as.
            done = asInteger() || asReal();
            break;
        case kFloat4:
        case kFloat8:
            done = asReal();
            break;
        case kBool:
            c.kind = TValueKind::Integer;
            // In text format the server writes a bool as 't' or 'f'.
            c.value = text[0] == 't' ? 1 : 0; // a comparison's result, as the data file gives it
            done = true;
            break;
        case kBytea: {
            size_t size = 0;
            // Bytea arrives escaped in text format. It is unescaped into raw bytes, copied into
            // the arena, then freed with libpq's allocator.
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
            c.kind = TValueKind::Blob;
            c.length = uint32_t(size);
            c.value = int64_t(arena.size());
            arena.append(reinterpret_cast<const char*>(bytes), size);
            PQfreemem(bytes);
            done = true;
            break;
        }
        default:
            break;
        }
        // Other types, and numbers that did not parse, are kept as their text.
        if (!done) {
            c.kind = TValueKind::Text;
            c.length = uint32_t(length);
            c.value = int64_t(arena.size());
            arena.append(text, size_t(length));
        }
        cells.push_back(c);
    }
}

int64_t TPgStatement::RowsChanged() const {
    // PQcmdTuples gives an empty string for commands without a count, which reads as 0.
    if (m_result) return QByteArray(PQcmdTuples(m_result)).toLongLong();
    if (!m_ran) return 0;
    // A write sent without waiting: its answer is the last one outstanding.
    m_owner->Drain();
    return m_owner->LastChanged();
}
