/*
 * Adapts a prepared SQLite statement to the back end's statement interface: binding, stepping,
 * describing columns and copying rows out, along with the dialect's quoting and keyword test and
 * the catalog's column lookups. Callers count parameters from zero, and each bind adds one for
 * SQLite. Step turns an engine error into an EEngineError. For read/write errors that text names
 * the data file's folder, and when the owner reports the file lost, the owner's Fail is called
 * first. ReadRow copies text and blob bytes into a caller's arena and records offsets, so the
 * cells outlive the next step.
 */
#include "common/UException.h"
#include "data/sqlite/SqliteBackend.h"
#include "data/sqlite/SqliteInternal.h"

#include <QFileInfo>
#include <cstring>

using namespace engine_detail;

namespace {

// The declared type's kind, by SQLite's affinity rules (a DATETIME column has numeric affinity but holds day
// numbers; BOOLEAN holds -1 and 0).
TFieldKind KindOfDeclaredType(const QString& decl) {
    const auto has = [&](const char* part) { return decl.contains(QLatin1String(part)); };
    // An empty declared type, as for an expression column, tells nothing about the kind.
    if (decl.isEmpty()) return TFieldKind::General;
    // Tested before INT and TEXT, so a type such as TIMESTAMP or DATETIME counts as a date
    // whatever else it contains.
    if (has("DATE") || has("TIME")) return TFieldKind::DateTime;
    // BOOL may be part of the name, as in BOOLEAN, but BIT counts only as the whole type.
    if (has("BOOL") || decl == QLatin1String("BIT")) return TFieldKind::Boolean;
    if (has("INT")) return TFieldKind::Number;
    if (has("CHAR") || has("CLOB") || has("TEXT") || has("BLOB")) return TFieldKind::Text;
    // Anything left, such as REAL, FLOAT or DECIMAL, is a number.
    return TFieldKind::Number;
}

} // namespace

