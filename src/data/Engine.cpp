/*
 * Runs the program's Jet SQL on whichever back end the location calls for, SQLite for a file and
 * the server back end otherwise. Each statement is translated by the back end's dialect and
 * catalog before it is prepared. Batches reuse one prepared statement per statement shape, and
 * rows are bound to one prepared statement. Result sets register through Attach, so closing the
 * connection closes them before the back end. Open and OpenForReading first close the current
 * connection, then pick the back end, then open it.
 */
#include "data/Engine.h"

#include "common/UException.h"
#include "data/BatchText.h"
#include "data/JetFunctions.h"
#include "data/JetSql.h"
#include "data/pg/PgBackend.h"
#include "data/sqlite/SqliteBackend.h"

#include <algorithm>
#include <unordered_map>

// Starts on the local data file; m_server stays false to match, and since m_given is false a later
// server location replaces this back end.
TDatabase::TDatabase() : m_backend(MakeSqliteBackend()) {}

// m_given keeps this back end for good: UseBackendFor never swaps it, even for a location of the
// other kind.
TDatabase::TDatabase(std::unique_ptr<IDbBackend> backend) : m_backend(std::move(backend)), m_given(true) {}

TDatabase::~TDatabase() {
    Close();
}

// A boolean true binds as -1 and false as 0. A QDate binds as the day number of its midnight, so
// it carries no fraction.
TValueKind BindKindOf(const QVariant& v, int64_t& integer, double& real) {
    if (!v.isValid() || v.isNull()) return TValueKind::Null;
    switch (v.typeId()) {
    case QMetaType::Bool:
        integer = v.toBool() ? -1 : 0;
        return TValueKind::Integer;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        integer = v.toLongLong();
        return TValueKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        real = v.toDouble();
        return TValueKind::Real;
    case QMetaType::QDateTime:
        real = DateTimeToDays(v.toDateTime());
        return TValueKind::Real;
    case QMetaType::QDate:
        real = DateTimeToDays(QDateTime(v.toDate(), QTime(0, 0)));
        return TValueKind::Real;
    // For a blob, integer and real are left untouched; the caller reads the bytes from the value
    // itself.
    case QMetaType::QByteArray:
        return TValueKind::Blob;
    default:
        return TValueKind::Text;
    }
}

std::unique_ptr<IDbBackend> MakeBackendFor(const QString& location) {
    return IsServerLocation(location) ? MakePgBackend() : MakeSqliteBackend();
}

bool IsServerDatabase(const QString& location) {
    return IsServerLocation(location);
}

void TDatabase::UseBackendFor(const QString& location) {
    // A connection kept for one kind of place takes the back end of the place it opens now.
    const bool server = IsServerLocation(location);
    // A new back end is made only when the kind of place changes, so reopening a place of the same
    // kind reuses the existing back end object.
    if (server != m_server && !m_given) {
        m_backend = MakeBackendFor(location);
        m_server = server;
    }
}

void TDatabase::Open(const QString& path, const QString& password, bool checkOnly) {
    // Closing comes first, so attached result sets and the old connection are closed before
    // UseBackendFor may destroy the back end.
    Close();
    UseBackendFor(path);
    m_backend->Open(path, password, checkOnly);
}

void TDatabase::OpenForReading(const QString& path, const QString& password) {
    Close();
    UseBackendFor(path);
    m_backend->OpenForReading(path, password);
}

void TDatabase::Close() {
    // Result sets are closed while the back end is still there, before the back end itself closes.
    for (TResultSet* rs : m_resultSets)
        rs->Close();
    m_backend->Close();
}

void TDatabase::Attach(TResultSet* rs) {
    m_resultSets.push_back(rs);
}
void TDatabase::Detach(TResultSet* rs) {
    m_resultSets.erase(std::remove(m_resultSets.begin(), m_resultSets.end(), rs), m_resultSets.end());
}

QString TDatabase::Translate(const QString& jetSql) {
    QString text = TranslateJetSql(jetSql, m_backend->Dialect(), &m_backend->Catalog());
    // A NUL would end the text for the engine halfway; it is taken out.
    if (text.contains(QChar(0))) text.remove(QChar(0));
    return text;
}

std::unique_ptr<IDbStatement> TDatabase::Prepare(const QString& jetSql, bool translate) {
    // Fail is noreturn: preparing on a closed connection throws the back end's last failure.
    if (!m_backend->Connected()) m_backend->Fail();
    const QString text = translate ? Translate(jetSql) : jetSql;
    // The check runs on the translated text, so whatever the translation yields is refused.
    if (IsTransactionStatement(text))
        throw EEngineError(QStringLiteral(
            "批处理中不能开始或结束事务（BEGIN、COMMIT、END、ROLLBACK、SAVEPOINT、RELEASE）。"));
    return m_backend->Prepare(text);
}

