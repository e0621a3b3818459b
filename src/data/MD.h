#pragma once
// The access layer: the one connection to the data file and the result sets every part of the program uses.
#include "data/DataSource.h"
#include "data/Engine.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

extern const char* const BatchSeparator; // "@#@"

// One statement with ? placeholders and the values they take, in order.
struct TBoundStatement {
    QString Sql;
    QVariantList Params;
};

class TDbAccess {
public:
    TDbAccess();
    ~TDbAccess();
    TDbAccess(const TDbAccess&) = delete;
    TDbAccess& operator=(const TDbAccess&) = delete;

    TDatabase* Connection;
    TDataSource* GridSource;
    TDataSource* HistorySource;
    TResultSet* GridData;
    TResultSet* HistoryData;
    TResultSet* IntData;
    TResultSet* QueryData;
    TResultSet* QueryData2;

    // Opens location (AppDir + "bookkeep.dat" when empty); on failure shows "数据库连接失败！" and leaves the
    // connection closed.
    void Connect(const QString& location = QString());
    // The params overloads bind each value to the next ? of the statement, so user text never becomes SQL.
    void OpenQuery(const QString& sql, const QVariantList& params = {});
    void OpenQuery2(const QString& sql, const QVariantList& params = {});
    // Compiles a statement without running it, so that a broken one is refused before anything is touched.
    // Raises the query error with the engine's text.
    void CheckStatement(const QString& sql);
    int GetInt(const QString& sql, const QVariantList& params = {});
    void ExecBatch(const QString& text);
    // A script as the sqlite3 tool reads it, statements ended by ";" (SplitScript), in one transaction like
    // a batch.
    void ExecScript(const QString& text);
    void ExecBound(const std::vector<TBoundStatement>& batch);
    // Copies the data file, through SQLite and checked, to destFile ("数据库备份失败！" otherwise).
    void Backup(const QString& destFile);
    // Replaces the data file by a checked copy of srcFile and reconnects ("数据库恢复失败！" otherwise). A
    // file that is not a data file of ours is refused before anything changes. beforeReplace runs once the
    // copy is known good, before the connection closes (the safety copy goes there); if it throws, nothing
    // changes. dataFile is the file replaced when no connection is open (default: the data file).
    void Restore(const QString& srcFile, const std::function<void()>& beforeReplace = {},
                 const QString& dataFile = {});

    // Grid queries: bind the grid, run the statement, fit the columns.
    void OpenGrid(const QString& sql, IDataGrid* grid);
    void OpenHistoryGrid(const QString& sql, IDataGrid* grid);
    void RefreshGrid();

    static QString DataFilePath(); // AppDir + "bookkeep.dat"

    // Runs sql in a result set of the caller's own on Connection, failing as OpenQuery does; for readers that
    // walk rows while other statements run.
    void OpenInto(TResultSet* rs, const QString& sql, const QVariantList& params = {});

private:
    void ExecPieces(const QStringList& pieces, const QString& text);
    void OpenGridOn(TDataSource* source, TResultSet* data, const QString& sql, IDataGrid* grid);
};

extern TDbAccess* gDbAccess;

// The database the program connects to: a data file's path or a server location (Engine.h,
// MakeBackendFor); by default AppDir + "bookkeep.dat". Set for one run by --database.
void SetDatabaseLocation(const QString& location);
QString DatabaseLocation();
// Whether a location was set (--database) rather than the default.
bool DatabaseLocationGiven();
// Replaces the server database's rows by those of a data file of ours (one transaction).
void RestoreServerData(const QString& location, const QString& srcFile);

QString DatabasePassword();

void ExecSql(const QString& text);
// One statement with bound values, in a transaction of its own.
void ExecSql(const QString& sql, const QVariantList& params);
// Every statement in one transaction: all or nothing.
void ExecSql(const std::vector<TBoundStatement>& batch);
int QueryInt(const QString& sql, const QVariantList& params = {});
void BackupData(const QString& destFile);
void RestoreData(const QString& srcFile, const std::function<void()>& beforeReplace = {},
                 const QString& dataFile = {});
QStringList SplitText(const QString& text, const QString& separator);

// Doubles the single quotes of a text that goes between quotes in SQL.
QString QuotedSql(const QString& text);
