#pragma once
// The SQLite back end as the rest of the engine sees it: a connection to a local data file, and what is
// done to such a file without a connection. Declares nothing of SQLite's own.
#include "data/DbBackend.h"

#include <QString>
#include <QStringList>
#include <memory>

std::unique_ptr<IDbBackend> MakeSqliteBackend();
const ISqlDialect& SqliteDialect();

// See TDatabase::CheckIntegrity, CreateFile and RemoveSideFiles.
QStringList CheckDataFileIntegrity(const QString& path, bool readOnly);
void CreateSqliteDataFile(const QString& path, const QString& password);
void RemoveDataFileSideFiles(const QString& path);

// Whether text ends with a complete statement as SQLite reads it (a ";" inside a trigger's body does not
// end one).
bool CompleteSqliteStatement(const QString& text);
