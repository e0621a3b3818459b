#pragma once
// The server back end as the rest of the program sees it: a connection to a PostgreSQL database of ours,
// and what is done to such a database without the program's own connection. Declares nothing of libpq's.
#include "data/DbBackend.h"

#include <QString>
#include <memory>

std::unique_ptr<IDbBackend> MakePgBackend();

// Whether a location names a server database (a postgresql:// or postgres:// URI, or libpq's key=value
// connection string) rather than a data file.
bool IsServerLocation(const QString& location);

// Makes the program's tables in an empty database (every schema step, in one transaction) with the
// password's check; refuses a database that already holds tables of ours.
void CreateServerDatabase(const QString& location, const QString& password);

// Replaces everything the server database holds by the rows of a data file (opened with sourcePassword),
// in one transaction. Refused while another program is connected to the database.
void RestoreServerDatabase(const QString& location, const QString& password, const QString& sourceFile,
                           const QString& sourcePassword);

// The same location naming another database on the same server (for making and dropping databases).
QString ServerLocationWithDatabase(const QString& location, const QString& database);

// Makes database as a copy of templateName, or drops it; through the server's maintenance database.
void CloneServerDatabase(const QString& location, const QString& database, const QString& templateName);
void DropServerDatabase(const QString& location, const QString& database);
