#include "support/SqliteTestFile.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

void MakeSqliteFile(const QString& path, const char* script) {
    sqlite3* db = nullptr;
    char* error = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, script, nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << (error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
}
