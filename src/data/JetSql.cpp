/*
 * Translates Jet SQL text into the statement a back end runs. Tokenize splits the text into
 * tokens, keeps each token's written form in raw, and rewrites quoted text, bracketed names and
 * #date# literals into the dialect's form. Translator then rewrites whole statements on the token
 * list: date values, select-item aliases, ORDER BY collation, TOP to LIMIT and ALTER TABLE. Each
 * of these inserts or replaces tokens, so they work back to front to keep indices valid. Finally
 * Walk emits the text, parsing operands through Primary, Term, Additive and Concat to map Jet
 * functions and operators. The dialect decides which passes run and how names, types and operators
 * are written, while the optional catalogue answers questions about columns.
 */
#include "data/JetSql.h"

#include "common/UException.h"
#include "data/JetFunctions.h"
#include "data/MD.h"
#include "data/TextOrder.h"
#include "data/sqlite/SqliteBackend.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

namespace {

// Space tokens are kept in the list so that the output keeps the statement's own spacing.
enum class K {
    Space,
    Ident,
    Bracket,
    String,
    Number,
    Param,
    Op,
    LParen,
    RParen,
    Comma,
    Dot,
    Semicolon,
    Other
};

// text is what reaches the output: the dialect-quoted name for a bracketed name, the single-quoted
// form for double-quoted text, and the day number for a #date#.
struct Tok {
    Tok(K k, QString t, QString r = {}) : kind(k), text(std::move(t)), raw(std::move(r)) {}
    K kind;
    QString text;
    QString raw; // as the statement wrote it (a bracketed name without its brackets)
};

// Every character above 127 counts as a name character, so a non-ASCII column name is one
// identifier.
bool IsIdentStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_') || c.unicode() > 127;
}
bool IsIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 127;
}

QString Quote(const QString& s) {
    return QLatin1Char('\'') + QuotedSql(s) + QLatin1Char('\'');
}

std::vector<Tok> Tokenize(const QString& sql, const ISqlDialect& dialect) {
    std::vector<Tok> out;
    const int n = sql.size();
    int i = 0;
    auto unterminated = [] {
        throw EEngineError(QStringLiteral("Syntax error in string in query expression."));
    };
    while (i < n) {
        const QChar c = sql[i];
        const int start = i;
        const size_t count = out.size();
        // Every branch below reads one token; what it read is kept as written.
        struct TRaw {
            std::vector<Tok>& out;
            const QString& sql;
            const int& i;
            int start;
            size_t count;
            ~TRaw() {
                if (out.size() > count) out.back().raw = sql.mid(start, i - start);
            }
        } raw{out, sql, i, start, count};
        if (c.isSpace()) {
            int k = i;
            while (k < n && sql[k].isSpace())
                ++k;
            out.push_back({K::Space, sql.mid(i, k - i)});
            i = k;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Jet reads both quote kinds as text; a doubled quote stands for itself.
            int k = i + 1;
            for (;;) {
                // Finds the next quote of the same kind. A doubled quote, as in 'it''s', is
                // stepped over, and the loop ends at the lone closing quote. Without one, the text
                // is unterminated.
                k = sql.indexOf(c, k);
                if (k < 0) unterminated();
                if (k + 1 < n && sql[k + 1] == c) {
                    k += 2;
                    continue;
                }
                break;
            }
            // Single quotes are written as SQLite reads them already.
            if (c == QLatin1Char('\'')) {
                out.push_back({K::String, sql.mid(i, k - i + 1)});
            } else {
                // The inner text has each doubled double quote collapsed and is then requoted with
                // single quotes, so "say ""hi""" becomes the text say "hi".
                QString value = sql.mid(i + 1, k - i - 1);
                value.replace(QStringLiteral("\"\""), QStringLiteral("\""));
                out.push_back({K::String, Quote(value)});
            }
            i = k + 1;
        } else if (c == QLatin1Char('[')) {
            const int k = sql.indexOf(QLatin1Char(']'), i);
            if (k < 0) throw EEngineError(QStringLiteral("Invalid bracketing of name."));
            const QString name = sql.mid(i + 1, k - i - 1);
            out.push_back({K::Bracket, dialect.QuoteName(name), name});
            raw.count = out.size(); // kept without its brackets
            i = k + 1;
        } else if (c == QLatin1Char('#')) {
            // A #...# literal must be readable by ParseDateText. It becomes a Number token holding
            // its day number, so date literals compare directly with stored day numbers.
            const int k = sql.indexOf(QLatin1Char('#'), i + 1);
            double days = 0;
            if (k < 0 || !ParseDateText(sql.mid(i + 1, k - i - 1), days))
                throw EEngineError(QStringLiteral("Syntax error in date in query expression."));
            out.push_back({K::Number, NumberToText(days)});
            i = k + 1;
        } else if (c.isDigit() && c.unicode() < 128) {
            int k = i;
            while (k < n && ((sql[k].isDigit() && sql[k].unicode() < 128) || sql[k] == QLatin1Char('.')))
                ++k;
            if (k < n && (sql[k] == QLatin1Char('e') || sql[k] == QLatin1Char('E'))) {
                int e = k + 1;
                if (e < n && (sql[e] == QLatin1Char('+') || sql[e] == QLatin1Char('-'))) ++e;
                if (e < n && sql[e].isDigit()) {
                    k = e;
                    while (k < n && sql[k].isDigit())
                        ++k;
                }
            }
            out.push_back({K::Number, sql.mid(i, k - i)});
            i = k;
        } else if (IsIdentStart(c)) {
            int k = i;
            while (k < n && IsIdentChar(sql[k]))
                ++k;
            out.push_back({K::Ident, sql.mid(i, k - i)});
            i = k;
        } else if (c == QLatin1Char('(')) {
            out.push_back({K::LParen, QStringLiteral("(")});
            ++i;
        } else if (c == QLatin1Char(')')) {
            out.push_back({K::RParen, QStringLiteral(")")});
            ++i;
        } else if (c == QLatin1Char(',')) {
            out.push_back({K::Comma, QStringLiteral(",")});
            ++i;
        } else if (c == QLatin1Char('.')) {
            out.push_back({K::Dot, QStringLiteral(".")});
            ++i;
        } else if (c == QLatin1Char(';')) {
            out.push_back({K::Semicolon, QStringLiteral(";")});
            ++i;
        } else if (c == QLatin1Char('?')) {
            // A bound value is an operand like the literal it stands for.
            out.push_back({K::Param, QStringLiteral("?")});
            ++i;
        } else {
            // Two-character operators are tried first, so "<>" is not split into "<" and ">".
            static const QString two[] = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                          QStringLiteral("!="), QStringLiteral("||")};
            bool matched = false;
            for (const QString& op : two) {
                if (sql.mid(i, 2) == op) {
                    out.push_back({K::Op, op});
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                // Any other single character becomes an Other token, which Walk copies unchanged.
                out.push_back({c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('-') ||
                                       c == QLatin1Char('/') || c == QLatin1Char('=') ||
                                       c == QLatin1Char('<') || c == QLatin1Char('>') ||
                                       c == QLatin1Char('&') || c == QLatin1Char('\\')
                                   ? K::Op
                                   : K::Other,
                               QString(c)});
                ++i;
            }
        }
    }
    return out;
}