void TSqliteStatement::Bind(int index, const QVariant& v) {
    // Callers count from zero and SQLite from one.
    const int at = index + 1;
    int64_t integer = 0;
    double real = 0;
    // BindKindOf fills integer or real, and each case reads only the one that matches its kind.
    switch (BindKindOf(v, integer, real)) {
    case TValueKind::Null:
        sqlite3_bind_null(m_stmt, at);
        break;
    case TValueKind::Integer:
        sqlite3_bind_int64(m_stmt, at, integer);
        break;
    case TValueKind::Real:
        sqlite3_bind_double(m_stmt, at, real);
        break;
    case TValueKind::Blob: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since b dies at the end of this block.
        sqlite3_bind_blob(m_stmt, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case TValueKind::Text:
        BindText(index, v.toString());
    }
}

void TSqliteStatement::BindText(int index, const QString& text) {
    const QByteArray u = text.toUtf8();
    // The byte length is passed, so text with embedded NULs is kept whole, and the copy outlives
    // u.
    sqlite3_bind_text(m_stmt, index + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

bool TSqliteStatement::Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The statement's own error, before a reset clears it.
    sqlite3* db = sqlite3_db_handle(m_stmt);
    const int code = sqlite3_errcode(db);
    const QString engine = Utf8(sqlite3_errmsg(db));
    // The mask strips the extended code, so any SQLITE_IOERR_* variant counts as a read/write
    // error.
    const QString text = (code & 0xff) == SQLITE_IOERR && m_owner
                             ? ReadWriteFailure(code, engine, QFileInfo(m_owner->Location()).absolutePath())
                             : Explained(code, engine);
    // The reset comes after the message is read, because it would replace the statement's error.
    sqlite3_reset(m_stmt);
    // A lost file is reported through the owner's Fail before this engine error.
    if (m_owner && m_owner->Lost()) m_owner->Fail();
    // FaultOf marks busy and locked codes as LockTimeout and all others as Other.
    throw EEngineError(text, FaultOf(code));
}

QString TSqliteStatement::ColumnName(int column) const {
    return Utf8(sqlite3_column_name(m_stmt, column));
}

TFieldKind TSqliteStatement::ColumnKind(int column) const {
    // The declared type is null for expression columns; Utf8 turns that into an empty string,
    // which gives General.
    return KindOfDeclaredType(Utf8(sqlite3_column_decltype(m_stmt, column)).toUpper());
}

QString TSqliteStatement::ColumnTable(int column) const {
    return Utf8(sqlite3_column_table_name(m_stmt, column));
}

QString TSqliteStatement::ColumnOrigin(int column) const {
    return Utf8(sqlite3_column_origin_name(m_stmt, column));
}

// Cells are appended, one per column, without clearing what is already there.
void TSqliteStatement::ReadRow(std::vector<TCell>& cells, std::string& arena) const {
    const int n = sqlite3_column_count(m_stmt);
    for (int i = 0; i < n; ++i) {
        TCell c;
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            c.kind = TValueKind::Integer;
            c.value = sqlite3_column_int64(m_stmt, i);
            break;
        case SQLITE_FLOAT: {
            c.kind = TValueKind::Real;
            const double d = sqlite3_column_double(m_stmt, i);
            // The double's bits go unchanged into the 64-bit value field, so a reader must copy
            // them back out as a double.
            std::memcpy(&c.value, &d, sizeof d);
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const bool text = sqlite3_column_type(m_stmt, i) == SQLITE_TEXT;
            c.kind = text ? TValueKind::Text : TValueKind::Blob;
            const void* p = text ? static_cast<const void*>(sqlite3_column_text(m_stmt, i))
                                 : sqlite3_column_blob(m_stmt, i);
            // The byte count is taken after the pointer, so it measures the form the pointer was
            // fetched in.
            c.length = uint32_t(sqlite3_column_bytes(m_stmt, i));
            // The value is an offset into arena, not a pointer, so later appends that move its
            // buffer leave it valid. For example, a 5-byte text at the start gets offset 0 and the
            // next one offset 5.
            c.value = int64_t(arena.size());
            arena.append(static_cast<const char*>(p), c.length);
            break;
        }
        default:
            // A NULL column still adds a cell, with its default fields.
            break;
        }
        cells.push_back(c);
    }
}

bool TSqliteDialect::IsReservedWord(const QString& word) const {
    const QByteArray utf8 = word.toUtf8();
    return sqlite3_keyword_check(utf8.constData(), int(utf8.size())) != 0;
}

QString TSqliteDialect::QuoteName(const QString& name) const {
    QString n = name;
    // Embedded quotes are doubled, so a"b becomes "a""b".
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

bool TSqliteCatalog::HasColumn(const QString& table, const QString& column) {
    // m_db refers to the back end's connection pointer, so this sees the current connection and
    // answers false while none is open.
    return m_db && sqlite3_table_column_metadata(m_db, "main", table.toUtf8().constData(),
                                                 column.toUtf8().constData(), nullptr, nullptr, nullptr,
                                                 nullptr, nullptr) == SQLITE_OK;
}

bool TSqliteCatalog::IsDateColumn(const QString& table, const QString& column) {
    const char* type = nullptr;
    if (!m_db ||
        sqlite3_table_column_metadata(m_db, "main", table.toUtf8().constData(), column.toUtf8().constData(),
                                      &type, nullptr, nullptr, nullptr, nullptr) != SQLITE_OK ||
        !type)
        return false;
    // An exact match after upper-casing: TIMESTAMP or "DATE TIME" are not date columns here,
    // unlike in ColumnKind's part-match test.
    const QByteArray declared = QByteArray(type).toUpper();
    return declared == "DATETIME" || declared == "DATE";
}

const ISqlDialect& SqliteDialect() {
    // One dialect, built on the first call and shared by every caller.
    static const TSqliteDialect dialect;
    return dialect;
}

bool CompleteSqliteStatement(const QString& text) {
    // True when the engine's tokenizer finds the text ends a complete statement, for example with
    // a semicolon outside any string.
    return sqlite3_complete(text.toUtf8().constData()) != 0;
}
