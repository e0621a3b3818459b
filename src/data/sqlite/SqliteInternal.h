#pragma once
// The SQLite back end's own declarations, shared by its sources and by no file outside data/sqlite/.
#include "common/UException.h"
#include "data/DbBackend.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace engine_detail {

inline QString Utf8(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

// Finalizes a prepared statement when it goes out of scope.
struct StmtGuard {
    sqlite3_stmt* stmt;
    ~StmtGuard() { sqlite3_finalize(stmt); }
};

// The user's explanation of the engine's common failures, with the engine's own words kept in brackets.
QString Explained(int code, const QString& engineText);

// What the caller can do about a failure: the engine's busy and locked codes are another connection's
// lock held longer than the busy time-out.
TEngineFault FaultOf(int code);

// A read or write error explained; a full disk in folder is named as the cause (the engine reports it that
// way while its shared index cannot grow).
QString ReadWriteFailure(int code, const QString& engineText, const QString& folder);

} // namespace engine_detail

// A VFS like the default one whose clock is the program's (Now()), so that SQLite's 'now' in the program's
// connection is the moment the program would stamp. Registered on first use.
const char* ClockVfsName();

// Registers the collation kTextCollation (TextOrder.h) on a connection; throws EEngineError on failure.
void RegisterTextOrder(sqlite3* db);

// Registers the jet_* functions (and the text collation) on a connection; throws EEngineError on failure.
void RegisterJetFunctions(sqlite3* db);

// Brings an open data file of format fromVersion to the program's format: each step of the schema not yet
// applied, and the new number, in one transaction. Throws EEngineError with the engine's text and leaves
// the file as it was when a step fails.
void UpgradeDataFile(sqlite3* db, int fromVersion);

class TSqliteStatement : public IDbStatement {
public:
    TSqliteStatement(sqlite3_stmt* stmt, const IDbBackend* owner) : m_stmt(stmt), m_owner(owner) {}
    ~TSqliteStatement() override { sqlite3_finalize(m_stmt); }
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    int ParamCount() const override { return sqlite3_bind_parameter_count(m_stmt); }
    void Bind(int index, const QVariant& value) override;
    void BindText(int index, const QString& text) override;
    void BindInt(int index, int64_t value) override { sqlite3_bind_int64(m_stmt, index + 1, value); }
    void BindReal(int index, double value) override { sqlite3_bind_double(m_stmt, index + 1, value); }
    bool Step() override;
    void Reset() override { sqlite3_reset(m_stmt); }
    int ColumnCount() const override { return sqlite3_column_count(m_stmt); }
    QString ColumnName(int column) const override;
    TFieldKind ColumnKind(int column) const override;
    QString ColumnTable(int column) const override;
    QString ColumnOrigin(int column) const override;
    void ReadRow(std::vector<TCell>& cells, std::string& arena) const override;
    int64_t RowsChanged() const override { return sqlite3_changes64(sqlite3_db_handle(m_stmt)); }

private:
    sqlite3_stmt* m_stmt;
    const IDbBackend* m_owner;
};

class TSqliteDialect : public ISqlDialect {
public:
    bool IsReservedWord(const QString& word) const override;
    QString QuoteName(const QString& name) const override;
    QString RowLocator() const override { return QStringLiteral("rowid"); }
};

class TSqliteCatalog : public ICatalog {
public:
    explicit TSqliteCatalog(sqlite3* const& db) : m_db(db) {}
    bool HasColumn(const QString& table, const QString& column) override;
    // Declared DATETIME or DATE: the column holds day numbers.
    bool IsDateColumn(const QString& table, const QString& column) override;

private:
    sqlite3* const& m_db;
};

// The local data file: one SQLite connection in WAL mode, with its file's identity checked before writes.
class TSqliteBackend : public IDbBackend {
public:
    TSqliteBackend() = default;
    ~TSqliteBackend() override;

    void Open(const QString& path, const QString& password, bool checkOnly) override;
    void OpenForReading(const QString& path, const QString& password) override;
    void Close() override;
    bool Connected() const override { return m_db != nullptr; }
    QString Location() const override { return m_path; }
    std::unique_ptr<IDbStatement> Prepare(const QString& sql) override;
    void Begin() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    const ISqlDialect& Dialect() const override { return m_dialect; }
    ICatalog& Catalog() override { return m_catalog; }
    int BulkInsert(const QString& table, const QStringList& columns,
                   const std::function<bool(QVariantList& row)>& nextRow) override;
    void CheckUnchanged() override;
    bool Lost() const override { return m_lost; }
    QString RescueFile() const override { return m_rescue; }
    void AcceptAsIs() override;
    void Checkpoint() override;
    void CompactInto(const QString& destPath) override;
    void BackupTo(const QString& destPath, const QString& password) override;
    uint64_t ChangeStamp() override;
    [[noreturn]] void Fail() const override;
    bool TryExclusive() override;
    void EndExclusive() override;
    bool ChangedElsewhere() override;
    sqlite3* Handle() const { return m_db; }

private:
    struct TFileStamp {
        bool valid = false;
        unsigned long long dev = 0, ino = 0;
        long long size = 0, mtimeNs = 0, ctimeNs = 0;
        bool operator==(const TFileStamp& o) const {
            return valid == o.valid && dev == o.dev && ino == o.ino && size == o.size &&
                   mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs;
        }
    };
    enum class TMode { Write, Check, Read };
    enum class TLoss { None, Gone, Overwritten };
    static TFileStamp StampOf(const QString& path);
    void OpenAs(const QString& path, const QString& password, TMode mode);
    void OpenOnce(const QString& path, const QString& password, TMode mode);
    QByteArray ContentHash() const;
    bool FileAsLeft();
    void NoteEngineWrite();
    void SecureLostFile();
    static int CommitHook(void* self);
    static int WalHook(void* self, sqlite3* db, const char* name, int frames);

    sqlite3* m_db = nullptr;
    // ChangeStamp: connections opened so far, and what the stamp last given was taken from.
    uint64_t m_connections = 0;
    uint64_t m_change = 0, m_changeVersion = 0, m_changeOwn = 0, m_changeConnection = 0;
    QString m_path;
    QString m_password; // for the rescue copy, which is checked as any copy is
    TFileStamp m_stamp;
    QByteArray m_content; // the main file's contents as the engine left them, hashed
    bool m_lost = false;
    TLoss m_loss = TLoss::None;
    bool m_secured = false;
    QString m_rescue;
    TMode m_mode = TMode::Write;
    QStringList m_madeSideFiles; // by a reading connection, removed at close
    TSqliteDialect m_dialect;
    TSqliteCatalog m_catalog{m_db};
    int m_alone = 0;            // TryExclusive calls not yet ended
    int m_holdBefore = 0;       // the process's TFileHold before the first of them
    int64_t m_dataVersion = -1; // PRAGMA data_version as last read; -1 before the first read
};
