#include "data/BatchText.h"

#include <sqlite3.h>

QStringList SplitBatch(const QString& text, const QString& separator) {
    QStringList pieces;
    if (separator.isEmpty()) return {text};
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    const qsizetype m = separator.size();
    const QChar first = separator[0];
    qsizetype start = 0;
    QChar quote; // the quote or ']' that ends the quoted part we are in; null outside
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            // A doubled quote reads as leaving and entering again: the same state, no look-ahead needed.
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == first && i + m <= n && QStringView(s + i, m) == separator) {
            pieces << text.mid(start, i - start);
            i += m - 1;
            start = i + 1;
        }
    }
    pieces << text.mid(start);
    return pieces;
}

QStringList SplitScript(const QString& text) {
    QStringList pieces;
    const qsizetype n = text.size();
    qsizetype start = 0;
    bool content = false; // the current piece holds more than blanks and comments
    QChar quote;          // as in SplitBatch
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char(';')) {
            // The engine's own test of a complete statement knows where a trigger's body ends.
            const QString piece = text.mid(start, i - start);
            if (!content) {
                start = i + 1;
            } else if (sqlite3_complete((piece + QLatin1Char(';')).toUtf8().constData())) {
                pieces << piece;
                start = i + 1;
                content = false;
            }
        } else if (!c.isSpace()) {
            content = true;
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
                quote = c;
            else if (c == QLatin1Char('['))
                quote = QLatin1Char(']');
        }
    }
    if (content) pieces << text.mid(start);
    return pieces;
}

bool IsTransactionStatement(const QString& statement) {
    qsizetype i = 0;
    const qsizetype n = statement.size();
    while (i < n && (statement[i].isSpace() || statement[i] == QLatin1Char(';') ||
                     statement[i].category() == QChar::Other_Control))
        ++i;
    qsizetype k = i;
    while (k < n && (statement[k].isLetter() || statement[k] == QLatin1Char('_')))
        ++k;
    const QString word = statement.mid(i, k - i).toLower();
    static const QStringList words = {QStringLiteral("begin"),     QStringLiteral("commit"),
                                      QStringLiteral("end"),       QStringLiteral("rollback"),
                                      QStringLiteral("savepoint"), QStringLiteral("release")};
    return words.contains(word);
}
