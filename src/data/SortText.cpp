/*
 * Splits a sort text on commas that lie outside brackets, trims each piece and reads it as a
 * bracketed or a plain key. SortKeyText writes a key back, adding brackets only when parsing the
 * bare name would not give that same key back.
 */
#include "data/SortText.h"

namespace {

// A key without brackets: the last word is the direction when it reads ASC or DESC and a name precedes it.
TSortKey PlainKey(const QString& part) {
    TSortKey key{part, false};
    // cut walks back to the start of the last word: for "库存 DESC" it stops after the space, so
    // word is "DESC" and the key is {"库存", true}; with no space cut reaches 0 and a lone "DESC"
    // stays a field name.
    int cut = int(part.size());
    while (cut > 0 && !part[cut - 1].isSpace())
        --cut;
    if (cut == 0) return key;
    const QString word = part.mid(cut);
    const bool desc = word.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    if (!desc && word.compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0) return key;
    return {part.left(cut).trimmed(), desc};
}

// "[name]" or "[name] ASC|DESC"; anything else after the bracket leaves the key as written.
TSortKey BracketedKey(const QString& part) {
    const int close = int(part.indexOf(QLatin1Char(']')));
    if (close < 0) return {part, false};
    const QString rest = part.mid(close + 1).trimmed();
    const bool desc = rest.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    if (!rest.isEmpty() && !desc && rest.compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0)
        return {part, false};
    // Takes what lies between the leading "[" and the first "]": "[商品 名称] asc" gives {"商品 名称",
    // false}.
    return {part.mid(1, close - 1).trimmed(), desc};
}

} // namespace

std::vector<TSortKey> ParseSortText(const QString& sortText) {
    std::vector<TSortKey> keys;
    auto take = [&keys](const QString& raw) {
        const QString part = raw.trimmed();
        if (part.isEmpty()) return;
        keys.push_back(part.startsWith(QLatin1Char('[')) ? BracketedKey(part) : PlainKey(part));
    };
    // Commas inside brackets belong to the name.
    bool inBrackets = false;
    int start = 0;
    // Brackets do not nest: any "]" ends the bracketed stretch.
    for (int i = 0; i < sortText.size(); ++i) {
        const QChar c = sortText[i];
        if (c == QLatin1Char('['))
            inBrackets = true;
        else if (c == QLatin1Char(']'))
            inBrackets = false;
        else if (c == QLatin1Char(',') && !inBrackets) {
            take(sortText.mid(start, i - start));
            start = i + 1;
        }
    }
    // The piece after the last comma; an empty sort text gives no keys, since take skips empty
    // pieces.
    take(sortText.mid(start));
    return keys;
}

QString SortKeyText(const TSortKey& key) {
    QString name = key.field;
    // The round trip decides: "库存 DESC" would parse as {"库存", true}, so that name is written "[库存
    // DESC]".
    const bool plain = !name.isEmpty() && !name.startsWith(QLatin1Char('[')) &&
                       !name.contains(QLatin1Char(',')) &&
                       ParseSortText(name) == std::vector<TSortKey>{TSortKey{name, false}};
    if (!plain) name = QLatin1Char('[') + name + QLatin1Char(']');
    return key.desc ? name + QLatin1String(" DESC") : name;
}
