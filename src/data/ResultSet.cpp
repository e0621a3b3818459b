/*
 * Holds the rows of one statement and reads, converts, sorts and writes them back. TResultSet
 * either reads every row at Open into m_cells, one TCell per column, with text and blob bytes in
 * m_arena, or, with ReadAsShown, reads rows in windows through OpenLazy and WindowOf. m_order maps
 * each shown row to a physical row, so sorting only permutes indexes. TField reads the cell of the
 * current row (m_pos) and converts it. Append or Edit, then SetFieldValue, then Post write pending
 * values to the one origin table and read the row back. Listeners are told after every open,
 * close, sort or post.
 */
#include "data/Engine.h"

#include "common/UException.h"
#include "data/JetFunctions.h"
#include "data/SortText.h"
#include "data/TextOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Every identifier built in this file goes through the connected back end's dialect, so quoting
// follows that back end.
QString QuoteName(const TDatabase* db, const QString& name) {
    return db->Backend().Dialect().QuoteName(name);
}

} // namespace

namespace {

// One message for a missing field name and for a bad column index; the index is passed as its
// decimal text.
QString NotFound(const QString& name) {
    return QStringLiteral(
               "Item cannot be found in the collection corresponding to the requested name or ordinal: ") +
           name;
}

} // namespace

// ---------------------------------------------------------------- TField

QString TField::FieldName() const {
    // QStringList::value gives an empty name for a column out of range instead of failing.
    return m_rs->m_names.value(m_col);
}
bool TField::IsNull() const {
    // Goes through CurrentCell, so it throws when there is no current row, as every reader of
    // TField does.
    return m_rs->CurrentCell(m_col).kind == TValueKind::Null;
}
QString TField::AsString() const {
    return m_rs->CellText(m_rs->CurrentCell(m_col), m_col);
}
QVariant TField::Value() const {
    return m_rs->CellValue(m_rs->CurrentCell(m_col));
}

// Integers are returned as they are; reals round to nearest, halves away from zero (2.5 gives 3,
// -2.5 gives -3); NULL gives 0; text is trimmed, read as a double and rounded ("12.6" gives 13);
// other text throws.
int64_t TField::AsLargeInt() const {
    const auto& c = m_rs->CurrentCell(m_col);
    switch (c.kind) {
    case TValueKind::Integer:
        return c.value;
    case TValueKind::Real:
        return std::llround(m_rs->CellDouble(c));
    case TValueKind::Null:
        return 0;
    default: {
        const QString t = AsString().trimmed();
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok) throw EEngineError(QStringLiteral("'%1' is not a valid integer value").arg(t));
        return std::llround(d);
    }
    }
}

// Narrows the 64-bit result, with the same rounding and errors as AsLargeInt.
int TField::AsInteger() const {
    return int(AsLargeInt());
}

// Text that is not a number is tried as a date, giving its day count; it throws only when both
// readings fail.
double TField::AsFloat() const {
    const auto& c = m_rs->CurrentCell(m_col);
    if (c.kind == TValueKind::Null) return 0;
    if (c.kind == TValueKind::Integer || c.kind == TValueKind::Real) return m_rs->CellDouble(c);
    const QString t = AsString();
    bool ok = false;
    double d = t.trimmed().toDouble(&ok);
    if (!ok && !ParseDateText(t, d))
        throw EEngineError(QStringLiteral("'%1' is not a valid floating point value").arg(t));
    return d;
}

// Numbers are true when not zero. Text is matched to "true" or "false" in any case, and empty text
// is false. Any other text must be numeric: "0.0" is false, "2" is true, "yes" throws.
bool TField::AsBoolean() const {
    const auto& c = m_rs->CurrentCell(m_col);
    if (c.kind == TValueKind::Null) return false;
    if (c.kind == TValueKind::Integer || c.kind == TValueKind::Real) return m_rs->CellDouble(c) != 0;
    const QString t = AsString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.isEmpty()) return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok) throw EEngineError(QStringLiteral("'%1' is not a valid boolean value").arg(t));
    return d != 0;
}

