#pragma once
// The database engine: runs the program's Jet SQL through a back end (data/DbBackend.h; the local data file
// by default), and result sets that hold their rows in memory or read them a window at a time as shown.
#include "common/Currency.h"
#include "data/DbBackend.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TResultSet;

// The back end for a location: a server database for a postgresql:// URI or libpq's key=value connection
// string, else the local data file at that path.
std::unique_ptr<IDbBackend> MakeBackendFor(const QString& location);
bool IsServerDatabase(const QString& location);
// Binds params to the statement's placeholders in order; a count that differs is refused (EEngineError).
void BindParams(IDbStatement& st, const QVariantList& params);

class TDatabase {
public:
    // A connection to the local data file.
    TDatabase();
    // A connection through the back end given, whatever place it opens.
    explicit TDatabase(std::unique_ptr<IDbBackend> backend);
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // Opens an existing data file (or a server database: MakeBackendFor) and checks that it is ours and that
    // the password matches.
    // Throws EEngineError with the engine's text otherwise; never creates a file. checkOnly opens the file
    // only to see that it is a data file with this password, changing nothing in it.
    // At open the engine runs its quick check (a damaged file is refused) and refuses a file or folder it
    // cannot write.
    // A read error at open is tried again a few times before it is reported (as a read error: only a check
    // that finds broken pages calls the file damaged).
    void Open(const QString& path, const QString& password, bool checkOnly = false);
    // Opens the file for reading only, beside a program that holds it: this connection never folds the
    // engine's log into the file or removes it, and leaves no side file of its own behind.
    void OpenForReading(const QString& path, const QString& password);
    void Close();
    bool Connected() const { return m_backend->Connected(); }
    QString Path() const { return m_backend->Location(); }

    // Runs exactly one statement that returns no rows; text holding a second statement is refused.
    // Each ? in the statement takes the next value of params, bound as a value, never spliced into the text.
    // Returns the rows an INSERT, UPDATE or DELETE changed.
    int64_t Execute(const QString& jetSql, const QVariantList& params = {});
    // Runs the statements of a batch, in the caller's transaction. Statements of one shape (the same text
    // but for their literal values) are translated and prepared once and run with the literals bound.
    // changed, when given, gets the rows each statement changed, in order.
    void ExecuteBatch(const QStringList& statements, std::vector<int64_t>* changed = nullptr);
    // Runs one statement once for each row of values (each bound to the ? in order, as Execute binds),
    // prepared once, in the caller's transaction. changed, when given, gets the rows each run changed.
    void ExecuteRows(const QString& jetSql, const std::vector<QVariantList>& rows,
                     std::vector<int64_t>* changed = nullptr);
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;

    // Several tills (see IDbBackend): the database alone for maintenance, and others' commits.
    bool TryExclusive() { return m_backend->TryExclusive(); }
    void EndExclusive() { m_backend->EndExclusive(); }
    bool ChangedElsewhere() { return m_backend->Connected() && m_backend->ChangedElsewhere(); }

    // The file it opened is the file it writes: before each write transaction (and each commit) the engine
    // checks that the path still names the same file (device and inode) holding what the engine left in it.
    // Times, size alone, mode, owner and links are not the file's identity: a touch or chmod changes nothing.
    // Otherwise the write is refused with "数据文件已被其他程序移动、删除或替换，请重新启动程序。" and so is
    // every later one until the file is opened again; what this connection committed is kept in a rescue
    // file beside the data file, which the message names. Code that writes the file by other means (another
    // connection, a file copy) opens it again afterwards, or calls AcceptFileAsIs().
    void CheckFileUnchanged() { m_backend->CheckUnchanged(); }
    bool FileLost() const { return m_backend->Lost(); }
    // Where what this connection committed was kept after the file was lost; empty when nothing was.
    QString RescueFile() const { return m_backend->RescueFile(); }
    void AcceptFileAsIs() { m_backend->AcceptAsIs(); }

    // Moves everything committed into the data file itself, so that a byte copy of it is complete.
    void Checkpoint() { m_backend->Checkpoint(); }
    // Removes the engine's log files beside a closed data file (before another file is copied over it).
    static void RemoveSideFiles(const QString& path);

    // Writes a compacted copy of the open file to destPath (which must not exist).
    void CompactInto(const QString& destPath);
    // Writes a complete, checked copy of the open database to destPath (a data file with password).
    void BackupTo(const QString& destPath, const QString& password);

