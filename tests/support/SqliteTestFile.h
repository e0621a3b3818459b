#pragma once
// The SQLite back end's own test helper: SQLite files that are not data files of ours, made behind the
// engine's back. Link bk_testsupport_sqlite to use it.
#include <QString>

// Makes (or opens) the SQLite file at path and runs script in it; a failure fails the test.
void MakeSqliteFile(const QString& path, const char* script);