// Numbers are day counts turned into a date and time; NULL gives an invalid QDateTime.
QDateTime TField::AsDateTime() const {
    const auto& c = m_rs->CurrentCell(m_col);
    if (c.kind == TValueKind::Null) return {};
    if (c.kind == TValueKind::Integer || c.kind == TValueKind::Real)
        return DaysToDateTime(m_rs->CellDouble(c));
    double d = 0;
    if (!ParseDateText(AsString(), d))
        throw EEngineError(QStringLiteral("'%1' is not a valid date and time").arg(AsString()));
    return DaysToDateTime(d);
}

// An integer is whole units scaled by 10000, so 5 becomes FromUnits(50000); a real goes through
// FromDouble; text must parse as a currency value.
TCurrency TField::AsCurrency() const {
    const auto& c = m_rs->CurrentCell(m_col);
    switch (c.kind) {
    case TValueKind::Null:
        return {};
    case TValueKind::Integer:
        return TCurrency::FromUnits(c.value * 10000);
    case TValueKind::Real:
        return TCurrency::FromDouble(m_rs->CellDouble(c));
    default: {
        TCurrency out;
        if (!TCurrency::TryParse(AsString(), out))
            throw EEngineError(QStringLiteral("'%1' is not a valid currency value").arg(AsString()));
        return out;
    }
    }
}

// ---------------------------------------------------------------- TResultSet

TResultSet::TResultSet(TDatabase* db) : m_db(db) {
    // Registers with the database for its whole life; the destructor detaches, so the database
    // must outlive the result set.
    m_db->Attach(this);
}
TResultSet::~TResultSet() {
    m_db->Detach(this);
}

// Resets rows, columns, cursor, edit state and lazy state without notifying; m_sort, CommandText
// and Params are kept for a re-run.
void TResultSet::Clear() {
    m_active = false;
    m_names.clear();
    m_kinds.clear();
    m_originColumns.clear();
    m_table.clear();
    m_cells.clear();
    // shrink_to_fit returns the memory of a large previous result instead of only emptying it.
    m_cells.shrink_to_fit();
    m_arena.clear();
    m_arena.shrink_to_fit();
    m_garbage = 0;
    m_order.clear();
    m_pos = -1;
    m_state = State::Browse;
    m_pending.clear();
    m_lazy = false;
    m_count = 0;
    m_windows.clear();
    m_reverseSql.clear();
    m_sums.clear();
    m_scan = nullptr;
    m_rowsRead = 0;
}

void TResultSet::Close() {
    // Listeners are told only when something was open or had columns, so closing an already closed
    // set stays silent.
    const bool had = m_active || !m_names.isEmpty();
    Clear();
    if (had) Notify();
}

void TResultSet::Open(const QString& jetSql, const QVariantList& params) {
    // A new statement drops the old sort, whose field may not exist in the new columns.
    Close();
    CommandText = jetSql;
    Params = params;
    m_sort.clear();
    Open();
}

void TResultSet::Open() {
    // The sort in force is taken before the reset and applied again to the re-read rows.
    const QString sort = m_sort;
    Clear();
    // On a lazy open that fails, listeners see an empty set before the error is passed on.
    if (ReadAsShown) {
        m_sort = sort;
        try {
            OpenLazy();
        } catch (...) {
            Clear();
            m_sort.clear();
            Notify();
            throw;
        }
        Notify();
        return;
    }
    try {
        const std::unique_ptr<IDbStatement> st = m_db->Prepare(CommandText);
        BindParams(*st, Params);
        ReadColumns(*st);
        // Every row is read now; each ReadRow appends its cells and adds its text bytes to
        // m_arena.
        while (st->Step()) {
            st->ReadRow(m_cells, m_arena);
            ++m_rowsRead;
        }
    } catch (...) {
        // A failed read leaves no half-filled rows: the set is emptied, listeners are told, and
        // the error goes on.
        Clear();
        Notify();
        throw;
    }
    const int n = int(m_names.size());
    // The row count follows from the cells: 30 cells over 3 columns give 10 rows; no columns give
    // no rows.
    const int rows = n ? int(m_cells.size() / size_t(n)) : 0;
    m_order.resize(size_t(rows));
    for (int r = 0; r < rows; ++r)
        m_order[size_t(r)] = r;
    // The cursor is set to 0 even with no rows; Eof and Bof then report true because RecordCount
    // is 0.
    m_active = true;
    m_pos = 0;
    // SetSort notifies by itself, so a successful sort returns early and skips the second Notify.
    if (!sort.isEmpty()) {
        try {
            SetSort(sort); // notifies
            return;
        } catch (const EEngineError&) {
            // the re-run rows no longer have the sorted field: show them in the statement's order
            m_sort.clear();
        }
    }
    Notify();
}

