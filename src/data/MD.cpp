/*
 * Holds the one database access object the program works through, and the free functions that call
 * it through gDbAccess. TDbAccess owns a single connection and several result sets built on it,
 * one per use: grids, history, single numbers and two general queries. Errors from the connection
 * are turned into EDBException, with a message for the user and the statement or text that failed.
 * Batches run in one transaction that is rolled back on any error. Backup and restore handle both
 * a server database and the local data file, checking the chosen file before anything is replaced.
 */
#include "data/MD.h"

#include "common/UException.h"
#include "common/UntPublic.h"
#include "data/BatchText.h"
#include "data/DataFileSafety.h"
#include "data/pg/PgBackend.h"
#include "data/sqlite/DataFileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Text that splits the batch given to ExecBatch into separate statements.
const char* const BatchSeparator = "@#@";
// The free functions below dereference this without a check, so it must be set before any of them
// is called.
TDbAccess* gDbAccess = nullptr;

namespace {
const QString kQueryError = QStringLiteral("数据库查询错误，请检查！");
const QString kBatchError = QStringLiteral("数据库操作失败！");
const QString kBackupError = QStringLiteral("数据库备份失败！");
const QString kRestoreError = QStringLiteral("数据库恢复失败！");

// A value as a literal of the statement, for the log.
QString LiteralOf(const QVariant& value) {
    if (value.isNull()) return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        // True is written as -1 and false as 0.
        return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    case QMetaType::QDateTime:
        // Seconds are kept and fractions of a second are dropped.
        return QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
               QLatin1Char('\'');
    default:
        // Any other type is quoted with its inner quotes doubled, so O'Neil becomes 'O''Neil'.
        return QLatin1Char('\'') + QuotedSql(value.toString()) + QLatin1Char('\'');
    }
}

