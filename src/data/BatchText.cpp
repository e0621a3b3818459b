/*
 * Splits batch text into statements and turns data-changing statements into parameterised shapes.
 * SplitBatch cuts at a caller-given separator. SplitScript cuts at semicolons that the engine's
 * complete-statement test accepts. Both track quotes with one character that remembers what closes
 * the quoted part being skipped. IsTransactionStatement reads only the first word after blanks,
 * semicolons and control characters. ShapeOf walks one statement once: it copies words and
 * punctuation to the shape, moves each quoted text and number into values, and records one kind
 * letter per value for the key.
 */
#include "data/BatchText.h"

#include "data/sqlite/SqliteBackend.h"

QStringList SplitBatch(const QString& text, const QString& separator) {
    QStringList pieces;
    // An empty separator can never match, so the whole text comes back as a single piece.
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
            // The rest of the separator is skipped so that overlapping matches are not taken
            // twice. With ";;" on "a;;;b" the pieces are "a" and ";b".
            i += m - 1;
            start = i + 1;
        }
    }
    // The tail after the last separator is always added, so k separators give k+1 pieces. For
    // example, "a;" with ";" gives "a" and an empty piece.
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
        // Past the end next is a null QChar, so the two-character tests below fail there.
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // i stops on the newline and the loop's ++i steps over it. content is left as it was,
            // so a piece holding only comments is still dropped.
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment swallows the rest of the text. Otherwise i lands on the
            // closing '/', and ++i moves past it.
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char(';')) {
            // The engine's own test of a complete statement knows where a trigger's body ends.
            const QString piece = text.mid(start, i - start);
            // A ';' with only blanks and comments before it just moves start, so ";;" yields no
            // pieces.
            if (!content) {
                start = i + 1;
            } else if (CompleteSqliteStatement(piece + QLatin1Char(';'))) {
                pieces << piece;
                start = i + 1;
                content = false;
            }
        } else if (!c.isSpace()) {
            content = true;
            // Unlike SplitBatch, a backtick also opens quoted text here.
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
                quote = c;
            else if (c == QLatin1Char('['))
                quote = QLatin1Char(']');
        }
    }
    // Trailing text with no closing ';' is kept when it has content, without the completeness
    // test.
    if (content) pieces << text.mid(start);
    return pieces;
}

bool IsTransactionStatement(const QString& statement) {
    qsizetype i = 0;
    const qsizetype n = statement.size();
    // Leading semicolons are skipped too, so "; BEGIN" still counts as a transaction statement.
    while (i < n && (statement[i].isSpace() || statement[i] == QLatin1Char(';') ||
                     statement[i].category() == QChar::Other_Control))
        ++i;
    qsizetype k = i;
    // The word ends at the first character that is neither a letter nor '_'. For example, "END
    // TRANSACTION;" reads as "end".
    while (k < n && (statement[k].isLetter() || statement[k] == QLatin1Char('_')))
        ++k;
    const QString word = statement.mid(i, k - i).toLower();
    static const QStringList words = {QStringLiteral("begin"),     QStringLiteral("commit"),
                                      QStringLiteral("end"),       QStringLiteral("rollback"),
                                      QStringLiteral("savepoint"), QStringLiteral("release")};
    return words.contains(word);
}

namespace {

// Every code above 127 counts, so non-ASCII names stay whole words.
bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 127;
}

// Only '0' to '9' qualify, so digits of other scripts never start a number.
bool IsAsciiDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

} // namespace

