#pragma once
// The one reading of a sort text ("名称", "库存 DESC", "[商品 名称] asc, 库存 desc"), shared by the result
// sets that sort and the grids that show and toggle the order.
#include <QString>
#include <vector>

struct TSortKey {
    QString field; // without brackets
    bool desc = false;
    bool operator==(const TSortKey& other) const { return field == other.field && desc == other.desc; }
};

// The keys of a sort text in order: comma-separated, each a field name (in brackets when it holds spaces or
// commas) optionally followed by ASC or DESC in any case. Empty keys are skipped; a key that cannot be read
// comes back whole as its field name, so the result set reports the text it does not know.
std::vector<TSortKey> ParseSortText(const QString& sortText);

// The sort text of one key, in the form the grid writes: "field" or "field DESC", bracketed only when the
// name would otherwise read differently.
QString SortKeyText(const TSortKey& key);
