#pragma once
// Where the program's data lives: the local data file (the default) or a database server, as the user chose
// it in the "数据库连接" window. The choice is kept in the user's settings file; a server's password never
// is: it goes into a password file of the server library's own format, readable by the user alone.
#include <QString>

struct TDbConnectionChoice {
    bool Server = false;
    QString Host;
    int Port = 5432;
    QString Database;
    QString User;
};

// $XDG_CONFIG_HOME/bookkeep/ (~/.config/bookkeep/ when that is not set), with a trailing "/".
QString BookkeepConfigDir();
// The settings file (ini) that keeps the choice.
QString DbConnectionSettingsFile();
// The password file: lines "host:port:database:user:password", mode 0600.
QString DbPasswordFile();

TDbConnectionChoice LoadDbConnectionChoice();
// Keeps the choice; for a server, password goes into the password file (an empty one keeps what is there).
void SaveDbConnectionChoice(const TDbConnectionChoice& choice, const QString& password);

// The location the connection opens: the data file's path, or a postgresql:// URI naming the password
// file. A server choice without host or database throws EAppError saying what is missing.
QString DbLocationOf(const TDbConnectionChoice& choice);
// The location of the kept choice; the data file when none was made.
QString ChosenDbLocation();

// Writes or replaces the password file's line for the choice's server (an empty password removes it).
void StoreServerPassword(const TDbConnectionChoice& choice, const QString& password);

// Opens the choice's database with the typed password (never stored by this) and closes it again,
// changing nothing: empty when it could be opened, else the back end's reason, the password left out.
QString TestDbConnection(const TDbConnectionChoice& choice, const QString& password);