bool ShapeOf(const QString& statement, QString& shape, QString& key, QVariantList& values) {
    // The outputs are cleared first, so nothing from an earlier call carries over.
    shape.clear();
    key.clear();
    values.clear();
    const QChar* s = statement.constData();
    const qsizetype n = statement.size();
    shape.reserve(n);
    // One letter per value: 't' text, 'i' whole number, 'r' real.
    QString kinds;
    bool firstWord = true;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // The text between the quotes, a doubled quote standing for one; taken in runs, not characters.
            QString value;
            qsizetype from = i + 1;
            qsizetype k;
            for (;;) {
                k = statement.indexOf(c, from);
                if (k < 0) return false; // unterminated: the translator says what is wrong
                // A doubled quote adds the run up to and including one quote, then skips both. For
                // example, 'it''s' gives the runs "it'" and "s", which make "it's".
                if (k + 1 < n && s[k + 1] == c) {
                    value += QStringView(s + from, k + 1 - from);
                    from = k + 2;
                    continue;
                }
                break;
            }
            // With no doubled quote, value is still empty, and the whole text is taken in one mid.
            if (value.isEmpty())
                value = statement.mid(from, k - from);
            else
                value += QStringView(s + from, k - from);
            // A NUL would end the text for the engine; the unbound path takes it out too.
            if (value.contains(QChar(0))) value.remove(QChar(0));
            shape += QLatin1Char('?');
            kinds += QLatin1Char('t');
            values << value;
            i = k + 1;
        } else if (c == QLatin1Char('[')) {
            // A bracketed name is copied unchanged, so quotes, digits or listed words inside it
            // never become values or refusals.
            const qsizetype k = statement.indexOf(QLatin1Char(']'), i);
            if (k < 0) return false;
            shape += QStringView(s + i, k - i + 1);
            i = k + 1;
        } else if (IsAsciiDigit(c)) {
            qsizetype k = i;
            bool real = false;
            while (k < n && IsAsciiDigit(s[k]))
                ++k;
            if (k < n && s[k] == QLatin1Char('.')) {
                real = true;
                ++k;
                while (k < n && IsAsciiDigit(s[k]))
                    ++k;
            }
            if (k < n && (s[k] == QLatin1Char('e') || s[k] == QLatin1Char('E'))) {
                qsizetype e = k + 1;
                if (e < n && (s[e] == QLatin1Char('+') || s[e] == QLatin1Char('-'))) ++e;
                // An 'e' not followed by digits, as in "1e" or "1e+", is refused.
                if (e >= n || !IsAsciiDigit(s[e])) return false;
                while (e < n && IsAsciiDigit(s[e]))
                    ++e;
                real = true;
                k = e;
            }
            // A number running into a word character or a further '.', as in "12abc" or "1.2.3",
            // is refused.
            if (k < n && (IsWordChar(s[k]) || s[k] == QLatin1Char('.'))) return false;
            const QString text = statement.mid(i, k - i);
            bool ok = false;
            if (!real) {
                // toLongLong fails past 64 bits. For example, "9223372036854775808" falls through
                // to the double branch with kind 'r'.
                const qlonglong whole = text.toLongLong(&ok);
                if (ok) {
                    values << whole;
                    kinds += QLatin1Char('i');
                }
            }
            if (!ok) { // a real, or a whole number past 64 bits, which the engine reads as a real too
                const double d = text.toDouble(&ok);
                if (!ok) return false;
                values << d;
                kinds += QLatin1Char('r');
            }
            shape += QLatin1Char('?');
            i = k;
        } else if (IsWordChar(c)) {
            qsizetype k = i;
            while (k < n && IsWordChar(s[k]))
                ++k;
            const QStringView word(s + i, k - i);
            if (firstWord) {
                if (word.compare(QLatin1String("insert"), Qt::CaseInsensitive) != 0 &&
                    word.compare(QLatin1String("update"), Qt::CaseInsensitive) != 0 &&
                    word.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
                    return false;
                firstWord = false;
            } else if (word.size() <= 6) {
                for (const char* w : {"select", "top", "order", "group", "limit"})
                    if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return false;
            }
            shape += word;
            i = k;
        } else {
            // A number starting with '.', such as ".5", is refused rather than split into
            // punctuation and a value.
            if (c == QLatin1Char('#') || c == QLatin1Char('?') ||
                (c == QLatin1Char('.') && i + 1 < n && IsAsciiDigit(s[i + 1])))
                return false;
            if (i + 1 < n && ((c == QLatin1Char('-') && s[i + 1] == QLatin1Char('-')) ||
                              (c == QLatin1Char('/') && s[i + 1] == QLatin1Char('*'))))
                return false;
            // Before the first word only blanks and control characters may appear.
            if (firstWord && !(c.isSpace() || c.category() == QChar::Other_Control)) return false;
            shape += c;
            ++i;
        }
    }
    // A statement with no word at all is refused.
    if (firstWord) return false;
    key.reserve(shape.size() + 1 + kinds.size());
    key += shape;
    // QChar(1) separates shape from kinds. For example, "insert into t values(1,'a')" gives shape
    // "insert into t values(?,?)" and kinds "it".
    key += QChar(1);
    key += kinds;
    return true;
}