void BindParams(IDbStatement& st, const QVariantList& params) {
    // A mismatch throws before anything is bound: 2 placeholders with 3 values gives "has 2
    // parameters but 3 values".
    if (st.ParamCount() != params.size())
        throw EEngineError(QStringLiteral("The statement has %1 parameters but %2 values were given.")
                               .arg(st.ParamCount())
                               .arg(params.size()));
    for (int i = 0; i < params.size(); ++i)
        st.Bind(i, params[i]);
}

int64_t TDatabase::Execute(const QString& jetSql, const QVariantList& params) {
    const std::unique_ptr<IDbStatement> st = Prepare(jetSql);
    BindParams(*st, params);
    // Any rows are stepped through and ignored; only the change count is returned.
    while (st->Step()) {
    }
    return st->RowsChanged();
}

void TDatabase::ExecuteBatch(const QStringList& statements, std::vector<int64_t>* changed) {
    // A document books the same two or three statements for every row; a few dozen shapes cover any batch,
    // and the bound keeps a batch of all different statements from holding all of them.
    constexpr size_t kMaxShapes = 64;
    std::unordered_map<QString, std::unique_ptr<IDbStatement>> prepared;
    QString shape, key;
    QVariantList values;
    for (const QString& statement : statements) {
        // A statement whose shape cannot be taken runs as written, translated and prepared on its
        // own.
        if (!ShapeOf(statement, shape, key, values)) {
            const int64_t n = Execute(statement);
            if (changed) changed->push_back(n);
            continue;
        }
        auto it = prepared.find(key);
        if (it == prepared.end()) {
            // At 64 cached shapes the whole cache is dropped rather than one entry, and the new
            // shape is prepared into the empty map.
            if (prepared.size() >= kMaxShapes) prepared.clear();
            it = prepared.emplace(key, Prepare(shape)).first;
        }
        IDbStatement& st = *it->second;
        // A ? the translator made of something else than a literal: run the statement as it was written.
        if (st.ParamCount() != values.size()) {
            const int64_t n = Execute(statement);
            if (changed) changed->push_back(n);
            continue;
        }
        // The value's type decides the binding: a QString binds as text, a LongLong as an integer,
        // anything else as a real. So 12 binds as an integer and 1.5 as a real.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            if (v.typeId() == QMetaType::QString)
                st.BindText(i, v.toString());
            else if (v.typeId() == QMetaType::LongLong)
                st.BindInt(i, v.toLongLong());
            else
                st.BindReal(i, v.toDouble());
        }
        // On failure the statement is reset before the exception passes on, so it is not left
        // mid-run.
        try {
            while (st.Step()) {
            }
        } catch (...) {
            st.Reset();
            throw;
        }
        // RowsChanged is read before Reset, while the run's count is still there.
        if (changed) changed->push_back(st.RowsChanged());
        st.Reset();
    }
}

void TDatabase::ExecuteRows(const QString& jetSql, const std::vector<QVariantList>& rows,
                            std::vector<int64_t>* changed) {
    // With no rows nothing is prepared, so even a closed connection does not throw here.
    if (rows.empty()) return;
    const std::unique_ptr<IDbStatement> st = Prepare(jetSql);
    for (const QVariantList& row : rows) {
        try {
            // Binding sits inside the try, so a row with the wrong value count also resets the
            // statement before the throw.
            BindParams(*st, row);
            while (st->Step()) {
            }
        } catch (...) {
            st->Reset();
            throw;
        }
        if (changed) changed->push_back(st->RowsChanged());
        st->Reset();
    }
}

void TDatabase::BeginTrans() {
    m_backend->Begin();
}
void TDatabase::CommitTrans() {
    m_backend->Commit();
}
void TDatabase::RollbackTrans() {
    m_backend->Rollback();
}
bool TDatabase::InTransaction() const {
    return m_backend->InTransaction();
}

void TDatabase::CompactInto(const QString& destPath) {
    m_backend->CompactInto(destPath);
}

void TDatabase::BackupTo(const QString& destPath, const QString& password) {
    m_backend->BackupTo(destPath, password);
}

int TDatabase::BulkInsert(const QString& table, const QStringList& columns,
                          const std::function<bool(QVariantList& row)>& nextRow) {
    return m_backend->BulkInsert(table, columns, nextRow);
}

void TDatabase::RemoveSideFiles(const QString& path) {
    RemoveDataFileSideFiles(path);
}

QStringList TDatabase::CheckIntegrity(const QString& path, bool readOnly) {
    return CheckDataFileIntegrity(path, readOnly);
}

// Static: the location alone decides the kind of database, whatever back end an open connection
// uses.
void TDatabase::CreateFile(const QString& path, const QString& password) {
    if (IsServerLocation(path))
        CreateServerDatabase(path, password);
    else
        CreateSqliteDataFile(path, password);
}
