#pragma once
// What the engine needs of a database back end: a connection that prepares statements, runs transactions
// and answers the translator's questions, and statements that bind values and hand over rows as cells of
// the engine's own kinds. The local data file is one back end (data/sqlite/); nothing above this interface
// knows which one it speaks to.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a value held by a cell is.
enum class TValueKind : uint8_t { Null, Integer, Real, Text, Blob };

// One value of a row: an integer, the bits of a double, or an offset into a text arena the row set owns.
struct TCell {
    int64_t value = 0;
    uint32_t length = 0;
    TValueKind kind = TValueKind::Null;
};

// How a program value is bound, the same on every back end: a boolean as -1/0, an integer as itself, a
// date or moment as its day number (Real, in real), a byte array as a blob, anything else as its text.
// Integer sets integer, Real sets real; Text and Blob are read from the value itself.
TValueKind BindKindOf(const QVariant& v, int64_t& integer, double& real);

// What a column's declared type says its values are; General for a computed column, which declares none.
enum class TFieldKind { General, DateTime, Boolean, Number, Text };

// One prepared statement. Values bind by position (0-based); Step runs it to its next row.
class IDbStatement {
public:
    virtual ~IDbStatement() = default;
    virtual int ParamCount() const = 0;
    // Null/invalid, bool (-1/0), whole and real numbers, dates (as day numbers), QByteArray (blob), else
    // text.
    virtual void Bind(int index, const QVariant& value) = 0;
    virtual void BindText(int index, const QString& text) = 0;
    virtual void BindInt(int index, int64_t value) = 0;
    virtual void BindReal(int index, double value) = 0;
    // True while there is a row to read; false at the end; throws EEngineError on failure.
    virtual bool Step() = 0;
    // Makes the statement ready to run again; bindings stay until bound anew.
    virtual void Reset() = 0;

    virtual int ColumnCount() const = 0;
    virtual QString ColumnName(int column) const = 0;
    virtual TFieldKind ColumnKind(int column) const = 0;
    // The table and column a result column reads as it is, empty for a computed one (updatable results).
    virtual QString ColumnTable(int column) const = 0;
    virtual QString ColumnOrigin(int column) const = 0;
    // Appends the current row's cells; texts and blobs go into arena.
    virtual void ReadRow(std::vector<TCell>& cells, std::string& arena) const = 0;
    // After Step returned false for an INSERT, UPDATE or DELETE: how many rows of its table it changed,
    // not counting what triggers did (a guarded update that found its row changed by another till changed
    // 0). A server takes it from the command's reply (libpq: PQcmdTuples).
    virtual int64_t RowsChanged() const = 0;
};

// The translator's questions about the database it translates for.
class ICatalog {
public:
    virtual ~ICatalog() = default;
    // Whether table (named as a statement names it) has column; false for what is no table.
    virtual bool HasColumn(const QString& table, const QString& column) = 0;
    // Whether the column holds date-times (day numbers); asked by dialects with DateValueFunction, and for
    // the terms of an ORDER BY by dialects that collate them (a date-time term goes without the collation).
    virtual bool IsDateColumn(const QString&, const QString&) { return false; }
};

// How a back end's SQL differs where the translator writes it.
class ISqlDialect {
public:
    virtual ~ISqlDialect() = default;
    // A word the back end reserves, which a name written without brackets cannot be.
    virtual bool IsReservedWord(const QString& word) const = 0;
    // A name as the back end reads it exactly (a bracketed Jet name).
    virtual QString QuoteName(const QString& name) const = 0;
    // The pseudo-column that finds one stored row again inside a transaction (updatable results).
    virtual QString RowLocator() const = 0;

    // Where back ends differ in more than names; the defaults write what the local data file reads.
    // A name written without brackets (a back end that folds letter case gets it quoted).
    virtual QString BareName(const QString& name) const { return name; }
    // The name after AS, kept exactly as written: it is the result column's title.
    virtual QString AliasName(const QString& name) const { return QuoteName(name); }
    // Whether each select item without an alias gets its written name as alias, so that the result's
    // titles are what the statement wrote.
    virtual bool NamesSelectItems() const { return false; }
    // Whether "order by" terms get the text collation; otherwise text columns carry it.
    virtual bool CollatesOrderBy() const { return true; }
    // Jet's like: the operator (empty: as written), and the escape clause it gets when the statement names
    // none.
    virtual QString LikeOperator() const { return {}; }
    virtual QString DefaultLikeEscape() const { return {}; }
    // iif(condition, then, else) and Jet's "&".
    virtual QString Iif(const QStringList& args) const {
        return QStringLiteral("iif(") + args.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    virtual QString Concat(const QString& a, const QString& b) const {
        return QStringLiteral("jet_cat(") + a + QLatin1Char(',') + b + QLatin1Char(')');
    }
    // A column's type in "alter table ... add" and a type in cast(... as type), as written in Jet.
    virtual QString ColumnType(const QString& jetType) const { return jetType; }
    virtual QString CastType(const QString& jetType) const { return jetType; }
    // The function a value written into a date-time column goes through (a date text becomes its day
    // number), where the back end's columns do not do that themselves; empty: they do.
    virtual QString DateValueFunction() const { return {}; }
    // The rows of a statement for the reads of a result read as shown (its first rows, its windows, a walk
    // over all of them), to which an ORDER BY and LIMIT/OFFSET are added. Every read must list the rows in
    // one order: a planner that picks another plan for another LIMIT gets the statement planned for all its
    // rows, whatever the LIMIT.
    virtual QString RowsOf(const QString& statement) const {
        return QStringLiteral("SELECT * FROM (") + statement + QStringLiteral("\n) AS jet_rows");
    }
    // The total of a result column as jet_cursum gives it (IDbBackend), in the form the back end runs
    // fastest: a server sums with its own aggregate far quicker than with one written in SQL.
    virtual QString CurrencySum(const QString& quotedColumn) const {
        return QStringLiteral("jet_cursum(") + quotedColumn + QLatin1Char(')');
    }
};

// A connection to one database. Its SQL knows the jet_* functions the translator writes, and the aggregate
// jet_cursum(x): the exact total of x in four-decimal currency arithmetic (numbers, and texts that read as
// numbers; other values add nothing) as decimal text, "0" over no rows. Results read as shown total with it
// (or the dialect's CurrencySum form of it) and read their rows with the dialect's RowsOf(statement)
// [ORDER BY ...] LIMIT n OFFSET m.
class IDbBackend {
public:
    virtual ~IDbBackend() = default;

