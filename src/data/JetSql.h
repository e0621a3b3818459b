#pragma once
// Turns the program's SQL (the Jet dialect its statements are written in) into SQL that SQLite runs with
// the same meaning: TOP, "+" on texts, the Jet functions, date literals, and the ALTER TABLE forms.
#include <QString>

struct sqlite3;

// Throws EEngineError for text that cannot be a Jet statement (e.g. a column definition with stray words).
// True/False/Yes/No/On/Off become numbers only where they stand as values: a name that is a column of a
// table the statement names stays a column. Without a connection to look columns up in (db null), they are
// values. On is also the join word: it is a value only right after an operator, a comma, "(" or a keyword.
QString TranslateJetSql(const QString& jetSql, sqlite3* db = nullptr);

// Whether a word is part of the language to the engine or to the translator (select, from, on, top, ...):
// such a word cannot name a column that statements write without brackets.
bool IsSqlWord(const QString& word);