void TResultSet::ReadColumns(IDbStatement& st) {
    // m_table is kept only when every column has a table and an origin column and all name the
    // same table. A join of two tables, an expression column or no columns leave it empty, and
    // Post then refuses to write.
    const int n = st.ColumnCount();
    bool oneTable = n > 0;
    for (int i = 0; i < n; ++i) {
        m_names << st.ColumnName(i);
        m_kinds.push_back(st.ColumnKind(i));
        const QString table = st.ColumnTable(i);
        const QString origin = st.ColumnOrigin(i);
        m_originColumns.push_back(origin);
        if (table.isEmpty() || origin.isEmpty() || (i > 0 && m_table != table))
            oneTable = false;
        else
            m_table = table;
    }
    if (!oneTable) m_table.clear();
}

void TResultSet::Requery() {
    // A re-run needs a statement from an earlier Open(sql, params).
    if (CommandText.isEmpty()) throw EEngineError(QStringLiteral("The command text was not set."));
    Open();
}

// The cursor runs from -1 (before the first row) to RecordCount (past the last); Next stops at
// RecordCount, and Prior stops at -1.
void TResultSet::First() {
    m_pos = 0;
}
void TResultSet::Next() {
    if (m_pos < RecordCount()) ++m_pos;
}
void TResultSet::Prior() {
    if (m_pos >= 0) --m_pos;
}
void TResultSet::Last() {
    m_pos = RecordCount() - 1;
}
bool TResultSet::Eof() const {
    // An empty set is at both ends whatever m_pos holds.
    return m_pos >= RecordCount() || RecordCount() == 0;
}
bool TResultSet::Bof() const {
    return m_pos < 0 || RecordCount() == 0;
}
void TResultSet::MoveTo(int row) {
    // Clamped to 0..RecordCount: MoveTo(100) on 10 rows leaves the cursor at 10, which is Eof.
    m_pos = std::clamp(row, 0, RecordCount());
}

