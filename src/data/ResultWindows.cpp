// Result sets read as shown: the rows stay in the database and a window of them is read when a row of it is
// asked for; the count, the totals and the order are the engine's.
//
// A window is read by running the statement again with LIMIT/OFFSET, and the statement is done with before
// the call returns. A statement held open between calls (a cursor) would be cheaper for deep windows, but
// on the local data file it keeps a read transaction open on the one connection the program writes through:
// a later write could then fail on a snapshot another connection has moved past, a checkpoint could not
// fold the log past it, and the connection could not close while it lives. A server connection cannot run a
// second statement while one is half-read. Re-running costs a pass over the rows before the window, which
// is what the engine does anyway for the count; a walk over every row (an export, a search) runs the
// statement once through Scan.
//
// A window nearer the end than the start is read by the order turned round, from the end: the current row
// of a year of history ends on its last movement, and skipping a million rows to get there cost as much as
// the count. That needs an order that sets every row apart, so that the reversed order is the mirror
// image of the forward one and both agree on which row is where: the statement's own order when its
// caller says it ends on a key (OrderIsTotal), or a title click's order with every other column after the
// chosen ones (rows equal in every column look the same in either order). The count and the totals drop
// the statement's order: they need none.
#include "common/UException.h"
#include "data/Engine.h"
#include "data/ReverseOrder.h"
#include "data/SortText.h"
#include "data/TextOrder.h"

#include <algorithm>
#include <climits>

namespace {

// Rows per window: a grid shows about 30; fitting reads the first 50.
constexpr int kWindowRows = 64;
// Windows kept: the part shown, the one before and after it, and the last row the walk ended on.
constexpr size_t kWindows = 4;
// Rows read at Open: a result up to this long (a search that finds some goods) is read in one pass and held,
// with no second pass to count it; a longer one keeps them as its first rows.
constexpr int kFirstRows = 256;

// The statement without a trailing ";" (a comment at its end is kept off what follows by a new line).
QString Bare(QString sql) {
    sql = sql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    return sql;
}

// The statement as a subquery.
QString Inner(const QString& sql) {
    return QStringLiteral("(") + Bare(sql) + QStringLiteral("\n) AS jet_rows");
}

// A total as the engine's jet_cursum gives it: the exact sum as text.
TCurrency TotalOf(const TCell& c, const std::string& arena) {
    TCurrency sum;
    if (c.kind == TValueKind::Text)
        TCurrency::TryParse(QString::fromUtf8(arena.data() + c.value, int(c.length)), sum);
    else if (c.kind == TValueKind::Integer)
        sum = TCurrency::FromUnits(c.value * 10000);
    return sum;
}

} // namespace

void TResultSet::OpenLazy() {
    m_readSql = m_db->Translate(CommandText);
    std::unique_ptr<IDbStatement> st = m_db->Prepare(m_readSql, false);
    BindParams(*st, Params);
    ReadColumns(*st);
    if (OrderIsTotal) m_reverseSql = ReversedOrderSql(m_readSql);
    // the re-run rows no longer have the sorted field: show them in the statement's order
    for (const TSortKey& key : ParseSortText(m_sort))
        if (FindField(key.field) < 0) m_sort.clear();
    const auto hold = [this](std::vector<TCell> cells, std::string arena) {
        m_cells = std::move(cells);
        m_arena = std::move(arena);
        const int n = int(m_names.size());
        m_order.resize(size_t(n ? int(m_cells.size() / size_t(n)) : 0));
        for (size_t r = 0; r < m_order.size(); ++r)
            m_order[r] = int(r);
        m_active = true;
        m_pos = 0;
    };
    std::unique_ptr<IDbStatement> first;
    try {
        first = m_db->Prepare(WindowSql() + QStringLiteral(" LIMIT %1").arg(kFirstRows + 1), false);
    } catch (const EEngineError&) {
        // A statement that cannot be a subquery (not a plain select) is read whole, as before.
        Window all;
        ReadRows(*st, all, INT_MAX);
        return hold(std::move(all.cells), std::move(all.arena));
    }
    st.reset();
    BindParams(*first, Params);
    auto window = std::make_unique<Window>();
    if (ReadRows(*first, *window, kFirstRows + 1) <= kFirstRows)
        return hold(std::move(window->cells), std::move(window->arena));
    first.reset();
    window->rows = kFirstRows;
    window->cells.resize(size_t(kFirstRows) * size_t(m_names.size()));

    // The count and the asked totals in one pass.
    std::vector<int> totals;
    for (const QString& name : TotalFields) {
        const int col = FindField(name);
        if (col >= 0 && std::find(totals.begin(), totals.end(), col) == totals.end()) totals.push_back(col);
    }
    const std::unique_ptr<IDbStatement> count =
        m_db->Prepare(TotalsSql(QStringList(QStringLiteral("COUNT(*)")), totals), false);
    BindParams(*count, Params);
    if (!count->Step()) throw EEngineError(QStringLiteral("The count of the rows was not given."));
    std::vector<TCell> cells;
    std::string arena;
    count->ReadRow(cells, arena);
    m_count = int(cells.at(0).value);
    for (size_t i = 0; i < totals.size(); ++i)
        m_sums[totals[i]] = TotalOf(cells.at(i + 1), arena);
    window->used = ++m_clock;
    m_windows.push_back(std::move(window));
    m_lazy = true;
    m_active = true;
    m_pos = 0;
}