// The statement as it ran, each placeholder outside quotes and brackets replaced by its value: what the
// log needs to tell which group or name a failed batch was about.
QString StatementWithValues(const TBoundStatement& st) {
    QString out;
    out.reserve(st.Sql.size() + 16 * st.Params.size());
    // While inside quoted text or a bracketed name, this holds the character that ends it;
    // outside, it is null.
    QChar quote;
    int next = 0;
    for (const QChar c : st.Sql) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            // A bracketed name ends at ']', so the '?' in [a?b] stays as written.
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char('?') && next < st.Params.size()) {
            out += LiteralOf(st.Params[next++]);
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

QString DatabasePassword() {
    return QStringLiteral("86420975318642");
}

// Every result set shares Connection, which is why the destructor deletes it last.
TDbAccess::TDbAccess()
    : Connection(new TDatabase), GridSource(new TDataSource), HistorySource(new TDataSource),
      GridData(new TResultSet(Connection)), HistoryData(new TResultSet(Connection)),
      IntData(new TResultSet(Connection)), QueryData(new TResultSet(Connection)),
      QueryData2(new TResultSet(Connection)) {
    // Grids show a screenful of what may be every goods or a year of movements.
    GridData->ReadAsShown = true;
    HistoryData->ReadAsShown = true;
}

TDbAccess::~TDbAccess() {
    delete GridSource;
    delete HistorySource;
    delete GridData;
    delete HistoryData;
    delete IntData;
    delete QueryData;
    delete QueryData2;
    delete Connection;
}

QString TDbAccess::DataFilePath() {
    // The local data file beside the program, used when no location has been set.
    return AppDir() + QStringLiteral("bookkeep.dat");
}

namespace {
QString g_databaseLocation;
} // namespace

void SetDatabaseLocation(const QString& location) {
    g_databaseLocation = location;
}

QString DatabaseLocation() {
    // An empty location means the local data file.
    return g_databaseLocation.isEmpty() ? TDbAccess::DataFilePath() : g_databaseLocation;
}

void RestoreServerData(const QString& location, const QString& srcFile) {
    RestoreServerDatabase(location, DatabasePassword(), srcFile, DatabasePassword());
}

bool DatabaseLocationGiven() {
    return !g_databaseLocation.isEmpty();
}

// An empty location falls back to DatabaseLocation. A failure is shown to the user rather than
// thrown, and leaves the connection closed, so callers must check whether it is connected.
void TDbAccess::Connect(const QString& location) {
    try {
        Connection->Open(location.isEmpty() ? DatabaseLocation() : location, DatabasePassword());
    } catch (const EAppError& e) {
        Connection->Close();
        ShowErrorDetail(QStringLiteral("数据库连接失败！"), e.Message(), QString());
    }
}

void TDbAccess::OpenInto(TResultSet* rs, const QString& sql, const QVariantList& params) {
    // Closing first drops the rows from the set's previous use before it is reopened.
    rs->Close();
    try {
        rs->Open(sql, params);
    } catch (const EAppError& e) {
        throw EDBException(e.Message(), kQueryError, sql);
    }
}

void TDbAccess::OpenQuery(const QString& sql, const QVariantList& params) {
    OpenInto(QueryData, sql, params);
}
void TDbAccess::OpenQuery2(const QString& sql, const QVariantList& params) {
    OpenInto(QueryData2, sql, params);
}

void TDbAccess::CheckStatement(const QString& sql) {
    try {
        // Prepares the statement without running it. Only EEngineError is converted; other errors
        // pass through unchanged.
        Connection->Prepare(sql);
    } catch (const EEngineError& e) {
        throw EDBException(e.Message(), kQueryError, sql);
    }
}

// Returns the first column of the first row, or 0 when there are no rows or no columns. IntData is
// closed on both the success path and the error path.
int TDbAccess::GetInt(const QString& sql, const QVariantList& params) {
    OpenInto(IntData, sql, params);
    int value = 0;
    try {
        if (!IntData->Eof() && IntData->FieldCount() > 0) value = IntData->Fields(0).AsInteger();
    } catch (const EAppError& e) {
        IntData->Close();
        throw EDBException(e.Message(), kQueryError, sql);
    }
    IntData->Close();
    return value;
}

void TDbAccess::ExecBatch(const QString& text) {
    // A separator inside quoted text is part of the text a user typed.
    ExecPieces(SplitBatch(text, QLatin1String(BatchSeparator)), text);
}

void TDbAccess::ExecScript(const QString& text) {
    ExecPieces(SplitScript(text), text);
}

void TDbAccess::ExecPieces(const QStringList& pieces, const QString& text) {
    try {
        Connection->BeginTrans();
        try {
            // Pieces made only of spaces or control characters are dropped, such as the empty
            // piece left after a trailing separator.
            QStringList statements = pieces;
            statements.removeIf([](const QString& piece) {
                for (const QChar c : piece)
                    if (!(c.isSpace() || c.category() == QChar::Other_Control)) return false;
                return true;
            });
            // All statements run in one transaction. Any exception rolls it back and is rethrown,
            // and an EAppError is then reported with the whole text.
            Connection->ExecuteBatch(statements);
            Connection->CommitTrans();
        } catch (...) {
            Connection->RollbackTrans();
            throw;
        }
    } catch (const EAppError& e) {
        throw EDBException(e.Message(), kBatchError, text);
    }
}

void TDbAccess::ExecBound(const std::vector<TBoundStatement>& batch) {
    // Tracks the statement being run, so the error can show it with its values. If BeginTrans
    // itself fails, this is still null and the statement is left empty.
    const TBoundStatement* current = nullptr;
    try {
        Connection->BeginTrans();
        try {
            for (const TBoundStatement& st : batch) {
                current = &st;
                Connection->Execute(st.Sql, st.Params);
            }
            Connection->CommitTrans();
        } catch (...) {
            Connection->RollbackTrans();
            throw;
        }
    } catch (const EAppError& e) {
        throw EDBException(e.Message(), kBatchError, current ? StatementWithValues(*current) : QString());
    }
}

void TDbAccess::Backup(const QString& destFile) {
    // Through SQLite, so the copy holds every committed change, and checked before it counts as made.
    try {
        const QFileInfo dest(destFile);
        // The paths are compared only when the destination exists, so a link that leads to the
        // data file is also refused.
        if (dest.exists() && dest.canonicalFilePath() == QFileInfo(Connection->Path()).canonicalFilePath())
            throw EAppError(QStringLiteral("备份文件不能是数据文件本身：“%1”。").arg(destFile));
        Connection->BackupTo(destFile, DatabasePassword());
    } catch (const EAppError& e) {
        throw EDBException(e.Message(), kBackupError, QString());
    }
}

void TDbAccess::Restore(const QString& srcFile, const std::function<void()>& beforeReplace,
                        const QString& dataFile) {
    // The connection's own path is used if it is connected, otherwise dataFile, otherwise
    // DatabaseLocation.
    const QString location =
        Connection->Connected() ? Connection->Path() : (dataFile.isEmpty() ? DatabaseLocation() : dataFile);
    if (IsServerDatabase(location)) {
        // The chosen file is checked first, as for a data file: one that is not ours is refused before
        // anything changes. Then the safety copy, then the server's rows are replaced in one transaction.
        QTemporaryDir stage;
        // The staging folder and its copy are removed when stage goes out of scope.
        const QString staged = stage.filePath(QStringLiteral("restore.dat"));
        try {
            if (!stage.isValid()) throw EAppError(QStringLiteral("无法建立临时文件夹。"));
            CopyDatabaseFileTo(srcFile, staged, DatabasePassword());
        } catch (const EAppError& e) {
            throw EDBException(e.Message(), kRestoreError, QString());
        }
        // Called only after the chosen file has passed the check, and while the connection is
        // still open.
        if (beforeReplace) beforeReplace();
        try {
            const bool wasConnected = Connection->Connected();
            Connection->Close();
            try {
                RestoreServerData(location, staged);
            } catch (...) {
                // Reopens only if it was open before, so the program carries on with the old rows.
                if (wasConnected) Connection->Open(location, DatabasePassword());
                throw;
            }
            Connection->Open(location, DatabasePassword());
        } catch (const EAppError& e) {
            throw EDBException(e.Message(), kRestoreError, QString());
        }
        return;
    }
    // A link to the data file stays a link: the file it leads to is replaced.
    const QString target = ResolvedPath(
        Connection->Connected() ? Connection->Path() : (dataFile.isEmpty() ? DataFilePath() : dataFile));
    // The chosen file is copied beside the data file and checked first: a file that is not a data file of
    // ours is refused while the current file and connection are still as they were. What killed restores
    // left there goes first.
    RemoveLeftovers(QFileInfo(target).absolutePath());
    // The staged copy sits beside the target, so replacing the file stays on one volume. Keep is
    // called only after ReplaceFile has moved it into place.
    TTempFile staged(target, QStringLiteral("~RS"));
    try {
        CopyDatabaseFileInto(srcFile, staged.Path(), DatabasePassword());
    } catch (const EAppError& e) {
        throw EDBException(e.Message(), kRestoreError, QString());
    }
    if (beforeReplace) beforeReplace();
    try {
        const bool wasConnected = Connection->Connected();
        Connection->Close();
        // With the connection closed, side files left by the old file are removed so they do not
        // pair with the restored one.
        if (QFileInfo::exists(target)) TDatabase::RemoveSideFiles(target);
        try {
            ReplaceFile(staged.Path(), target);
            staged.Keep();
        } catch (...) {
            // The old file is whole: go on with it.
            if (wasConnected) Connection->Open(target, DatabasePassword());
            throw;
        }
        Connection->Open(target, DatabasePassword());
    } catch (const EAppError& e) {
        throw EDBException(e.Message(), kRestoreError, QString());
    }
}

// The steps run in order: drop the old rows and command, bind the source and grid, open, then fit
// the columns to the rows now loaded. grid may be null, in which case only the data is opened.
void TDbAccess::OpenGridOn(TDataSource* source, TResultSet* data, const QString& sql, IDataGrid* grid) {
    data->Close();
    data->CommandText.clear();
    source->SetDataSet(data);
    if (grid) grid->SetDataSource(source);
    OpenInto(data, sql);
    if (grid) grid->FitColumnWidths();
}

void TDbAccess::OpenGrid(const QString& sql, IDataGrid* grid) {
    OpenGridOn(GridSource, GridData, sql, grid);
}
void TDbAccess::OpenHistoryGrid(const QString& sql, IDataGrid* grid) {
    OpenGridOn(HistorySource, HistoryData, sql, grid);
}

// Reruns the main grid's query only; the history grid is left as it is.
void TDbAccess::RefreshGrid() {
    GridData->Requery();
}

void ExecSql(const QString& text) {
    gDbAccess->ExecBatch(text);
}
void ExecSql(const QString& sql, const QVariantList& params) {
    // A single statement runs as a one-item bound batch, so it also gets a transaction and its
    // values appear in the error.
    gDbAccess->ExecBound({TBoundStatement{sql, params}});
}
void ExecSql(const std::vector<TBoundStatement>& batch) {
    gDbAccess->ExecBound(batch);
}
int QueryInt(const QString& sql, const QVariantList& params) {
    return gDbAccess->GetInt(sql, params);
}
void BackupData(const QString& destFile) {
    gDbAccess->Backup(destFile);
}
void RestoreData(const QString& srcFile, const std::function<void()>& beforeReplace,
                 const QString& dataFile) {
    gDbAccess->Restore(srcFile, beforeReplace, dataFile);
}

QStringList SplitText(const QString& text, const QString& separator) {
    // An empty separator returns the whole text as one piece. For "a@#@b@#@" with "@#@", the
    // result is ["a", "b", ""].
    if (separator.isEmpty()) return {text};
    QStringList pieces;
    qsizetype start = 0;
    qsizetype at;
    while ((at = text.indexOf(separator, start)) >= 0) {
        pieces << text.mid(start, at - start);
        start = at + separator.size();
    }
    pieces << text.mid(start);
    return pieces;
}

QString QuotedSql(const QString& text) {
    // Only doubles single quotes; the caller adds the surrounding quotes.
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return q;
}