int TResultSet::FindField(const QString& name) const {
    // One pair of surrounding brackets is stripped and names match case-insensitively, so
    // "[Amount]" finds "AMOUNT"; with duplicate names the first column wins.
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']'))) n = n.mid(1, n.size() - 2);
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(n, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TField TResultSet::FieldByName(const QString& name) const {
    const int i = FindField(name);
    if (i < 0) throw EEngineError(NotFound(name));
    return TField(this, i);
}

TField TResultSet::Fields(int index) const {
    CheckColumn(index);
    return TField(this, index);
}

void TResultSet::CheckColumn(int column) const {
    if (column < 0 || column >= FieldCount()) throw EEngineError(NotFound(QString::number(column)));
}

TResultSet::Cell TResultSet::CellAt(int row, int column) const {
    // In lazy mode the cell comes from the window holding the row, which WindowOf may read from
    // the database first; otherwise the shown row is mapped through m_order. Row is not
    // range-checked here.
    Cell out;
    const std::string* arena = &m_arena;
    if (m_lazy) {
        const Window& w = WindowOf(row);
        // For example, row 70 in a window starting at 64 with 5 columns is cell (70-64)*5+column.
        static_cast<TCell&>(out) = w.cells[size_t(row - w.first) * size_t(m_names.size()) + size_t(column)];
        arena = &w.arena;
    } else {
        static_cast<TCell&>(out) = m_cells[size_t(m_order[size_t(row)]) * m_names.size() + size_t(column)];
    }
    // Text and blob cells hold an offset into their arena in value; here it becomes a pointer into
    // that arena.
    if (out.kind == TValueKind::Text || out.kind == TValueKind::Blob) out.bytes = arena->data() + out.value;
    return out;
}

TResultSet::Cell TResultSet::CurrentCell(int column) const {
    CheckColumn(column);
    // Any read of the current row fails when the cursor is before the first row or past the last.
    if (m_pos < 0 || m_pos >= RecordCount())
        throw EEngineError(QStringLiteral(
            "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
            "requires a current record."));
    return CellAt(m_pos, column);
}

// A real is stored as the bit pattern of a double inside the 64-bit value, so memcpy reads it back
// without conversion.
double TResultSet::CellDouble(const TCell& c) {
    if (c.kind == TValueKind::Integer) return double(c.value);
    double d = 0;
    std::memcpy(&d, &c.value, sizeof d);
    return d;
}

QString TResultSet::CellText(const Cell& c, int column) const {
    switch (c.kind) {
    case TValueKind::Null:
        return {};
    case TValueKind::Integer:
    case TValueKind::Real:
        // Numbers in a DateTime column are shown as date text; otherwise integers are decimal text
        // and reals go through NumberToText.
        if (m_kinds[size_t(column)] == TFieldKind::DateTime) return DaysToText(CellDouble(c));
        return c.kind == TValueKind::Integer ? QString::number(c.value) : NumberToText(CellDouble(c));
    default:
        return QString::fromUtf8(c.bytes, int(c.length));
    }
}

QVariant TResultSet::CellValue(const Cell& c) const {
    switch (c.kind) {
    case TValueKind::Null:
        return {};
    case TValueKind::Integer:
        return QVariant(qlonglong(c.value));
    case TValueKind::Real:
        return QVariant(CellDouble(c));
    default:
        // Text and blob are both decoded as UTF-8 text here; only SingleValue keeps blobs as
        // bytes.
        return QVariant(QString::fromUtf8(c.bytes, int(c.length)));
    }
}

// These take a shown row position, do not move the cursor and do not check it.
QString TResultSet::Text(int row, int column) const {
    return CellText(CellAt(row, column), column);
}
QVariant TResultSet::Value(int row, int column) const {
    return CellValue(CellAt(row, column));
}
bool TResultSet::IsNull(int row, int column) const {
    return CellAt(row, column).kind == TValueKind::Null;
}
bool TResultSet::IsNumeric(int row, int column) const {
    const TValueKind kind = CellAt(row, column).kind;
    return kind == TValueKind::Integer || kind == TValueKind::Real;
}

void TResultSet::SetSort(const QString& sortText) {
    // All keys are resolved before anything changes, so an unknown field throws and leaves the
    // order and m_sort as they were.
    struct Key {
        int column;
        bool desc;
    };
    std::vector<Key> keys;
    for (const TSortKey& key : ParseSortText(sortText)) {
        const int col = FindField(key.field);
        if (col < 0) throw EEngineError(NotFound(key.field));
        keys.push_back({col, key.desc});
    }
    m_sort = sortText.trimmed();
    // Lazy rows are sorted by the engine through WindowSql on the next read; only the cached
    // windows and the cursor are reset.
    if (m_lazy) {
        // The engine sorts: the windows read so far are of the old order.
        m_windows.clear();
        m_pos = RecordCount() > 0 ? 0 : -1;
        Notify();
        return;
    }
    // The physical row under the cursor is remembered so that the cursor stays on the same record
    // after the reorder.
    const int currentPhysical = m_pos >= 0 && m_pos < RecordCount() ? m_order[size_t(m_pos)] : -1;
    const size_t nCols = size_t(m_names.size());
    const int rows = nCols ? int(m_cells.size() / nCols) : 0;
    // The order starts again from the physical order each time, so sorts never stack and an empty
    // sort text restores the statement's order.
    m_order.resize(size_t(rows));
    for (int r = 0; r < rows; ++r)
        m_order[size_t(r)] = r;
    if (!keys.empty()) {
        // Text keys are decoded once, not per comparison.
        std::vector<std::vector<QString>> textKeys(keys.size());
        for (size_t k = 0; k < keys.size(); ++k) {
            textKeys[k].resize(size_t(rows));
            for (int r = 0; r < rows; ++r) {
                const TCell& c = m_cells[size_t(r) * nCols + size_t(keys[k].column)];
                if (c.kind == TValueKind::Text || c.kind == TValueKind::Blob)
                    textKeys[k][size_t(r)] = QString::fromUtf8(m_arena.data() + c.value, int(c.length));
            }
        }
        auto compare = [&](int a, int b) {
            for (size_t k = 0; k < keys.size(); ++k) {
                const TCell& x = m_cells[size_t(a) * nCols + size_t(keys[k].column)];
                const TCell& y = m_cells[size_t(b) * nCols + size_t(keys[k].column)];
                // NULL ranks before numbers and numbers before text; a descending key reverses
                // that as well.
                auto rank = [](const TCell& c) {
                    return c.kind == TValueKind::Null                                      ? 0
                           : (c.kind == TValueKind::Integer || c.kind == TValueKind::Real) ? 1
                                                                                           : 2;
                };
                int cmp = rank(x) - rank(y);
                if (cmp == 0 && rank(x) == 1) {
                    const double dx = CellDouble(x), dy = CellDouble(y);
                    cmp = dx < dy ? -1 : (dx > dy ? 1 : 0);
                } else if (cmp == 0 && rank(x) == 2) {
                    cmp = CompareText(textKeys[k][size_t(a)], textKeys[k][size_t(b)]);
                }
                // A key decides at its first difference, reversed for descending keys; rows equal
                // on every key return false, so stable_sort keeps them in their physical order.
                if (cmp != 0) return keys[k].desc ? cmp > 0 : cmp < 0;
            }
            return false;
        };
        std::stable_sort(m_order.begin(), m_order.end(), compare);
    }
    // With no current row before the sort, the cursor goes to the first row; otherwise it goes to
    // the new position of the remembered row.
    m_pos = 0;
    if (currentPhysical >= 0)
        m_pos = int(std::find(m_order.begin(), m_order.end(), currentPhysical) - m_order.begin());
    Notify();
}

void TResultSet::RefuseLazy() const {
    // Rows read as shown are not held, so there is no row of ours to change or add.
    if (m_lazy || ReadAsShown)
        throw EEngineError(QStringLiteral("Cannot update. Database or object is read-only."));
}

void TResultSet::Append() {
    // The new row exists only in m_pending until Post; nothing is added to the held rows yet.
    if (!m_active) throw EEngineError(QStringLiteral("Operation is not allowed when the object is closed."));
    RefuseLazy();
    m_state = State::Insert;
    m_pending.clear();
}

void TResultSet::Edit() {
    // Throws when there is no current row or no columns.
    CurrentCell(0); // needs a current row
    RefuseLazy();
    m_state = State::Edit;
    m_pending.clear();
}

void TResultSet::SetFieldValue(const QString& name, const QVariant& value) {
    // Values are only collected, keyed by column; setting the same field twice keeps the last
    // value, and nothing is written before Post.
    if (m_state == State::Browse) throw EEngineError(QStringLiteral("Dataset not in edit or insert mode"));
    const int col = FindField(name);
    if (col < 0) throw EEngineError(NotFound(name));
    m_pending[col] = value;
}

// Nothing has been written before Post, so dropping the pending values is enough.
void TResultSet::Cancel() {
    m_state = State::Browse;
    m_pending.clear();
}

// Binds a held cell with the kind it was read as, so a WHERE compares it with the stored value of
// the same kind; NULL binds an empty QVariant.
void TResultSet::BindCell(IDbStatement& st, int index, const TCell& c) const {
    switch (c.kind) {
    case TValueKind::Integer:
        st.BindInt(index, c.value);
        break;
    case TValueKind::Real:
        st.BindReal(index, CellDouble(c));
        break;
    case TValueKind::Text:
        st.BindText(index, QString::fromUtf8(m_arena.data() + c.value, int(c.length)));
        break;
    case TValueKind::Blob:
        st.Bind(index, QByteArray(m_arena.data() + c.value, int(c.length)));
        break;
    default:
        st.Bind(index, QVariant());
    }
}

namespace {

const char* const kCannotLocate =
    "Row cannot be located for updating. Some values may have been changed since it was last read.";

// The one value of the statement's next row, as the back end gave it (a row locator).
QVariant SingleValue(IDbStatement& st) {
    // No row means the locator or the read values no longer match a stored row. A blob stays bytes
    // here, unlike CellValue.
    if (!st.Step()) throw EEngineError(QString::fromLatin1(kCannotLocate));
    std::vector<TCell> cells;
    std::string arena;
    st.ReadRow(cells, arena);
    const TCell& c = cells.at(0);
    switch (c.kind) {
    case TValueKind::Integer:
        return QVariant(qlonglong(c.value));
    case TValueKind::Real: {
        double d = 0;
        std::memcpy(&d, &c.value, sizeof d);
        return QVariant(d);
    }
    case TValueKind::Text:
        return QVariant(QString::fromUtf8(arena.data() + c.value, int(c.length)));
    case TValueKind::Blob:
        return QVariant(QByteArray(arena.data() + c.value, int(c.length)));
    default:
        return {};
    }
}

} // namespace

// Reads the stored row the locator names into physicalRow (a new row when that is past the end).
void TResultSet::RereadRow(const QVariant& locator, size_t physicalRow) {
    // Selects the origin columns in the result's column order, so the re-read cells line up with
    // m_names.
    QString cols;
    for (size_t i = 0; i < m_originColumns.size(); ++i)
        cols += (i ? QStringLiteral(",") : QString()) + QuoteName(m_db, m_originColumns[i]);
    const std::unique_ptr<IDbStatement> st =
        m_db->Prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                          .arg(cols, QuoteName(m_db, m_table), m_db->Backend().Dialect().RowLocator()),
                      false);
    st->Bind(0, locator);
    if (!st->Step()) throw EEngineError(QString::fromLatin1(kCannotLocate));
    std::vector<TCell> row;
    // The new texts are appended to m_arena; the replaced texts stay behind as garbage.
    st->ReadRow(row, m_arena);
    const size_t n = m_names.size();
    // A physical row at or past the end is a new row, as Post's insert passes the current row
    // count.
    if (physicalRow * n >= m_cells.size()) {
        m_cells.insert(m_cells.end(), row.begin(), row.end());
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const TCell& old = m_cells[physicalRow * n + i];
        if (old.kind == TValueKind::Text || old.kind == TValueKind::Blob) m_garbage += old.length;
    }
    std::copy(row.begin(), row.end(), m_cells.begin() + std::ptrdiff_t(physicalRow * n));
    // Rows edited again and again (a note saved per keystroke) leave old texts behind; drop them now and
    // then.
    if (m_garbage > (4u << 20) && m_garbage > m_arena.size() / 2) {
        std::string arena;
        arena.reserve(m_arena.size() - m_garbage);
        for (TCell& c : m_cells) {
            if (c.kind == TValueKind::Text || c.kind == TValueKind::Blob) {
                const int64_t at = int64_t(arena.size());
                arena.append(m_arena.data() + c.value, c.length);
                c.value = at;
            }
        }
        m_arena.swap(arena);
        m_garbage = 0;
    }
}