// Matches only Ident tokens, ignoring case, so a bracketed [select] is never taken for the
// keyword.
bool Is(const Tok& t, const char* word) {
    return t.kind == K::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Asked several times for every word of every statement: the word is lowered into a small buffer and looked
// up in a sorted table (keep it sorted), without allocating.
bool IsKeyword(const Tok& t) {
    static const char* const words[] = {
        "add",    "all",    "alter",  "and",    "as",     "asc",      "between",     "by",    "case",
        "column", "create", "cross",  "delete", "desc",   "distinct", "distinctrow", "drop",  "else",
        "end",    "escape", "exists", "from",   "group",  "having",   "in",          "index", "inner",
        "insert", "into",   "is",     "join",   "left",   "like",     "limit",       "mod",   "not",
        "offset", "on",     "or",     "order",  "outer",  "right",    "select",      "set",   "table",
        "then",   "top",    "union",  "update", "values", "when",     "where",       "with"};
    // The longest word in the table, "distinctrow", has 11 letters, so longer words cannot match;
    // this also keeps the 12-byte buffer large enough for the terminator.
    if (t.kind != K::Ident || t.text.size() > 11) return false;
    char lower[12];
    int n = 0;
    for (const QChar c : t.text) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            lower[n++] = char(u - u'A' + 'a');
        else if (u >= u'a' && u <= u'z')
            lower[n++] = char(u);
        else
            return false;
    }
    lower[n] = '\0';
    return std::binary_search(std::begin(words), std::end(words), static_cast<const char*>(lower),
                              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

// Jet function names and what they are called here. Left/Right need care: they are also join keywords,
// so they are renamed only when a "(" follows.
const QHash<QString, QString>& FunctionMap() {
    // Keys are lower-case because Primary looks up the lowered word, and names not listed keep
    // their written spelling. Several Jet names share one target: fix, clng and cint all become
    // jet_int. iif maps to itself only so that Primary can hand its arguments to the dialect's
    // Iif.
    static const QHash<QString, QString> map = {
        {QStringLiteral("date"), QStringLiteral("jet_date")},
        {QStringLiteral("time"), QStringLiteral("jet_time")},
        {QStringLiteral("now"), QStringLiteral("jet_now")},
        {QStringLiteral("hour"), QStringLiteral("jet_hour")},
        {QStringLiteral("minute"), QStringLiteral("jet_minute")},
        {QStringLiteral("second"), QStringLiteral("jet_second")},
        {QStringLiteral("day"), QStringLiteral("jet_day")},
        {QStringLiteral("month"), QStringLiteral("jet_month")},
        {QStringLiteral("year"), QStringLiteral("jet_year")},
        {QStringLiteral("weekday"), QStringLiteral("jet_weekday")},
        {QStringLiteral("format"), QStringLiteral("jet_format")},
        {QStringLiteral("str"), QStringLiteral("jet_str")},
        {QStringLiteral("left"), QStringLiteral("jet_left")},
        {QStringLiteral("right"), QStringLiteral("jet_right")},
        {QStringLiteral("cstr"), QStringLiteral("jet_cstr")},
        {QStringLiteral("val"), QStringLiteral("jet_val")},
        {QStringLiteral("int"), QStringLiteral("jet_int")},
        {QStringLiteral("fix"), QStringLiteral("jet_int")},
        {QStringLiteral("cdate"), QStringLiteral("jet_cdate")},
        {QStringLiteral("datevalue"), QStringLiteral("jet_cdate")},
        {QStringLiteral("len"), QStringLiteral("length")},
        {QStringLiteral("ucase"), QStringLiteral("upper")},
        {QStringLiteral("lcase"), QStringLiteral("lower")},
        {QStringLiteral("mid"), QStringLiteral("substr")},
        {QStringLiteral("nz"), QStringLiteral("ifnull")},
        {QStringLiteral("iif"), QStringLiteral("iif")},
        {QStringLiteral("clng"), QStringLiteral("jet_int")},
        {QStringLiteral("cint"), QStringLiteral("jet_int")},
        {QStringLiteral("cdbl"), QStringLiteral("jet_val")},
        {QStringLiteral("ccur"), QStringLiteral("jet_val")},
    };
    return map;
}

// Holds the token list that the rewrite passes edit in place. Run's order matters: RewriteOrderBy
// must come before RewriteTop, because the LIMIT that RewriteTop inserts is an Other token that
// ORDER BY scanning would not stop at. NameSelectItems and RewriteOrderBy also skip or stop at the
// words they expect before later passes replace them.
class Translator {
public:
    Translator(std::vector<Tok> toks, const ISqlDialect& dialect, ICatalog* catalog)
        : t(std::move(toks)), m_dialect(dialect), m_catalog(catalog) {}

    QString Run() {
        // Date wrapping needs both a catalogue to know which columns hold dates and a function
        // from the dialect to wrap them in.
        if (m_catalog && !m_dialect.DateValueFunction().isEmpty()) WrapDateValues();
        if (m_dialect.NamesSelectItems()) NameSelectItems();
        if (m_dialect.CollatesOrderBy()) RewriteOrderBy();
        RewriteTop();
        RewriteAlter();
        return Walk(0, int(t.size()));
    }

private:
    std::vector<Tok> t;
    const ISqlDialect& m_dialect;
    ICatalog* m_catalog;
    // Lower-cased word mapped to whether some table named in the statement has a column by that
    // name. It is filled lazily while Walk runs, so each word asks the catalogue only once.
    std::map<QString, bool> m_columnWords;

    // Whether a bare word names a column of one of the tables the statement mentions (every name in it is
    // tried as a table; the catalogue knows which are).
    bool IsColumnOfStatement(const QString& word) {
        if (!m_catalog) return false;
        const QString key = word.toLower();
        const auto known = m_columnWords.find(key);
        if (known != m_columnWords.end()) return known->second;
        bool found = false;
        QSet<QString> tried;
        for (const Tok& tok : t) {
            if (tok.kind != K::Ident && tok.kind != K::Bracket) continue;
            QString name = tok.text;
            if (tok.kind == K::Bracket)
                name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            if (tried.contains(name.toLower())) continue;
            tried.insert(name.toLower());
            if (m_catalog->HasColumn(name, word)) {
                found = true;
                break;
            }
        }
        m_columnWords[key] = found;
        return found;
    }

    // Returns end when only blanks remain; PrevSig returns -1 when nothing significant comes
    // before.
    int NextSig(int i, int end) const {
        while (i < end && t[size_t(i)].kind == K::Space)
            ++i;
        return i;
    }

    int PrevSig(int i) const {
        --i;
        while (i >= 0 && t[size_t(i)].kind == K::Space)
            --i;
        return i;
    }

    // Whether the "as" at i is inside cast( ... ): what follows it is a type, not a name.
    bool InCast(int i) const {
        // Walks back over balanced parentheses to the innermost unclosed "(", then checks that the
        // word before it is cast. In cast(x as int), the scan from "as" reaches "(" at depth 0,
        // and "cast" comes before it.
        int depth = 0;
        for (int k = i - 1; k >= 0; --k) {
            if (t[size_t(k)].kind == K::RParen) {
                ++depth;
            } else if (t[size_t(k)].kind == K::LParen && depth-- == 0) {
                const int f = PrevSig(k);
                return f >= 0 && Is(t[size_t(f)], "cast");
            }
        }
        return false;
    }

    // Values written into date-time columns by "insert into T (...) values (...)" and "update T set c=..."
    // go through the dialect's date function, so that a date text is stored as its day number.
    void WrapDateValues() {
        // Indices of the non-blank tokens. The positions p below index into sig, and name(p) gives
        // the written name, or empty when the token is not a name.
        std::vector<int> sig;
        for (int i = 0; i < int(t.size()); ++i)
            if (t[size_t(i)].kind != K::Space) sig.push_back(i);
        // Neither "insert into T (" nor "update T set c" fits in fewer than four significant
        // tokens.
        if (sig.size() < 4) return;
        const auto name = [&](size_t p) {
            const Tok& tok = t[size_t(sig[p])];
            return tok.kind == K::Ident || tok.kind == K::Bracket ? tok.raw : QString();
        };
        std::vector<std::pair<int, int>> wrap; // [first, last] tokens of a value
        // the value's extent: up to the next comma or closing ")" at its own depth (or a word in stops)
        const auto valueEnd = [&](size_t p, std::initializer_list<const char*> stops) {
            int depth = 0;
            size_t last = p;
            for (size_t q = p; q < sig.size(); ++q) {
                const Tok& tok = t[size_t(sig[q])];
                if (tok.kind == K::LParen) ++depth;
                // A ")" with no open "(" of its own closes the row of values.
                if (tok.kind == K::RParen && depth-- == 0) break;
                if (depth == 0 && (tok.kind == K::Comma || tok.kind == K::Semicolon)) break;
                bool stop = false;
                for (const char* w : stops)
                    stop = stop || (depth == 0 && Is(tok, w));
                if (stop) break;
                last = q;
            }
            return last;
        };
        if (Is(t[size_t(sig[0])], "insert") && Is(t[size_t(sig[1])], "into")) {
            const QString table = name(2);
            // Only the form with a column list is handled; insert into T select ... is left alone.
            if (table.isEmpty() || sig.size() < 5 || t[size_t(sig[3])].kind != K::LParen) return;
            std::vector<bool> dates;
            size_t p = 4;
            // One flag per listed column, in the order written.
            for (; p < sig.size() && t[size_t(sig[p])].kind != K::RParen; ++p)
                if (t[size_t(sig[p])].kind != K::Comma)
                    dates.push_back(m_catalog->IsDateColumn(table, name(p)));
            if (std::find(dates.begin(), dates.end(), true) == dates.end()) return;
            if (++p >= sig.size() || !Is(t[size_t(sig[p])], "values")) return;
            // Each parenthesised row of a multi-row VALUES is walked in turn. The n-th value takes
            // the n-th column's flag, and values past the column list are never wrapped.
            for (++p; p < sig.size() && t[size_t(sig[p])].kind == K::LParen;) {
                size_t column = 0;
                ++p;
                while (p < sig.size() && t[size_t(sig[p])].kind != K::RParen) {
                    const size_t last = valueEnd(p, {});
                    if (column < dates.size() && dates[column]) wrap.emplace_back(sig[p], sig[last]);
                    ++column;
                    p = last + 1;
                    if (p < sig.size() && t[size_t(sig[p])].kind == K::Comma) ++p;
                }
                ++p; // ")"
                if (p < sig.size() && t[size_t(sig[p])].kind == K::Comma) ++p;
            }
        } else if (Is(t[size_t(sig[0])], "update") && Is(t[size_t(sig[2])], "set")) {
            const QString table = name(1);
            for (size_t p = 3; p + 2 < sig.size();) {
                const QString column = name(p);
                if (column.isEmpty() || t[size_t(sig[p + 1])].text != QLatin1String("=")) break;
                const size_t last = valueEnd(p + 2, {"where"});
                if (m_catalog->IsDateColumn(table, column)) wrap.emplace_back(sig[p + 2], sig[last]);
                p = last + 1;
                if (p >= sig.size() || t[size_t(sig[p])].kind != K::Comma) break;
                ++p;
            }
        }
        const QString function = m_dialect.DateValueFunction();
        // Pairs are handled from last to first, and within a pair ")" goes in before the opening
        // text, so every stored index still points at its token. Both inserted tokens are Other:
        // Walk copies them, and since an Other token leaves operandAllowed set, the wrapped value
        // is still parsed as an operand.
        for (auto it = wrap.rbegin(); it != wrap.rend(); ++it) {
            t.insert(t.begin() + it->second + 1, {K::Other, QStringLiteral(")")});
            t.insert(t.begin() + it->first, {K::Other, function + QLatin1Char('(')});
        }
    }

    // Each select item without an alias gets "AS" the name the local data file's engine gives it: a
    // column's name as written, or the expression's text.
    void NameSelectItems() {
        // Every select in the statement is handled, including subqueries and each part of a union.
        // The pass starts after any distinct, distinctrow or all and after "top N".
        for (int i = 0; i < int(t.size()); ++i) {
            if (!Is(t[size_t(i)], "select")) continue;
            int k = NextSig(i + 1, int(t.size()));
            if (k < int(t.size()) &&
                (Is(t[size_t(k)], "distinct") || Is(t[size_t(k)], "distinctrow") || Is(t[size_t(k)], "all")))
                k = NextSig(k + 1, int(t.size()));
            if (k < int(t.size()) && Is(t[size_t(k)], "top"))
                k = NextSig(NextSig(k + 1, int(t.size())) + 1, int(t.size()));
            std::vector<std::pair<int, int>> items; // [first, last] significant tokens
            int depth = 0, first = -1, last = -1;
            for (; k < int(t.size()); ++k) {
                const Tok& tok = t[size_t(k)];
                if (tok.kind == K::Space) continue;
                // At depth 0, a ")" ends a subquery's list, and any of these words ends the item
                // list.
                if (depth == 0 &&
                    (tok.kind == K::RParen || tok.kind == K::Semicolon || Is(tok, "from") ||
                     Is(tok, "into") || Is(tok, "where") || Is(tok, "union") || Is(tok, "order") ||
                     Is(tok, "group") || Is(tok, "having") || Is(tok, "limit")))
                    break;
                if (tok.kind == K::LParen) ++depth;
                if (tok.kind == K::RParen) --depth;
                if (depth == 0 && tok.kind == K::Comma) {
                    if (first >= 0) items.emplace_back(first, last);
                    first = -1;
                    continue;
                }
                if (first < 0) first = k;
                last = k;
            }
            if (first >= 0) items.emplace_back(first, last);
            // Aliases are inserted from the last item back, so earlier items' indices stay valid.
            // Each goes right after the item's last token, so "a.b, x+1" becomes "a.b AS b, x+1
            // AS" followed by the item's translated text.
            for (auto it = items.rbegin(); it != items.rend(); ++it) {
                const QString name = WrittenName(it->first, it->second);
                if (name.isEmpty()) continue;
                t.insert(t.begin() + it->second + 1,
                         {K::Other, QStringLiteral(" AS ") + m_dialect.AliasName(name)});
            }
        }
    }

    // The name an item of a select list has without an alias; empty when it has one or is "*".
    QString WrittenName(int first, int last) const {
        const Tok& end = t[size_t(last)];
        if (end.kind == K::Op && end.text == QLatin1String("*")) return {};
        // An item whose last word follows another operand already has an alias, written with or
        // without "as", as in "price p" or "f(x) total".
        if (last > first && (end.kind == K::Ident || end.kind == K::Bracket) && !IsKeyword(end)) {
            const Tok& before = t[size_t(PrevSig(last))];
            // "expr AS name" and "expr name" already name the item
            if (Is(before, "as") || before.kind == K::RParen || before.kind == K::Ident ||
                before.kind == K::Bracket || before.kind == K::String || before.kind == K::Number)
                return {};
        }
        // a (qualified) name: its last part
        bool plainName = true;
        // Names alternating with dots, with an odd token count, form a plain or qualified name;
        // its last part's written form is used, so t.[Unit Price] gives Unit Price. Blanks inside
        // break the pattern.
        for (int k = first; k <= last && plainName; ++k) {
            const K kind = t[size_t(k)].kind;
            plainName = ((k - first) % 2 == 0) ? (kind == K::Ident || kind == K::Bracket) : kind == K::Dot;
        }
        if (plainName && (last - first) % 2 == 0 && !IsKeyword(end)) return end.raw;
        // Any other item is named by its own text, with brackets put back on bracketed names. That
        // text is translated with the SQLite dialect and no catalogue, and is used as written when
        // the translation fails.
        QString text;
        for (int k = first; k <= last; ++k)
            text += t[size_t(k)].kind == K::Bracket ? QLatin1Char('[') + t[size_t(k)].raw + QLatin1Char(']')
                                                    : t[size_t(k)].raw;
        try {
            return TranslateJetSql(text.trimmed(), SqliteDialect(), nullptr).trimmed();
        } catch (const EEngineError&) {
            return text.trimmed();
        }
    }

    // Returns the ")" that matches the "(" at open, and throws Jet's error when none does.
    int MatchParen(int open) const {
        int depth = 0;
        for (int i = open; i < int(t.size()); ++i) {
            if (t[size_t(i)].kind == K::LParen)
                ++depth;
            else if (t[size_t(i)].kind == K::RParen && --depth == 0)
                return i;
        }
        throw EEngineError(QStringLiteral("Missing ), ], or Item in query expression."));
    }

    // Whether tokens [first, last] name a date-time column ("c" or "a.c") of a table the statement names.
    bool IsDateColumnTerm(int first, int last) {
        // Accepts only "c" or "a.c". The qualifier does not choose the table: every name in the
        // statement is tried as a table, so c counts when any of them has it as a date-time
        // column.
        if (!m_catalog) return false;
        const auto isName = [](const Tok& tok) { return tok.kind == K::Ident || tok.kind == K::Bracket; };
        const auto nameOf = [](const Tok& tok) { return tok.kind == K::Bracket ? tok.raw : tok.text; };
        std::vector<const Tok*> sig;
        for (int k = first; k <= last; ++k)
            if (t[size_t(k)].kind != K::Space) sig.push_back(&t[size_t(k)]);
        const bool plain = sig.size() == 1 && isName(*sig[0]);
        const bool qualified =
            sig.size() == 3 && isName(*sig[0]) && sig[1]->kind == K::Dot && isName(*sig[2]);
        if (!plain && !qualified) return false;
        const QString column = nameOf(*sig.back());
        QSet<QString> tried;
        for (const Tok& tok : t) {
            if (!isName(tok) || tried.contains(nameOf(tok).toLower())) continue;
            tried.insert(nameOf(tok).toLower());
            if (m_catalog->IsDateColumn(nameOf(tok), column)) return true;
        }
        return false;
    }

    // Every term of an ORDER BY compares text in the people's order of the text collation (numbers are
    // not affected by it). A date-time column holds day numbers, so it goes without: ordered as stored, the
    // engine can walk its index in that order instead of sorting every row (a year of history).
    void RewriteOrderBy() {
        // Terms end at a comma, asc or desc at depth 0, and the list ends at an outer ")", ";",
        // limit or offset. For "order by name desc, d" where d is a date-time column, COLLATE goes
        // after name, before desc, and d gets none. A comma after asc or desc finds no open term,
        // so nothing is pushed twice.
        std::vector<int> after; // the term ends after these tokens
        for (int i = 0; i < int(t.size()); ++i) {
            if (!Is(t[size_t(i)], "order")) continue;
            const int by = NextSig(i + 1, int(t.size()));
            if (by >= int(t.size()) || !Is(t[size_t(by)], "by")) continue;
            int depth = 0, first = -1, last = -1;
            const auto endTerm = [&] {
                if (last >= 0 && !IsDateColumnTerm(first, last)) after.push_back(last);
                first = last = -1;
            };
            int k = by + 1;
            for (; k < int(t.size()); ++k) {
                const Tok& tok = t[size_t(k)];
                if (tok.kind == K::Space) continue;
                if (tok.kind == K::LParen) {
                    ++depth;
                } else if (tok.kind == K::RParen && depth > 0) {
                    --depth;
                } else if (depth == 0 && (tok.kind == K::RParen || tok.kind == K::Semicolon ||
                                          Is(tok, "limit") || Is(tok, "offset"))) {
                    break;
                } else if (depth == 0 && (tok.kind == K::Comma || Is(tok, "asc") || Is(tok, "desc"))) {
                    endTerm();
                    continue;
                }
                if (first < 0) first = k;
                last = k;
            }
            endTerm();
            // Scanning resumes after the list, so a later "order by" in the same statement is
            // handled on its own.
            i = k - 1;
        }
        // Inserted from the back so the stored indices stay valid.
        for (auto it = after.rbegin(); it != after.rend(); ++it)
            t.insert(t.begin() + *it + 1,
                     {K::Other, QStringLiteral(" COLLATE ") + QLatin1String(kTextCollation)});
    }

    // "select [distinct] top N ..." becomes "select [distinct] ... LIMIT N" at the end of that select.
    void RewriteTop() {
        // "select top 5 a from T order by a" becomes "select   a from T order by a LIMIT 5 ". The
        // top and count tokens become single blanks instead of being erased, and the LIMIT goes
        // after them, so i, j and numIdx stay valid. A count with a decimal point is refused.
        for (int i = 0; i < int(t.size()); ++i) {
            if (!Is(t[size_t(i)], "select")) continue;
            int j = NextSig(i + 1, int(t.size()));
            if (j < int(t.size()) &&
                (Is(t[size_t(j)], "distinct") || Is(t[size_t(j)], "distinctrow") || Is(t[size_t(j)], "all")))
                j = NextSig(j + 1, int(t.size()));
            if (j >= int(t.size()) || !Is(t[size_t(j)], "top")) continue;
            const int numIdx = NextSig(j + 1, int(t.size()));
            if (numIdx >= int(t.size()) || t[size_t(numIdx)].kind != K::Number)
                throw EEngineError(
                    QStringLiteral("The SELECT statement includes a reserved word or an argument name that "
                                   "is misspelled or missing, or the punctuation is incorrect."));
            const QString count = t[size_t(numIdx)].text;
            if (count.contains(QLatin1Char('.')))
                throw EEngineError(
                    QStringLiteral("The SELECT statement includes a reserved word or an argument name that "
                                   "is misspelled or missing, or the punctuation is incorrect."));
            // end of this select: the ")" that closes its level, or the end of the statement
            int depth = 0, end = int(t.size());
            // A ")" with no open "(" after the count closes the subquery holding this select, so
            // LIMIT goes inside it; ";" at depth 0 ends the statement.
            for (int k = numIdx + 1; k < int(t.size()); ++k) {
                if (t[size_t(k)].kind == K::LParen)
                    ++depth;
                else if (t[size_t(k)].kind == K::RParen && depth-- == 0) {
                    end = k;
                    break;
                } else if (t[size_t(k)].kind == K::Semicolon && depth == 0) {
                    end = k;
                    break;
                }
            }
            t.insert(t.begin() + end, {K::Other, QStringLiteral(" LIMIT ") + count + QLatin1Char(' ')});
            t[size_t(j)] = {K::Space, QStringLiteral(" ")};
            t[size_t(numIdx)] = {K::Space, QStringLiteral(" ")};
        }
    }

    // "alter table T add C type[(n)]" must name exactly one column; "alter table T drop C" drops a column.
    void RewriteAlter() {
        std::vector<int> sig;
        for (int i = 0; i < int(t.size()); ++i)
            if (t[size_t(i)].kind != K::Space) sig.push_back(i);
        if (sig.size() < 2 || !Is(t[size_t(sig[0])], "alter") || !Is(t[size_t(sig[1])], "table")) return;
        auto fail = [] { throw EEngineError(QStringLiteral("Syntax error in field definition.")); };
        // Fewer than five significant tokens cannot hold alter table T, a verb and a column name.
        if (sig.size() < 5) fail();
        size_t p = 3;
        const Tok& verb = t[size_t(sig[p])];
        const bool add = Is(verb, "add");
        if (!add && !Is(verb, "drop")) return; // other forms go to the engine as they are
        ++p;
        bool hasColumnWord = false;
        if (p < sig.size() && Is(t[size_t(sig[p])], "column")) {
            hasColumnWord = true;
            ++p;
        }
        // The column must be written as a name, and a bare SQL keyword is refused.
        if (p >= sig.size() || (t[size_t(sig[p])].kind != K::Ident && t[size_t(sig[p])].kind != K::Bracket) ||
            IsKeyword(t[size_t(sig[p])]))
            fail();
        const size_t namePos = p++;
        // The column's name is a name, whatever word it is (No, Yes, True, False).
        Tok& nameTok = t[size_t(sig[namePos])];
        // Re-emitting the name as a dialect-quoted Bracket keeps Primary from turning words such
        // as No or Yes into 0 or -1.
        if (nameTok.kind == K::Ident) nameTok = {K::Bracket, m_dialect.QuoteName(nameTok.text)};
        if (add) {
            // exactly: a type name, optionally (n) or (n,m)
            if (p >= sig.size() || t[size_t(sig[p])].kind != K::Ident) fail();
            const size_t typePos = p;
            ++p;
            if (p < sig.size() && t[size_t(sig[p])].kind == K::LParen) {
                ++p;
                if (p >= sig.size() || t[size_t(sig[p])].kind != K::Number) fail();
                ++p;
                if (p < sig.size() && t[size_t(sig[p])].kind == K::Comma) {
                    // Steps over the comma and the second figure of (n,m).
                    p += 2;
                }
                if (p >= sig.size() || t[size_t(sig[p])].kind != K::RParen) fail();
                ++p;
            }
            const size_t typeEnd = p;
            if (p < sig.size() && t[size_t(sig[p])].kind == K::Semicolon) ++p;
            // Anything after the type, such as a second column in "add a int, b int" or a
            // constraint, is refused.
            if (p != sig.size()) fail();
            QString type;
            // The type's tokens are joined, blanks included, so "text (50)" stays "text (50)".
            // When the dialect maps it to another spelling, all but the first token are erased and
            // the first is replaced by the mapped text.
            for (int k = sig[typePos]; k <= sig[typeEnd - 1]; ++k)
                type += t[size_t(k)].text;
            const QString mapped = m_dialect.ColumnType(type);
            if (mapped != type) {
                t.erase(t.begin() + sig[typePos] + 1, t.begin() + sig[typeEnd - 1] + 1);
                t[size_t(sig[typePos])] = {K::Other, mapped};
            }
        } else {
            if (p < sig.size() && t[size_t(sig[p])].kind == K::Semicolon) ++p;
            if (p != sig.size()) fail();
            // The bracket token's text now starts with "COLUMN ", so Walk emits "drop COLUMN"
            // followed by the quoted name.
            if (!hasColumnWord) t[size_t(sig[namePos])].text.prepend(QStringLiteral("COLUMN "));
        }
    }

    // "on" after a name or ")" begins a join condition; after an operator, a comma, "(" or a keyword it
    // can only be a value.
    bool OnAsValue(int i) const {
        // In "set flag = on", the "on" follows an operator and is a value; in "join b on a.id =
        // b.id" it follows a name and starts the join condition.
        if (!Is(t[size_t(i)], "on")) return false;
        int p = i - 1;
        while (p >= 0 && t[size_t(p)].kind == K::Space)
            --p;
        if (p < 0) return false;
        const Tok& before = t[size_t(p)];
        return before.kind == K::Op || before.kind == K::Comma || before.kind == K::LParen ||
               (IsKeyword(before) && !Is(before, "on"));
    }

    // Decides whether Walk tries to parse an operand here. Keywords never start one, except left
    // and right when followed by "(", and + and - start one only as a sign.
    bool StartsOperand(int i) const {
        const Tok& tok = t[size_t(i)];
        switch (tok.kind) {
        case K::Ident:
            if (OnAsValue(i)) return true;
            if (Is(tok, "left") || Is(tok, "right")) { // the functions, not the join words
                const int j = NextSig(i + 1, int(t.size()));
                return j < int(t.size()) && t[size_t(j)].kind == K::LParen;
            }
            return !IsKeyword(tok);
        case K::Bracket:
        case K::String:
        case K::Number:
        case K::Param:
        case K::LParen:
            return true;
        case K::Op:
            return tok.text == QLatin1String("-") || tok.text == QLatin1String("+");
        default:
            return false;
        }
    }

    // One operand: a literal, a (qualified) name, a function call, a parenthesised expression, or a signed
    // one.
    bool Primary(int& i, int end, QString& out) {
        // On success, i is left past the operand and out holds its translation; on failure the
        // caller discards i.
        i = NextSig(i, end);
        if (i >= end) return false;
        const Tok& tok = t[size_t(i)];
        // A unary minus is kept and a unary plus is dropped, so "+x" gives "x" and "-5" gives
        // "-5".
        if (tok.kind == K::Op && (tok.text == QLatin1String("-") || tok.text == QLatin1String("+"))) {
            int j = i + 1;
            QString inner;
            if (!Primary(j, end, inner)) return false;
            out = (tok.text == QLatin1String("-") ? QStringLiteral("-") : QString()) + inner;
            i = j;
            return true;
        }
        if (tok.kind == K::LParen) {
            const int close = MatchParen(i);
            out = QLatin1Char('(') + Walk(i + 1, close) + QLatin1Char(')');
            i = close + 1;
            return true;
        }
        if (tok.kind == K::String || tok.kind == K::Number || tok.kind == K::Param) {
            out = tok.text;
            ++i;
            return true;
        }
        // True, yes and "on" as a value become Jet's -1, while false, no and off become 0. A word
        // that names a column of a statement table stays a name.
        if (tok.kind == K::Ident && (Is(tok, "true") || Is(tok, "yes") || OnAsValue(i)) &&
            !IsColumnOfStatement(tok.text)) {
            out = QStringLiteral("-1");
            ++i;
            return true;
        }
        if (tok.kind == K::Ident && (Is(tok, "false") || Is(tok, "no") || Is(tok, "off")) &&
            !IsColumnOfStatement(tok.text)) {
            out = QStringLiteral("0");
            ++i;
            return true;
        }
        // The third clause lets left and right, though keywords, reach the call check below.
        if ((tok.kind == K::Ident && !IsKeyword(tok)) || tok.kind == K::Bracket ||
            (tok.kind == K::Ident && (Is(tok, "left") || Is(tok, "right")))) {
            int j = NextSig(i + 1, end);
            // "insert into T(columns)": a table, not a call
            const int prev = PrevSig(i);
            // A name right after "into" followed by "(" is the table and its column list, not a
            // call.
            const bool table = prev >= 0 && Is(t[size_t(prev)], "into");
            if (tok.kind == K::Ident && !table && j < end && t[size_t(j)].kind == K::LParen) {
                const int close = MatchParen(j);
                // The function name is mapped ignoring case, and unmapped names keep their
                // spelling. For iif, each argument is translated on its own and the dialect builds
                // the expression.
                const QString mapped = FunctionMap().value(tok.text.toLower(), tok.text);
                if (mapped == QLatin1String("iif"))
                    out = m_dialect.Iif(Arguments(j + 1, close));
                else
                    out = mapped + QLatin1Char('(') + Walk(j + 1, close) + QLatin1Char(')');
                i = close + 1;
                return true;
            }
            // Left or right not followed by "(" is a join word, not an operand.
            if (tok.kind == K::Ident && IsKeyword(tok)) return false; // LEFT/RIGHT as join words
            const int before = PrevSig(i);
            // After "as" comes either a cast's type, mapped by the dialect, or an alias, which
            // goes through AliasName when the dialect names select items.
            if (before >= 0 && Is(t[size_t(before)], "as")) {
                // cast(x as type), or the name a result column gets
                out = InCast(before)                 ? m_dialect.CastType(tok.text)
                      : m_dialect.NamesSelectItems() ? m_dialect.AliasName(tok.raw)
                                                     : tok.text;
                i = i + 1;
                return true;
            }
            // Bare names go through BareName; bracketed ones were quoted by Tokenize already.
            out = tok.kind == K::Ident ? m_dialect.BareName(tok.text) : tok.text;
            i = i + 1;
            // qualified names: a.b, [x].[y], a.*
            for (;;) {
                // The dot must follow directly, so "a.b" and "a.*" join into one operand but "a .
                // b" does not.
                const int dot = i; // no blanks inside a qualified name
                if (dot < end && t[size_t(dot)].kind == K::Dot && dot + 1 < end &&
                    (t[size_t(dot + 1)].kind == K::Ident || t[size_t(dot + 1)].kind == K::Bracket ||
                     (t[size_t(dot + 1)].kind == K::Op && t[size_t(dot + 1)].text == QLatin1String("*")))) {
                    const Tok& part = t[size_t(dot + 1)];
                    out += QLatin1Char('.') +
                           (part.kind == K::Ident ? m_dialect.BareName(part.text) : part.text);
                    i = dot + 2;
                } else {
                    break;
                }
            }
            return true;
        }
        return false;
    }

    // An operator token must match exactly, while a word is lowered first so that "MOD" matches
    // "mod".
    bool PeekOp(int i, int end, const QStringList& ops, int& at, QString& which) const {
        at = NextSig(i, end);
        if (at >= end) return false;
        const Tok& tok = t[size_t(at)];
        if (tok.kind == K::Op && ops.contains(tok.text)) {
            which = tok.text;
            return true;
        }
        if (tok.kind == K::Ident && ops.contains(tok.text.toLower())) {
            which = tok.text.toLower();
            return true;
        }
        return false;
    }

    bool Term(int& i, int end, QString& out) {
        if (!Primary(i, end, out)) return false;
        static const QStringList ops = {QStringLiteral("*"), QStringLiteral("/"), QStringLiteral("\\"),
                                        QStringLiteral("mod")};
        int at = 0;
        QString op;
        while (PeekOp(i, end, ops, at, op)) {
            int j = at + 1;
            QString rhs;
            if (!Primary(j, end, rhs)) break;
            if (op == QLatin1String("/"))
                out = QStringLiteral("jet_div(") + out + QLatin1Char(',') + rhs + QLatin1Char(')');
            else if (op == QLatin1String("\\"))
                out = QStringLiteral("(jet_int(") + out + QStringLiteral(")/jet_int(") + rhs +
                      QStringLiteral("))");
            else if (op == QLatin1String("mod"))
                out = QLatin1Char('(') + out + QLatin1Char('%') + rhs + QLatin1Char(')');
            else
                out = QLatin1Char('(') + out + QLatin1Char('*') + rhs + QLatin1Char(')');
            i = j;
        }
        return true;
    }

    // + becomes jet_add(a,b) and - stays a subtraction. This level binds tighter than &, so "a & b
    // + c" joins a with jet_add(b,c).
    bool Additive(int& i, int end, QString& out) {
        if (!Term(i, end, out)) return false;
        static const QStringList ops = {QStringLiteral("+"), QStringLiteral("-")};
        int at = 0;
        QString op;
        while (PeekOp(i, end, ops, at, op)) {
            int j = at + 1;
            QString rhs;
            if (!Term(j, end, rhs)) break;
            out = op == QLatin1String("+")
                      ? QStringLiteral("jet_add(") + out + QLatin1Char(',') + rhs + QLatin1Char(')')
                      : QLatin1Char('(') + out + QLatin1Char('-') + rhs + QLatin1Char(')');
            i = j;
        }
        return true;
    }

    // The loosest level handled here. Comparisons and logic words are not parsed: Walk copies them
    // between operands.
    bool Concat(int& i, int end, QString& out) {
        if (!Additive(i, end, out)) return false;
        static const QStringList ops = {QStringLiteral("&")};
        int at = 0;
        QString op;
        while (PeekOp(i, end, ops, at, op)) {
            int j = at + 1;
            QString rhs;
            if (!Additive(j, end, rhs)) break;
            out = m_dialect.Concat(out, rhs);
            i = j;
        }
        return true;
    }

    // The arguments of a call between begin and end, each translated.
    QStringList Arguments(int begin, int end) {
        QStringList args;
        int depth = 0, from = begin;
        for (int k = begin; k < end; ++k) {
            const K kind = t[size_t(k)].kind;
            if (kind == K::LParen) ++depth;
            if (kind == K::RParen) --depth;
            if (depth == 0 && kind == K::Comma) {
                args << Walk(from, k);
                from = k + 1;
            }
        }
        args << Walk(from, end);
        return args;
    }

    // operandAllowed is true at the start and after keywords, operators and commas. There a Concat
    // parse is tried, and when it consumes nothing the token is simply copied.
    QString Walk(int begin, int end) {
        QString out;
        bool operandAllowed = true;
        bool likePattern = false; // the operand after "like" is its pattern
        int i = begin;
        while (i < end) {
            const Tok& tok = t[size_t(i)];
            if (tok.kind == K::Space) {
                out += tok.text;
                ++i;
                continue;
            }
            if (operandAllowed && StartsOperand(i)) {
                int j = i;
                QString expr;
                if (Concat(j, end, expr) && j > i) {
                    out += expr;
                    i = j;
                    operandAllowed = false;
                    // The pattern after like gets the dialect's default escape unless the
                    // statement writes its own escape clause.
                    if (likePattern) {
                        likePattern = false;
                        const int next = NextSig(i, end);
                        if (next >= end || !Is(t[size_t(next)], "escape"))
                            out += m_dialect.DefaultLikeEscape();
                    }
                    continue;
                }
            }
            if (Is(tok, "like")) {
                // The dialect may replace like, and an empty LikeOperator keeps the written word.
                out += m_dialect.LikeOperator().isEmpty() ? tok.text : m_dialect.LikeOperator();
                likePattern = true;
                operandAllowed = true;
                ++i;
                continue;
            }
            // A "(" where no operand may start, as after a name in "in (...)" or "values (...)",
            // is walked as its own span.
            if (tok.kind == K::LParen) {
                const int close = MatchParen(i);
                out += QLatin1Char('(') + Walk(i + 1, close) + QLatin1Char(')');
                i = close + 1;
                operandAllowed = false;
                continue;
            }
            out += tok.text;
            // after a keyword, an operator or a comma a new operand may start
            operandAllowed = tok.kind != K::RParen && !(tok.kind == K::Ident && !IsKeyword(tok));
            ++i;
        }
        return out;
    }
};

} // namespace

// True for a word in this file's keyword table or one the SQLite dialect reserves.
bool IsSqlWord(const QString& word) {
    return IsKeyword({K::Ident, word}) || SqliteDialect().IsReservedWord(word);
}

// The dialect is used already while tokenizing, to quote bracketed names. A null catalogue turns
// off date wrapping, date-column checks and column lookups for boolean words.
QString TranslateJetSql(const QString& jetSql, const ISqlDialect& dialect, ICatalog* catalog) {
    return Translator(Tokenize(jetSql, dialect), dialect, catalog).Run();
}

// Uses the SQLite dialect with no catalogue.
QString TranslateJetSql(const QString& jetSql) {
    return TranslateJetSql(jetSql, SqliteDialect(), nullptr);
}
