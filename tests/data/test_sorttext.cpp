// One reading of a sort text for the result sets that sort and the grids that show the order.
#include "common/UException.h"
#include "data/MD.h"
#include "data/SortText.h"
#include "support/TestFixture.h"

namespace {

struct ParseCase {
    const char* text;
    const char* expected; // keys as "field/desc" joined by "|"
};

// Flattens the parsed keys into one string so that names, directions and order are compared at
// once. An empty vector gives "". For example, {商品名称, desc} and {库存, asc} give "商品名称/desc|库存/asc".
QString Keys(const std::vector<TSortKey>& keys) {
    QStringList out;
    for (const TSortKey& k : keys)
        out << k.field + (k.desc ? QStringLiteral("/desc") : QStringLiteral("/asc"));
    return out.join(QLatin1Char('|'));
}

TEST(SortTextTest, ParsesEveryFormTheProgramWrites) {
    // These cases show the rules. A direction word in any letter case sets the direction when it
    // follows the last space or tab, or directly follows a closing bracket. Brackets are dropped
    // from the name, and commas inside brackets do not split keys. Empty pieces between commas are
    // skipped. Spaces inside a name stay, and an unclosed bracket stays in the name.
    const ParseCase cases[] = {
        {"", ""},
        {"   ", ""},
        {"名称", "名称/asc"},
        {"名称 ASC", "名称/asc"},
        {"名称 DESC", "名称/desc"},
        {"名称 desc", "名称/desc"},
        {"名称 Desc", "名称/desc"},
        {"  名称   DESC  ", "名称/desc"},
        {"名称\tDESC", "名称/desc"},
        {"商品名称 DESC, 库存", "商品名称/desc|库存/asc"},
        {"a asc,b desc , c", "a/asc|b/desc|c/asc"},
        {"a,,b", "a/asc|b/asc"},
        {"[库存] desc", "库存/desc"},
        {"[库存]DESC", "库存/desc"},
        {"[库存]", "库存/asc"},
        {"[商品 名称] asc, [a,b] DESC", "商品 名称/asc|a,b/desc"},
        {"[x desc]", "x desc/asc"},
        {"商品 名称 DESC", "商品 名称/desc"},
        // A lone word is a name, even when it reads like a direction.
        {"DESC", "DESC/asc"},
        // Text that is no direction stays part of the name, so the result set reports it as written.
        {"名称 down", "名称 down/asc"},
        {"[库存] sideways", "[库存] sideways/asc"},
        {"[库存", "[库存/asc"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Keys(ParseSortText(QString::fromUtf8(c.text))), QString::fromUtf8(c.expected));
    }
}

TEST(SortTextTest, TheGridsTextReadsBackAsTheSameKey) {
    // Each of these names needs care when written back: one has an inner space, one ends in a
    // direction word, one holds a comma, and one is itself a direction word.
    const TSortKey keys[] = {
        {QStringLiteral("名称"), false},     {QStringLiteral("名称"), true},
        {QStringLiteral("商品 名称"), true}, {QStringLiteral("x desc"), false},
        {QStringLiteral("a,b"), true},       {QStringLiteral("ASC"), false},
    };
    for (const TSortKey& key : keys) {
        SCOPED_TRACE(key.field.toStdString());
        // SortKeyText must write each key so that ParseSortText reads back exactly one key with
        // the same field and direction.
        const std::vector<TSortKey> back = ParseSortText(SortKeyText(key));
        // ASSERT stops the iteration before front() could be called on an empty vector.
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back.front(), key);
    }
    // Descending appends " DESC" to the bare name. Ascending writes the name alone.
    EXPECT_EQ(SortKeyText({QStringLiteral("名称"), true}), QStringLiteral("名称 DESC"));
    EXPECT_EQ(SortKeyText({QStringLiteral("名称"), false}), QStringLiteral("名称"));
    // A name that would otherwise read as a name plus a direction is written in brackets.
    EXPECT_EQ(SortKeyText({QStringLiteral("x desc"), false}), QStringLiteral("[x desc]"));
}

class ResultSetSortTest : public TDataFileTest {};

TEST_F(ResultSetSortTest, SeveralKeysAndBracketedNamesOrderTheRows) {
    // The three inserts joined by @#@ go in as one call. The rows are g1 (b, 1), g2 (a, 1) and g3
    // (c, 2).
    ExecSql(QStringLiteral("insert into Customer(GUID,TypeID,商品名称,库存) values ('g1',0,'b',1)@#@"
                           "insert into Customer(GUID,TypeID,商品名称,库存) values ('g2',0,'a',1)@#@"
                           "insert into Customer(GUID,TypeID,商品名称,库存) values ('g3',0,'c',2)"));
    gDbAccess->OpenQuery(QStringLiteral("select GUID, 商品名称, 库存 from Customer order by GUID"));
    TResultSet* rs = gDbAccess->QueryData;
    auto order = [rs] {
        QStringList guids;
        for (int r = 0; r < rs->RecordCount(); ++r)
            guids << rs->Text(r, 0);
        return guids.join(QLatin1Char(','));
    };
    // 库存 descending puts g3 (stock 2) first. g1 and g2 tie at 1, and 商品名称 ascending puts g2 (a)
    // before g1 (b), giving g3,g2,g1.
    rs->SetSort(QStringLiteral("[库存] desc, 商品名称"));
    EXPECT_EQ(order(), QStringLiteral("g3,g2,g1"));
    // Names c, b, a descending give g3,g1,g2, so the second key never decides. Extra spaces around
    // the brackets and the comma must not matter.
    rs->SetSort(QStringLiteral(" [商品名称]  DESC , 库存 asc "));
    EXPECT_EQ(order(), QStringLiteral("g3,g1,g2"));
    // Sort() gives back the text trimmed at both ends, with inner spacing and brackets kept as
    // written.
    EXPECT_EQ(rs->Sort(), QStringLiteral("[商品名称]  DESC , 库存 asc"));
    // The unknown word stays in the name, so the sort asks for a field named "库存 sideways", and
    // the result set throws EEngineError.
    EXPECT_THROW(rs->SetSort(QStringLiteral("库存 sideways")), EEngineError);
    // An empty sort text brings back the order of the query itself, by GUID.
    rs->SetSort(QString());
    EXPECT_EQ(order(), QStringLiteral("g1,g2,g3"));
}

} // namespace
