#pragma once
// The one description of the database's tables: an ordered list of steps, each bringing a database of one
// format to the next. A new database is made by every step in order; an older one gets the steps it has not
// had yet, once, at connect. Each back end applies the same list.
#include <QString>
#include <vector>

struct TSchemaStep {
    int version;        // the format the step brings a database to
    const char* sqlite; // the step as SQLite statements separated by ";"
};
const std::vector<TSchemaStep>& SchemaSteps();

// Makes a new, empty data file at path with the program's password. Refuses an existing path.
void CreateDataFile(const QString& path);

// The format of the data files this program makes: the last step's.
constexpr int kDataFileFormat = 4;
