#pragma once
// The one description of the database's tables: an ordered list of steps, each bringing a database of one
// format to the next. A new database is made by every step in order; an older one gets the steps it has not
// had yet, once, at connect. Each back end applies the same list.
#include <QString>
#include <vector>

class ICatalog;

// Adding a step: give it the next version, its SQLite form (sqlite, or build when it depends on what the
// file holds) and its server form (postgres, in data/pg/PgSchema.*: the server's SQL with every name in
// lower case, text columns COLLATE text_order, date-times jet_datetime, booleans jet_bool), then raise
// kDataFileFormat. A step without a server form fails the schema test.
struct TSchemaStep {
    int version;        // the format the step brings a database to
    const char* sqlite; // the step as SQLite statements separated by ";"
    // A step that depends on what the database already holds: its statements, built from the catalogue
    // before the upgrade's transaction runs (sqlite is then null).
    QString (*build)(ICatalog& catalog) = nullptr;
    // The step on a server database, statements separated by ";"; it may look at what the database holds
    // itself (a DO block), since the server's DDL runs in the upgrade's transaction.
    QString (*postgres)() = nullptr;
};
// The statements of a step for the database catalog describes.
QString StepSql(const TSchemaStep& step, ICatalog& catalog);
const std::vector<TSchemaStep>& SchemaSteps();

// Makes a new, empty data file at path with the program's password. Refuses an existing path.
void CreateDataFile(const QString& path);

// The format of the data files this program makes: the last step's.
constexpr int kDataFileFormat = 14;
