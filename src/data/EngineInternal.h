#pragma once
// Small helpers shared by the engine's sources.
#include <QString>
#include <QVariant>
#include <sqlite3.h>
#include <string>

namespace engine_detail {

inline QString Utf8(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

// Finalizes a prepared statement when it goes out of scope.
struct StmtGuard {
    sqlite3_stmt* stmt;
    ~StmtGuard() { sqlite3_finalize(stmt); }
};

QString QuoteIdent(const std::string& name);
void BindVariant(sqlite3_stmt* stmt, int index, const QVariant& v);
// Binds the values to the statement's placeholders in order; a count that differs is refused.
void BindParams(sqlite3_stmt* stmt, const QVariantList& params);

// The user's explanation of an engine failure code, in Chinese, with the engine's own words in brackets;
// codes without an explanation give the engine's text as it is.
QString Explained(int code, const QString& engineText);

} // namespace engine_detail