    // The engine's full integrity check of a data file, opened without the quick check that Open refuses a
    // damaged file with, and writing nothing: {"ok"} or the problems it finds, one per line (a file too
    // damaged to be read through gives the engine's explained failure as its problem). A file that is
    // missing or not a data file of ours throws EEngineError. It may run beside the program; readOnly (for a
    // file the program holds) keeps it from folding or removing the program's log. Side files it had to make
    // are removed again.
    static QStringList CheckIntegrity(const QString& path, bool readOnly = false);

    // Makes a new, empty data file: every step of the schema (Schema.h) in order; refuses an existing path.
    // For a server location, the tables in the (empty) database.
    static void CreateFile(const QString& path, const QString& password);

    // Prepares Jet SQL (translated for the back end unless translate is false); refuses trailing
    // statements and transaction statements.
    std::unique_ptr<IDbStatement> Prepare(const QString& jetSql, bool translate = true);
    QString Translate(const QString& jetSql);
    IDbBackend& Backend() const { return *m_backend; }
    // Differs whenever what the file holds may have changed since the last call (IDbBackend::ChangeStamp).
    uint64_t ChangeStamp() { return m_backend->ChangeStamp(); }
    // Rows into columns of table in one go, in the caller's transaction (see IDbBackend::BulkInsert).
    int BulkInsert(const QString& table, const QStringList& columns,
                   const std::function<bool(QVariantList& row)>& nextRow);
    [[noreturn]] void Fail() const { m_backend->Fail(); }

    // Result sets register themselves so that closing the connection closes them.
    void Attach(TResultSet* rs);
    void Detach(TResultSet* rs);

private:
    void UseBackendFor(const QString& location);

    std::unique_ptr<IDbBackend> m_backend;
    bool m_server = false; // whether m_backend is the server back end
    bool m_given = false;  // the back end was handed in and stays
    std::vector<TResultSet*> m_resultSets;
};

// One field of the current row of a result set.
class TField {
public:
    TField(const TResultSet* rs, int column) : m_rs(rs), m_col(column) {}
    QString FieldName() const;
    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    TCurrency AsCurrency() const;
    QVariant Value() const;
    int Index() const { return m_col; }

private:
    const TResultSet* m_rs;
    int m_col;
};

class TResultSet {
public:
    explicit TResultSet(TDatabase* db);
    ~TResultSet();
    TResultSet(const TResultSet&) = delete;
    TResultSet& operator=(const TResultSet&) = delete;

    // The statement the result set holds and the values of its ? placeholders; Open runs it. On failure the
    // result set stays closed and empty.
    QString CommandText;
    QVariantList Params;
    void Open(const QString& jetSql, const QVariantList& params = {});
    void Open();
    void Close();
    void Requery();
    bool Active() const { return m_active; }

    // Set before Open: the rows stay in the database and are read a window at a time as they are asked for
    // (a grid over every goods or a year of history); the count and the totals are the engine's, a sort is
    // the engine's ORDER BY; a result that fits in one window is held whole. Such results are not
    // updatable. Off, Open reads every row (small results, the notepad's updatable ones). What is written
    // while the result is open shows in windows read after it; the count stays that of the Open.
    bool ReadAsShown = false;
    // Fields whose totals (Sums) a lazy Open computes in the same pass as its count.
    QStringList TotalFields;
    // Set before a lazy Open when the statement's ORDER BY sets every row apart (it ends on a key): rows
    // nearer the end are then read by the reversed order from the end, never by skipping every row before
    // them. A title click's order is made whole by the other columns, so it reads from the end either way.
    bool OrderIsTotal = false;

    // Navigation in the current order.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const { return m_lazy ? m_count : int(m_order.size()); }
    int RecNo() const {
        return m_pos >= 0 && m_pos < RecordCount() ? m_pos + 1 : 0;
    }                     // 1-based; 0 off the rows
    void MoveTo(int row); // 0-based position in the current order

    int FieldCount() const { return int(m_names.size()); }
    const QStringList& FieldNames() const { return m_names; }
    int FindField(const QString& name) const; // -1 when missing; names compare without case
    TField FieldByName(const QString& name) const;
    TField Fields(int index) const;
    TFieldKind FieldKind(int column) const { return m_kinds[size_t(column)]; }

