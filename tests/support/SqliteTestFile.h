#pragma once
// The SQLite back end's own test helper: SQLite files that are not data files of ours, made behind the
// engine's back. Link bk_testsupport_sqlite to use it.
#include <QString>

class TDatabase;
struct sqlite3;

// Makes (or opens) the SQLite file at path and runs script in it; a failure fails the test.
void MakeSqliteFile(const QString& path, const char* script);

// The SQLite connection behind an engine that speaks to a local data file, for statements that go behind the
// engine's back (a trigger another program left, a file of a former format).
sqlite3* SqliteHandleOf(const TDatabase& db);
