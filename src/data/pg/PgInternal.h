#pragma once
// The server back end's own declarations, shared by its sources and by no file outside data/pg/.
#include "data/DbBackend.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TPgBackend;

namespace pg_detail {

// Clears a result when it goes out of scope.
struct TResult {
    PGresult* res = nullptr;
    explicit TResult(PGresult* r = nullptr) : res(r) {}
    ~TResult() { PQclear(res); }
    TResult(const TResult&) = delete;
    TResult& operator=(const TResult&) = delete;
    TResult(TResult&& o) noexcept : res(std::exchange(o.res, nullptr)) {}
    TResult& operator=(TResult&& o) noexcept {
        if (this != &o) {
            PQclear(res);
            res = std::exchange(o.res, nullptr);
        }
        return *this;
    }
    operator PGresult*() const { return res; }
};

// The user's explanation of a failed result (by its SQLSTATE), with the server's own words in brackets.
QString ExplainedResult(const PGresult* res, PGconn* conn);

// The functions the translated statements call (jet_*, the text order), made anew by every upgrade.
QString PgFunctionsSql();

} // namespace pg_detail

// One prepared statement on the server, kept by the connection per text.
struct TPgPrepared {
    std::string name;
    std::string text;   // as the server got it, with $n for the values
    bool reads = false; // a select, which changes nothing stored
    int params = 0;
    pg_detail::TResult description;
};

class TPgStatement : public IDbStatement {
public:
    TPgStatement(TPgBackend* owner, std::shared_ptr<TPgPrepared> prepared, bool returnsRows);
    int ParamCount() const override { return m_prepared->params; }
    void Bind(int index, const QVariant& value) override;
    void BindText(int index, const QString& text) override;
    void BindInt(int index, int64_t value) override;
    void BindReal(int index, double value) override;
    bool Step() override;
    void Reset() override;
    int ColumnCount() const override;
    QString ColumnName(int column) const override;
    TFieldKind ColumnKind(int column) const override;
    QString ColumnTable(int column) const override;
    QString ColumnOrigin(int column) const override;
    void ReadRow(std::vector<TCell>& cells, std::string& arena) const override;
    int64_t RowsChanged() const override;

private:
    void SetValue(int index, std::string value, bool binary = false);
    TPgBackend* m_owner;
    std::shared_ptr<TPgPrepared> m_prepared;
    bool m_returnsRows;
    std::vector<std::string> m_values;
    std::vector<char> m_null;
    std::vector<int> m_formats;
    pg_detail::TResult m_result;
    bool m_ran = false;
    int m_row = -1;
};

class TPgCatalog;

class TPgDialect : public ISqlDialect {
public:
    explicit TPgDialect(TPgCatalog* catalog) : m_catalog(catalog) {}
    bool IsReservedWord(const QString& word) const override;
    QString QuoteName(const QString& name) const override;
    QString RowLocator() const override { return QStringLiteral("ctid"); }
    QString BareName(const QString& name) const override;
    QString AliasName(const QString& name) const override;
    bool NamesSelectItems() const override { return true; }
    bool CollatesOrderBy() const override { return false; }
    QString LikeOperator() const override { return QStringLiteral("ILIKE"); }
    QString DefaultLikeEscape() const override { return QStringLiteral(" ESCAPE ''"); }
    QString Iif(const QStringList& args) const override;
    QString Concat(const QString& a, const QString& b) const override;
    QString ColumnType(const QString& jetType) const override;
    QString CastType(const QString& jetType) const override;
    QString DateValueFunction() const override { return QStringLiteral("jet_cvdate"); }
    // A CTE is planned for all its rows and read only as far as the LIMIT asks.
    QString RowsOf(const QString& statement) const override {
        return QStringLiteral("WITH jet_rows AS MATERIALIZED (") + statement +
               QStringLiteral("\n) SELECT * FROM jet_rows");
    }
    QString CurrencySum(const QString& quotedColumn) const override {
        return QStringLiteral("jet_curtotal(sum(jet_curvalue(") + quotedColumn + QStringLiteral(")))");
    }

private:
    TPgCatalog* m_catalog;
};

class TPgCatalog : public ICatalog {
public:
    explicit TPgCatalog(TPgBackend* owner) : m_owner(owner) {}
    bool HasColumn(const QString& table, const QString& column) override;
    bool IsDateColumn(const QString& table, const QString& column) override;
    // The kind and names of a column of a table by the server's numbers for them (cached).
    TFieldKind KindOf(Oid table, int column);
    QString TableName(Oid table);
    QString ColumnName(Oid table, int column);
    void Forget();
    // A table's or column's name as the database spells it (the program's statements write it in any letter
    // case, as the data file reads it); a name the database does not have stays as written.
    QString Canonical(const QString& name);

private:
    struct TColumn {
        QString name;
        TFieldKind kind = TFieldKind::General;
    };
    struct TTable {
        QString name;
        std::map<int, TColumn> columns;
    };
    const TTable& Load(Oid table, int column);
    int Column(const QString& table, const QString& column);
    TPgBackend* m_owner;
    std::unordered_map<Oid, TTable> m_tables;
    QHash<QString, int> m_columns;   // table and column → 0 none, 1 a column, 2 a date-time column
    QHash<QString, QString> m_names; // lower case → as the database spells it
    bool m_namesLoaded = false;
};