    // Direct access for grids and totals: row in the current order, column by position.
    QString Text(int row, int column) const;
    QVariant Value(int row, int column) const;
    bool IsNull(int row, int column) const;
    // True when the value is stored as an integer or a real, not as text.
    bool IsNumeric(int row, int column) const;

    // The total of each column over every row in exact currency arithmetic (numbers and numeric texts;
    // other cells add nothing); a column out of range totals 0.
    std::vector<TCurrency> Sums(const std::vector<int>& columns) const;
    TCurrency Sum(int column) const { return Sums({column}).front(); }
    // Visits every row in the current order with one run of the statement (a walk over a lazy result
    // without reading a window per step). visit(row) reads that row through Text/Value/IsNull/IsNumeric
    // and returns false to stop early; it must not write to the database or change this result set.
    void Scan(const std::function<bool(int row)>& visit) const;
    // Rows the back end has handed over to this result set since it was opened (windows, scans).
    int64_t RowsRead() const { return m_rowsRead; }

    // Keys as ParseSortText reads them ("field", "field DESC", several comma-separated); empty restores
    // the order of the statement.
    void SetSort(const QString& sortText);
    const QString& Sort() const { return m_sort; }

    // Updatable results over one table: append a row or edit the current one, set fields, post.
    void Append();
    void Edit();
    void SetFieldValue(const QString& name, const QVariant& value);
    void Post();
    void Cancel();
    bool Editing() const { return m_state != State::Browse; }

    // Called after the rows were replaced, reordered or closed (grids follow the result set through it).
    int Subscribe(std::function<void()> listener);
    void Unsubscribe(int id);

private:
    friend class TField;
    friend class TDatabase;
    enum class State { Browse, Edit, Insert };
    // A cell with where its text lies (the arena of the rows or of the window that holds it).
    struct Cell : TCell {
        const char* bytes = nullptr;
    };
    // Rows [first, first + rows) of the current order, read in one statement.
    struct Window {
        int first = 0;
        int rows = 0;
        std::vector<TCell> cells;
        std::string arena;
        uint64_t used = 0;
    };

    void Clear();
    void Notify();
    Cell CellAt(int row, int column) const;
    Cell CurrentCell(int column) const;
    void ReadColumns(IDbStatement& st);
    void OpenLazy();
    QString WindowSql(bool reverse = false) const;
    bool ReadsFromEnd() const;
    const Window& WindowOf(int row) const;
    int ReadRows(IDbStatement& st, Window& into, int maxRows) const;
    std::vector<TCurrency> EngineSums(const std::vector<int>& columns) const;
    // "SELECT terms, the totals of columns FROM" the statement without its order.
    QString TotalsSql(QStringList terms, const std::vector<int>& columns) const;
    QString CellText(const Cell& c, int column) const;
    QVariant CellValue(const Cell& c) const;
    static double CellDouble(const TCell& c);
    void CheckColumn(int column) const;
    void RereadRow(const QVariant& locator, size_t physicalRow);
    void BindCell(IDbStatement& st, int index, const TCell& c) const;
    void RefuseLazy() const;

    TDatabase* m_db;
    bool m_active = false;
    QStringList m_names;
    std::vector<TFieldKind> m_kinds;
    std::vector<QString> m_originColumns; // table columns behind each field, for updates
    QString m_table;                      // the one table behind the fields, if any
    std::vector<TCell> m_cells;           // row-major, physical order
    std::string m_arena;
    size_t m_garbage = 0;     // bytes of the arena no cell points at any more
    std::vector<int> m_order; // display order → physical row
    int m_pos = -1;
    QString m_sort;
    // Read as shown: the count of the Open, a few windows read lately, totals asked for, the scan's rows.
    bool m_lazy = false;
    int m_count = 0;
    QString m_readSql;            // the statement in the back end's SQL, which the windows wrap
    mutable QString m_reverseSql; // the same with its ORDER BY reversed (OrderIsTotal), else empty
    mutable std::vector<std::unique_ptr<Window>> m_windows;
    mutable uint64_t m_clock = 0;
    mutable std::map<int, TCurrency> m_sums;
    mutable const Window* m_scan = nullptr;
    mutable int64_t m_rowsRead = 0;
    State m_state = State::Browse;
    std::map<int, QVariant> m_pending;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListener = 1;
};