    // Opens a database of ours (for the local back end: a data file) and checks the password; brings an
    // older format up to date unless checkOnly. Throws EEngineError with the user's explanation.
    // The connection holds the database shared for as long as it is open (the session hold: one program
    // per till). The local file's hold is the process's lock file (DataFileLock.h), taken by the program
    // or tool before it connects. A server takes pg_try_advisory_lock_shared(0x424B4450) right after
    // connecting and again after every reconnect (the server drops it with the session); false means
    // another till does work that needs the database alone, and the open is refused with
    // ExclusiveRefusedText() rather than waiting. Bringing the format up to date needs the database alone
    // (TryExclusive); while another till is connected that open is refused the same way, never waits.
    virtual void Open(const QString& location, const QString& password, bool checkOnly) = 0;
    // Opens it for reading only, beside a program that holds it: nothing of that program's is folded, moved
    // or removed, and nothing of this connection's own is left behind.
    virtual void OpenForReading(const QString& location, const QString& password) = 0;
    virtual void Close() = 0;
    virtual bool Connected() const = 0;
    virtual QString Location() const = 0;

    // Prepares the back end's own SQL (already translated): exactly one statement.
    virtual std::unique_ptr<IDbStatement> Prepare(const QString& sql) = 0;
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;

    virtual const ISqlDialect& Dialect() const = 0;
    virtual ICatalog& Catalog() = 0;

    // Inserts many rows into columns of table at once (an import): nextRow fills the values of one row and
    // returns false when there are no more. Runs inside the caller's transaction.
    virtual int BulkInsert(const QString& table, const QStringList& columns,
                           const std::function<bool(QVariantList& row)>& nextRow) = 0;

    // Duties of the place the data lives: that it is still the one opened, a complete copy of it, a
    // compacted copy. A back end without a file of its own has nothing to check and copies logically.
    virtual void CheckUnchanged() = 0;
    virtual bool Lost() const = 0;
    // Where what this connection committed was kept after the place was lost; empty when nothing was.
    virtual QString RescueFile() const = 0;
    virtual void AcceptAsIs() = 0;
    virtual void Checkpoint() = 0;
    virtual void CompactInto(const QString& destPath) = 0;
    virtual void BackupTo(const QString& destPath, const QString& password) = 0;

    // A value that differs from the one given before whenever what the database holds may have changed in
    // between (a commit of this connection or of another), so that a figure over the whole database is
    // computed again only then. A back end that cannot tell gives a new value each time.
    virtual uint64_t ChangeStamp() {
        static std::atomic<uint64_t> next{0};
        return ++next;
    }

    // Throws the last failure, explained for the user.
    [[noreturn]] virtual void Fail() const = 0;

    // Several tills on one database.
    //
    // Failures: a statement or commit that fails throws EEngineError with its TEngineFault. A server maps
    // SQLSTATE 40P01 and 40001 to Deadlock (the caller runs the transaction once more), 55P03 to
    // LockTimeout, and a broken connection (PQstatus CONNECTION_BAD, or no reply to COMMIT) to
    // ConnectionLost; after ConnectionLost the next Prepare or Begin reconnects (PQreset), takes the
    // session hold and LISTEN again, and the caller asks whether its batch id is in BkBatch before it books
    // again (TillBooking.h). Rollback on a broken connection does nothing and never throws.
    //
    // Work that needs the database alone (clearing, restore, field structure changes, format upgrades):
    // takes it for this connection without waiting; false while any other till holds a session. Holds
    // until EndExclusive; calls nest. The local file: this process takes the lock file exclusively
    // (LockDataFile; the program already holds it so; a tool's shared hold is raised when no other tool
    // shares it). A server: SELECT pg_try_advisory_lock(0x424B4450), keeping its own shared hold (a
    // session's own locks never conflict with each other, so only other sessions' holds make it false),
    // then SET lock_timeout = '2s' for the work, so a row or table lock of another till ends the work with
    // LockTimeout instead of a hang.
    virtual bool TryExclusive() = 0;
    // Back to the session hold alone (a server: pg_advisory_unlock(0x424B4450), RESET lock_timeout).
    virtual void EndExclusive() = 0;
    // True when another connection committed a change since the last call (or since the open, for the
    // first call). Never waits and never reports this connection's own commits. The local file: PRAGMA
    // data_version. A server: LISTEN bk_changes at connect; here PQconsumeInput, then PQnotifies until
    // empty, ignoring notifications whose be_pid is its own; and every transaction that writes sends
    // NOTIFY bk_changes before its COMMIT (payload: the tables written, if known), as does a statement
    // that writes outside a transaction.
    virtual bool ChangedElsewhere() = 0;
};

// "其他收银台正在使用，请稍后再试": the refusal of work that needs the database alone.
inline QString ExclusiveRefusedText() {
    return QStringLiteral("其他收银台正在使用，请稍后再试");
}
