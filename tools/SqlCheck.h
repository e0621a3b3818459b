#pragma once
// bookkeep-sql --check FILE: the engine's full integrity check, for support and scheduled checks.
#include <QStringList>

// Whether args (all words after the program name) are the check command.
bool IsCheckCommand(const QStringList& args);
// Prints "ok" or the problems found, one per line, on standard output and returns 0 or 1; a file that cannot
// be checked is said on standard error with 1. Wrong arguments: 2.
int RunCheckCommand(const QStringList& args);
extern const char* const CheckUsage;
