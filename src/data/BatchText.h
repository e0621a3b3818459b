#pragma once
// Cutting a batch text into its statements.
#include <QString>
#include <QStringList>
#include <QVariantList>

// Cuts text at every separator that stands outside quoted text ('...' or "...", a doubled quote standing
// for itself) and outside [bracketed] names, so that a separator typed into a text stays part of it. Empty
// pieces remain, as with SplitText. Linear in the length of the text.
QStringList SplitBatch(const QString& text, const QString& separator);

// Cuts a script written as for the sqlite3 tool into its statements: a statement ends with a ";" that
// completes it, so a ";" inside quoted text, a comment or a trigger's body stays in it. The ";" is left out;
// pieces holding nothing but blanks and comments are dropped.
QStringList SplitScript(const QString& text);

// Whether a statement begins, ends or nests a transaction (BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT,
// RELEASE); such a statement inside a batch would end the batch's own transaction early.
bool IsTransactionStatement(const QString& statement);

// A statement of a batch as its shape (the text with each literal value, '...', "..." or a number, replaced
// by ?) and the values of those literals in order: texts as QString, whole numbers as qlonglong, others as
// double. The kinds of the values are appended to key, so that a shape is prepared once per kinds of values.
// False for a statement whose literals cannot be bound without changing its meaning: anything but an insert,
// update or delete; words that read numbers as positions or counts (select, top, order, group, limit);
// comments, date literals, placeholders of its own.
bool ShapeOf(const QString& statement, QString& shape, QString& key, QVariantList& values);