// A connection to a server database of ours. Statements that return no rows inside a transaction are sent
// in pipeline mode without waiting for each answer; the answers are read at the next statement that needs
// one, every few hundred statements, and at the commit.
class TPgBackend : public IDbBackend {
public:
    TPgBackend();
    ~TPgBackend() override;

    void Open(const QString& location, const QString& password, bool checkOnly) override;
    void OpenForReading(const QString& location, const QString& password) override;
    void Close() override;
    bool Connected() const override { return m_conn != nullptr; }
    QString Location() const override { return m_location; }
    std::unique_ptr<IDbStatement> Prepare(const QString& sql) override;
    void Begin() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    const ISqlDialect& Dialect() const override { return m_dialect; }
    ICatalog& Catalog() override { return m_catalog; }
    int BulkInsert(const QString& table, const QStringList& columns,
                   const std::function<bool(QVariantList& row)>& nextRow) override;
    void CheckUnchanged() override {}
    bool Lost() const override { return false; }
    QString RescueFile() const override { return {}; }
    void AcceptAsIs() override {}
    void Checkpoint() override {}
    // The server compacts its tables itself; a till never rewrites them.
    void CompactInto(const QString& destPath) override;
    void BackupTo(const QString& destPath, const QString& password) override;
    [[noreturn]] void Fail() const override;
    // The database alone: an exclusive hold of the advisory lock every till holds shared.
    bool TryExclusive() override;
    void EndExclusive() override;
    // Another till's commit, announced on bk_changes.
    bool ChangedElsewhere() override;
    // Moves with this connection's writes and commits, a new connection, and the others' announced commits.
    uint64_t ChangeStamp() override;

    PGconn* Connection() const { return m_conn; }
    // Rows the last answer read by Drain changed.
    int64_t LastChanged() const { return m_lastChanged; }
    // Connects without looking at what the database holds (making, copying and dropping databases).
    void SetConnection(const QString& location);
    TPgCatalog& PgCatalog() { return m_catalog; }
    // Runs one statement of the server's own SQL and waits for its answer; throws on failure.
    pg_detail::TResult Exec(const QString& sql);
    pg_detail::TResult Exec(const char* sql);
    // Reads every answer still outstanding; throws the first failure among them.
    void Drain();
    // Sends a statement of no rows without waiting for its answer.
    void Send(TPgPrepared& prepared, int n, const char* const* values, const int* lengths,
              const int* formats);
    // Runs a prepared statement and waits for its answer.
    pg_detail::TResult Run(TPgPrepared& prepared, int n, const char* const* values, const int* lengths,
                           const int* formats);
    // Tells the server the program's clock when a test has fixed it.
    void PassClock();
    [[noreturn]] void FailWith(const PGresult* res) const;
    // Sees every prepared statement as it is run or sent, with its values (a benchmark replays them through
    // libpq alone); none by default.
    using TObserver = std::function<void(const TPgPrepared& prepared, int n, const char* const* values,
                                         const int* lengths, const int* formats)>;
    void SetObserver(TObserver observer) { m_observer = std::move(observer); }

private:
    void OpenAs(const QString& location, const QString& password, bool upgrade);
    void Connect(const QString& location);
    void Upgrade(int fromVersion);
    // What the database holds may have changed: the stamp moves.
    void Changed() { m_stamp = IDbBackend::ChangeStamp(); }
    // Reads the commit notices that came in; another till's move the stamp and are kept for
    // ChangedElsewhere.
    void TakeNotices();

    PGconn* m_conn = nullptr;
    QString m_location;
    TPgCatalog m_catalog{this};
    TPgDialect m_dialect{&m_catalog};
    std::unordered_map<QString, std::shared_ptr<TPgPrepared>> m_prepared;
    int m_nextName = 0;
    int m_queued = 0;        // statements sent in pipeline mode whose answers are not read yet
    QString m_pipelineError; // the first failure among them
    double m_clockSent = -1;
    bool m_inTransaction = false;
    QString m_password; // a copy into a data file gets the password the database was opened with
    int64_t m_lastChanged = 0;
    int m_exclusive = 0; // nested holds of the database alone
    TObserver m_observer;
    uint64_t m_stamp = IDbBackend::ChangeStamp();
    bool m_changedElsewhere = false; // another till's commit was noticed since ChangedElsewhere last said
};
