#include "data/ReverseOrder.h"

#include <QStringList>
#include <vector>

namespace {

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 127;
}

// A quoted text or name opens at c.
bool OpensQuote(QChar c) {
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[');
}

// Just past the close of the quoted part opened at i, or -1 when it is left open. A doubled quote is two
// quoted parts side by side.
int QuotedEnd(const QString& sql, int i) {
    const int k = sql.indexOf(sql[i] == QLatin1Char('[') ? QLatin1Char(']') : sql[i], i + 1);
    return k < 0 ? -1 : k + 1;
}

// A bare word of the statement, with where it starts.
struct TWord {
    int at;
    QString lower;
};

// The outer level's bare words and commas of sql, skipping quoted texts and names, comments and
// parentheses; false when a quote or comment is left open.
bool OuterLevel(const QString& sql, std::vector<TWord>& words, std::vector<int>& commas) {
    const int n = sql.size();
    int depth = 0;
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (OpensQuote(c)) {
            i = QuotedEnd(sql, i);
            if (i < 0) return false;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) return false;
            i = end + 2;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (IsWordChar(c)) {
            int k = i;
            while (k < n && IsWordChar(sql[k]))
                ++k;
            // part of a qualified name ("a.desc") is no keyword
            const bool qualified = i > 0 && sql[i - 1] == QLatin1Char('.');
            if (depth == 0 && !qualified) words.push_back({i, sql.mid(i, k - i).toLower()});
            i = k;
        } else {
            if (depth == 0 && c == QLatin1Char(',')) commas.push_back(i);
            ++i;
        }
    }
    return depth == 0;
}

// One term turned the other way.
QString ReversedTerm(const QString& term, const std::vector<TWord>& words) {
    // words: the outer level's bare words of the term, placed in it
    QString out = term.trimmed();
    const int end = int(out.size());
    const auto wordAt = [&](size_t fromEnd) -> const TWord* {
        return words.size() > fromEnd ? &words[words.size() - 1 - fromEnd] : nullptr;
    };
    const auto endsWith = [&](const TWord* w, int until) { return w && w->at + w->lower.size() == until; };
    QString nulls;
    int until = end;
    const TWord* last = wordAt(0);
    const TWord* before = wordAt(1);
    if (endsWith(last, until) && before && before->lower == QLatin1String("nulls") &&
        (last->lower == QLatin1String("first") || last->lower == QLatin1String("last"))) {
        nulls = last->lower == QLatin1String("first") ? QStringLiteral(" NULLS LAST")
                                                      : QStringLiteral(" NULLS FIRST");
        until = before->at;
        out = out.left(until).trimmed();
        until = int(out.size());
        last = wordAt(2);
    }
    if (endsWith(last, until) &&
        (last->lower == QLatin1String("asc") || last->lower == QLatin1String("desc")))
        return out.left(last->at).trimmed() +
               (last->lower == QLatin1String("asc") ? QStringLiteral(" DESC") : QStringLiteral(" ASC")) +
               nulls;
    return out + QStringLiteral(" DESC") + nulls;
}

// The statement without a trailing ";", its outer level's words and commas, and where its last ORDER BY's
// "order" and terms start; false when it has none that may be turned or dropped.
struct TOrderBy {
    QString sql;
    std::vector<TWord> words;
    std::vector<int> commas;
    int orderAt = -1;
    int termsAt = -1;
    size_t firstTermWord = 0;
};

// The statement with each comment made a space: a comment at the end of a term would swallow the
// direction written after it.
QString WithoutComments(const QString& sql) {
    QString out;
    const int n = sql.size();
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (OpensQuote(c)) {
            const int end = QuotedEnd(sql, i);
            const int k = end < 0 ? n : end;
            out += sql.mid(i, k - i);
            i = k;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            out += QLatin1Char(' ');
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            out += QLatin1Char(' ');
            i = end < 0 ? n : end + 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool FindOrderBy(const QString& statement, TOrderBy& o) {
    o.sql = WithoutComments(statement).trimmed();
    while (o.sql.endsWith(QLatin1Char(';')))
        o.sql = o.sql.chopped(1).trimmed();
    if (!OuterLevel(o.sql, o.words, o.commas)) return false;
    for (size_t w = 0; w + 1 < o.words.size(); ++w)
        if (o.words[w].lower == QLatin1String("order") && o.words[w + 1].lower == QLatin1String("by")) {
            o.orderAt = o.words[w].at;
            o.termsAt = o.words[w + 1].at + 2;
            o.firstTermWord = w + 2;
        }
    if (o.orderAt < 0) return false;
    static const QStringList kAfter = {QStringLiteral("limit"),     QStringLiteral("offset"),
                                       QStringLiteral("union"),     QStringLiteral("except"),
                                       QStringLiteral("intersect"), QStringLiteral("fetch"),
                                       QStringLiteral("for"),       QStringLiteral("select")};
    for (size_t w = o.firstTermWord; w < o.words.size(); ++w)
        if (kAfter.contains(o.words[w].lower)) return false;
    return true;
}

} // namespace

QString ReversedOrderSql(const QString& statement) {
    TOrderBy o;
    if (!FindOrderBy(statement, o)) return {};
    QStringList terms;
    int start = o.termsAt;
    size_t w = o.firstTermWord;
    std::vector<int> ends;
    for (const int comma : o.commas)
        if (comma > o.termsAt) ends.push_back(comma);
    ends.push_back(int(o.sql.size()));
    for (const int end : ends) {
        const QString raw = o.sql.mid(start, end - start);
        if (raw.trimmed().isEmpty()) return {};
        int skip = 0;
        while (raw[skip].isSpace())
            ++skip;
        std::vector<TWord> inTerm;
        for (; w < o.words.size() && o.words[w].at < end; ++w)
            inTerm.push_back({o.words[w].at - start - skip, o.words[w].lower});
        terms << ReversedTerm(raw.mid(skip), inTerm);
        start = end + 1;
    }
    return o.sql.left(o.termsAt) + QLatin1Char(' ') + terms.join(QStringLiteral(", "));
}

QString UnorderedSql(const QString& statement) {
    TOrderBy o;
    return FindOrderBy(statement, o) ? o.sql.left(o.orderAt).trimmed() : statement;
}