QString TResultSet::WindowSql(bool reverse) const {
    const std::vector<TSortKey> keys = ParseSortText(m_sort);
    const ISqlDialect& dialect = m_db->Backend().Dialect();
    if (keys.empty()) return dialect.RowsOf(Bare(reverse ? m_reverseSql : m_readSql));
    // NULL first, as the data file orders it; a back end whose own order differs is told where NULL goes.
    const bool placeNulls = !dialect.CollatesOrderBy();
    const auto direction = [reverse, placeNulls](bool desc) {
        const bool down = desc != reverse;
        QString term = down ? QStringLiteral(" DESC") : QString();
        if (placeNulls) term += down ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
        return term;
    };
    QStringList terms;
    std::vector<bool> chosen(size_t(m_names.size()), false);
    for (const TSortKey& key : keys) {
        const int col = FindField(key.field);
        if (col < 0)
            throw EEngineError(QStringLiteral("Item cannot be found in the collection corresponding "
                                              "to the requested name or ordinal: ") +
                               key.field);
        chosen[size_t(col)] = true;
        // Text in the people's order, as the translator orders it; numbers before texts, NULL first. A
        // back end whose text columns carry that order takes no collation on a number.
        const QString collate = dialect.CollatesOrderBy()
                                    ? QStringLiteral(" COLLATE ") + QLatin1String(kTextCollation)
                                    : QString();
        terms << dialect.QuoteName(m_names[col]) + collate + direction(key.desc);
    }
    // Rows alike in the chosen columns in the order of the others, compared as the back end compares them
    // without the text collation: any order that is one does, and this one compares fastest.
    for (int col = 0; col < int(m_names.size()); ++col)
        if (!chosen[size_t(col)]) terms << dialect.QuoteName(m_names[col]) + direction(false);
    return dialect.RowsOf(Bare(m_readSql)) + QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

bool TResultSet::ReadsFromEnd() const {
    return !m_reverseSql.isEmpty() || !ParseSortText(m_sort).empty();
}

int TResultSet::ReadRows(IDbStatement& st, Window& into, int maxRows) const {
    const size_t n = size_t(m_names.size());
    std::vector<TCell> row;
    into.rows = 0;
    into.cells.clear();
    into.arena.clear();
    while (into.rows < maxRows && st.Step()) {
        // A statement may hand over more columns through "*" than it named; the named ones are kept.
        row.clear();
        st.ReadRow(row, into.arena);
        row.resize(n);
        into.cells.insert(into.cells.end(), row.begin(), row.end());
        ++into.rows;
        ++m_rowsRead;
    }
    return into.rows;
}

const TResultSet::Window& TResultSet::WindowOf(int row) const {
    if (m_scan && row >= m_scan->first && row < m_scan->first + m_scan->rows) return *m_scan;
    for (const auto& w : m_windows)
        if (row >= w->first && row < w->first + w->rows) {
            w->used = ++m_clock;
            return *w;
        }
    std::unique_ptr<Window> w;
    if (m_windows.size() >= kWindows) {
        auto oldest = std::min_element(m_windows.begin(), m_windows.end(),
                                       [](const auto& a, const auto& b) { return a->used < b->used; });
        w = std::move(*oldest);
        m_windows.erase(oldest);
    } else {
        w = std::make_unique<Window>();
    }
    const int first = row - row % kWindowRows;
    const int rows = std::min(kWindowRows, m_count - first);
    const int after = m_count - first - rows; // rows of the count after the window
    const bool reverse = rows > 0 && after < first && ReadsFromEnd();
    std::unique_ptr<IDbStatement> st;
    if (reverse) {
        try {
            st = m_db->Prepare(WindowSql(true) + QStringLiteral(" LIMIT %1 OFFSET %2").arg(rows).arg(after),
                               false);
        } catch (const EEngineError&) {
            // a statement's order the engine cannot turn round is read from the start, as before
            if (!ParseSortText(m_sort).empty()) throw;
            m_reverseSql.clear();
            return WindowOf(row);
        }
    } else {
        st = m_db->Prepare(
            WindowSql() + QStringLiteral(" LIMIT %1 OFFSET %2").arg(std::max(rows, 0)).arg(first), false);
    }
    BindParams(*st, Params);
    ReadRows(*st, *w, std::max(rows, 0));
    w->first = first;
    if (reverse) {
        // Read last row first: turned round, they are the last w->rows rows of the window.
        const size_t n = size_t(m_names.size());
        for (int i = 0, j = w->rows - 1; i < j; ++i, --j)
            std::swap_ranges(w->cells.begin() + ptrdiff_t(size_t(i) * n),
                             w->cells.begin() + ptrdiff_t(size_t(i + 1) * n),
                             w->cells.begin() + ptrdiff_t(size_t(j) * n));
        w->first = first + rows - w->rows;
    }
    w->used = ++m_clock;
    // Rows deleted since the count leave the window short of the row asked for.
    if (row < w->first || row >= w->first + w->rows)
        throw EEngineError(QStringLiteral(
            "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
            "requires a current record."));
    m_windows.push_back(std::move(w));
    return *m_windows.back();
}

void TResultSet::Scan(const std::function<bool(int row)>& visit) const {
    if (!m_lazy) {
        for (int row = 0, n = RecordCount(); row < n; ++row)
            if (!visit(row)) return;
        return;
    }
    const std::unique_ptr<IDbStatement> st = m_db->Prepare(WindowSql(), false);
    BindParams(*st, Params);
    Window w;
    struct Restore {
        const Window*& scan;
        ~Restore() { scan = nullptr; }
    } restore{m_scan};
    m_scan = &w;
    // Up to the count of the Open, so that a walk and the grid agree on the rows.
    while (w.first < m_count && ReadRows(*st, w, std::min(kWindowRows, m_count - w.first)) > 0) {
        for (int i = 0; i < w.rows; ++i)
            if (!visit(w.first + i)) return;
        w.first += w.rows;
    }
}

std::vector<TCurrency> TResultSet::Sums(const std::vector<int>& columns) const {
    std::vector<int> missing;
    for (const int col : columns)
        if (col >= 0 && col < FieldCount() && !m_sums.count(col) &&
            std::find(missing.begin(), missing.end(), col) == missing.end())
            missing.push_back(col);
    if (!missing.empty()) {
        const std::vector<TCurrency> sums = m_lazy ? EngineSums(missing) : std::vector<TCurrency>();
        for (size_t i = 0; i < missing.size(); ++i) {
            TCurrency sum;
            if (m_lazy) {
                sum = sums[i];
            } else {
                for (int row = 0, n = RecordCount(); row < n; ++row) {
                    const Cell c = CellAt(row, missing[i]);
                    if (c.kind == TValueKind::Integer) {
                        sum += TCurrency::FromUnits(c.value * 10000);
                    } else if (c.kind == TValueKind::Real) {
                        sum += TCurrency::FromDouble(CellDouble(c));
                    } else if (c.kind == TValueKind::Text) {
                        TCurrency value;
                        if (TCurrency::TryParse(QString::fromUtf8(c.bytes, int(c.length)), value))
                            sum += value;
                    }
                }
            }
            m_sums[missing[i]] = sum;
        }
    }
    std::vector<TCurrency> out;
    for (const int col : columns) {
        const auto it = m_sums.find(col);
        out.push_back(it == m_sums.end() ? TCurrency() : it->second);
    }
    return out;
}

QString TResultSet::TotalsSql(QStringList terms, const std::vector<int>& columns) const {
    const ISqlDialect& dialect = m_db->Backend().Dialect();
    for (const int col : columns)
        terms << dialect.CurrencySum(dialect.QuoteName(m_names[col]));
    return QStringLiteral("SELECT ") + terms.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           Inner(UnorderedSql(m_readSql));
}

std::vector<TCurrency> TResultSet::EngineSums(const std::vector<int>& columns) const {
    const std::unique_ptr<IDbStatement> st = m_db->Prepare(TotalsSql({}, columns), false);
    BindParams(*st, Params);
    std::vector<TCurrency> out(columns.size());
    if (!st->Step()) return out;
    std::vector<TCell> cells;
    std::string arena;
    st->ReadRow(cells, arena);
    for (size_t i = 0; i < columns.size() && i < cells.size(); ++i)
        out[i] = TotalOf(cells[i], arena);
    return out;
}