void TResultSet::Post() {
    // Posting in browse state does nothing.
    if (m_state == State::Browse) return;
    if (m_table.isEmpty())
        throw EEngineError(QStringLiteral("Cannot update. Database or object is read-only."));
    const QString table = QuoteName(m_db, m_table);
    const QString locator = m_db->Backend().Dialect().RowLocator();
    QStringList cols;
    // cols and bindPending both walk m_pending in the same way, so the nth name and the nth value
    // line up.
    for (const auto& [col, value] : m_pending)
        cols << QuoteName(m_db, m_originColumns[size_t(col)]);
    // Returns the index after the last bound value, where the update binds the locator.
    auto bindPending = [&](IDbStatement& st, int first) {
        int i = first;
        for (const auto& [col, value] : m_pending)
            st.Bind(i++, value);
        return i;
    };
    const size_t nCols = m_names.size();
    // The write and the read-back are one unit: no other writer comes between them.
    const bool own = !m_db->InTransaction();
    if (own) m_db->BeginTrans();
    try {
        if (m_state == State::Insert) {
            // With no pending values the row takes its defaults; RETURNING gives the locator used
            // to read the new row back.
            const QString sql =
                (cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table, cols.join(QLatin1Char(',')),
                                           QStringList(QList<QString>(cols.size(), QStringLiteral("?")))
                                               .join(QLatin1Char(',')))) +
                QStringLiteral(" RETURNING ") + locator;
            const std::unique_ptr<IDbStatement> st = m_db->Prepare(sql, false);
            bindPending(*st, 0);
            const QVariant key = SingleValue(*st);
            // The statement is stepped to its end so that it is finished before the next one runs.
            while (st->Step()) {
            }
            // The new row is added at the end of the shown order, even when the set is sorted, and
            // the cursor moves to it.
            const size_t physical = nCols ? m_cells.size() / nCols : 0;
            RereadRow(key, physical);
            m_order.push_back(int(physical));
            m_pos = int(m_order.size()) - 1;
        } else {
            // Find the row by its values as they were read, as a key-less update does; a NULL matches only
            // NULL.
            const size_t physical = size_t(m_order[size_t(m_pos)]);
            QString where;
            std::vector<size_t> bound;
            for (size_t i = 0; i < nCols; ++i) {
                const bool null = m_cells[physical * nCols + i].kind == TValueKind::Null;
                where += (i ? QStringLiteral(" AND ") : QString()) + QuoteName(m_db, m_originColumns[i]) +
                         (null ? QStringLiteral(" IS NULL") : QStringLiteral("=?"));
                if (!null) bound.push_back(i);
            }
            const std::unique_ptr<IDbStatement> find = m_db->Prepare(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1").arg(locator, table, where), false);
            for (size_t k = 0; k < bound.size(); ++k)
                BindCell(*find, int(k), m_cells[physical * nCols + bound[k]]);
            QVariant key = SingleValue(*find);
            // With nothing pending no update runs; the row is only read back.
            if (!cols.isEmpty()) {
                QStringList sets;
                for (const QString& c : cols)
                    sets << c + QStringLiteral("=?");
                // The row is read back by the locator the update gives it: a back end may move an updated
                // row.
                const std::unique_ptr<IDbStatement> upd =
                    m_db->Prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3=? RETURNING %3")
                                      .arg(table, sets.join(QLatin1Char(',')), locator),
                                  false);
                upd->Bind(bindPending(*upd, 0), key);
                key = SingleValue(*upd);
                while (upd->Step()) {
                }
            }
            // The held row is replaced by the values as stored rather than the values that were
            // sent.
            RereadRow(key, physical);
        }
        if (own) m_db->CommitTrans();
    } catch (...) {
        // After a failure the edit or insert state and the pending values stay, so the caller can
        // Post again or Cancel.
        if (own) m_db->RollbackTrans();
        throw;
    }
    m_state = State::Browse;
    m_pending.clear();
    Notify();
}

int TResultSet::Subscribe(std::function<void()> listener) {
    // Ids only increase and are never reused, so an old id cannot remove a newer listener.
    const int id = m_nextListener++;
    m_listeners[id] = std::move(listener);
    return id;
}

void TResultSet::Unsubscribe(int id) {
    m_listeners.erase(id);
}

void TResultSet::Notify() {
    // a listener may unsubscribe while being told
    const auto copy = m_listeners;
    for (const auto& [id, fn] : copy)
        if (fn) fn();
}
