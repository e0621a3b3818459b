#pragma once
// Turns the program's SQL (the Jet dialect its statements are written in) into SQL that a back end runs with
// the same meaning: TOP, "+" on texts, the Jet functions, date literals, and the ALTER TABLE forms.
#include "data/DbBackend.h"

#include <QString>

// Throws EEngineError for text that cannot be a Jet statement (e.g. a column definition with stray words).
// True/False/Yes/No/On/Off become numbers only where they stand as values: a name that is a column of a
// table the statement names stays a column. Without a catalogue to look columns up in (catalog null), they
// are values. On is also the join word: it is a value only right after an operator, a comma, "(" or a
// keyword. Names are written as dialect quotes them.
QString TranslateJetSql(const QString& jetSql, const ISqlDialect& dialect, ICatalog* catalog);
// For the local data file, without a catalogue.
QString TranslateJetSql(const QString& jetSql);

// Whether a word is part of the language to the local data file's engine or to the translator (select, from,
// on, top, ...): such a word cannot name a column that statements write without brackets.
bool IsSqlWord(const QString& word);
