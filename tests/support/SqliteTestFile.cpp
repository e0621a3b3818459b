/*
 * Makes plain SQLite files from a script and reaches the raw handle behind an engine's local back
 * end, reporting problems as non-fatal test failures.
 */
#include "support/SqliteTestFile.h"

#include "data/Engine.h"
#include "data/sqlite/SqliteInternal.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

void MakeSqliteFile(const QString& path, const char* script) {
    sqlite3* db = nullptr;
    char* error = nullptr;
    // error is set only by a failing exec; a failed open leaves it null, and the message then
    // comes from the handle.
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, script, nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << (error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
}

sqlite3* SqliteHandleOf(const TDatabase& db) {
    auto* backend = dynamic_cast<TSqliteBackend*>(&db.Backend());
    if (!backend) ADD_FAILURE() << "not a local data file";
    return backend ? backend->Handle() : nullptr;
}
