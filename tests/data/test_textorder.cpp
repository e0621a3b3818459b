// The order of text: Chinese by pinyin, Latin letters without regard to case, in the engine's "order by" and
// in a result set's sort alike.
#include "data/JetSql.h"
#include "data/MD.h"
#include "data/TextOrder.h"
#include "support/TestFixture.h"

#include <QRandomGenerator>

// gtest uses this overload to print QString values in failure messages as quoted UTF-8 text.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

class TextOrderTest : public TDataFileTest {
protected:
    // Inserts each name as one Customer row with GUID G<i>, code C<i> and stock 10-i. The first
    // name gets stock 10 and the seventh gets 4. The comma operator makes ++i part of the same
    // loop statement as ExecSql.
    void AddNames(const QStringList& names) {
        int i = 0;
        for (const QString& name : names)
            ExecSql(QStringLiteral("insert into Customer(GUID,商品编号,商品名称,库存) values (?,?,?,?)"),
                    {QStringLiteral("G%1").arg(i), QStringLiteral("C%1").arg(i), name, 10 - i}),
                ++i;
    }
};

// The insertion order mixes scripts and letter case, so that an order by plain code points or with
// case sensitivity would differ from kOrdered.
const QStringList kShuffled = {QStringLiteral("Zebra"), QStringLiteral("可乐"), QStringLiteral("apple"),
                               QStringLiteral("橙汁"),  QStringLiteral("阿胶"), QStringLiteral("Banana"),
                               QStringLiteral("白糖")};
// Latin first, apple (a) Banana (b) Zebra (z), letter case ignored; then Chinese by pinyin, 阿胶 (a) 白糖
// (bai) 橙汁 (cheng) 可乐 (ke), as Chinese spreadsheets order them.
const QStringList kOrdered = {QStringLiteral("apple"), QStringLiteral("Banana"), QStringLiteral("Zebra"),
                              QStringLiteral("阿胶"),  QStringLiteral("白糖"),   QStringLiteral("橙汁"),
                              QStringLiteral("可乐")};

TEST_F(TextOrderTest, OrderByPutsChineseInPinyinOrderAndIgnoresLetterCase) {
    AddNames(kShuffled);
    EXPECT_EQ(Rows(QStringLiteral("select 商品名称 from Customer order by 商品名称")), kOrdered);
    // Descending reverses the whole list, which puts the Chinese names before the Latin ones.
    QStringList reversed(kOrdered.rbegin(), kOrdered.rend());
    EXPECT_EQ(Rows(QStringLiteral("select 商品名称 from Customer order by 商品名称 DESC")), reversed);
    // by position and by alias, with a second key, and numbers in their own order
    EXPECT_EQ(Rows(QStringLiteral("select 商品名称 as n from Customer order by 1")), kOrdered);
    // Descending by the alias n puts 可乐 and then 橙汁 first. These are the last two names of
    // kOrdered, and top 2 keeps only them.
    EXPECT_EQ(Rows(QStringLiteral("select top 2 商品名称 as n from Customer order by n desc, 库存 desc")),
              (QStringList{"可乐", "橙汁"}));
    // Stocks run from 10 down to 4. A numeric column must order 8,9,10; ordered as text, "10"
    // would sort first.
    EXPECT_EQ(Rows(QStringLiteral("select 库存 from Customer where 库存>=8 order by 库存")),
              (QStringList{"8", "9", "10"}));
}

TEST_F(TextOrderTest, AResultSetSortsTextTheSameWay) {
    AddNames(kShuffled);
    gDbAccess->OpenQuery(QStringLiteral("select 商品名称, 库存 from Customer"));
    TResultSet* rs = gDbAccess->QueryData;
    // SetSort reorders the rows of the open result set. The text order must match what the
    // engine's order by gives.
    for (const char* sort : {"商品名称", "商品名称 DESC"}) {
        rs->SetSort(QString::fromUtf8(sort));
        QStringList names;
        for (int r = 0; r < rs->RecordCount(); ++r)
            names << rs->Text(r, 0);
        // A sort text ending in DESC expects kOrdered reversed; any other expects kOrdered itself.
        EXPECT_EQ(names, QByteArray(sort).endsWith("DESC") ? QStringList(kOrdered.rbegin(), kOrdered.rend())
                                                           : kOrdered)
            << sort;
    }
}

// CompareText returns -1, 0 or 1. Case is ignored first, and only a tie is broken by case, with
// upper before lower, as in APPLE before apple. Digits compare one character at a time, so "A10"
// comes before "a9" because '1' is less than '9'. A hyphen sorts before a letter, so "a-b" comes
// before "ab".
TEST(TextOrder, ComparesLikeAPersonAndTotally) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"橙汁", "可乐", -1},   {"apple", "Zebra", -1}, {"橙汁", "Zebra", 1}, {"apple", "APPLE", 1},
        {"APPLE", "apple", -1}, {"a", "a", 0},          {"", "a", -1},        {"SP01", "sp02", -1},
        {"a-b", "ab", -1},      {"A10", "a9", -1},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        if (a != b) {
            EXPECT_EQ(CompareText(a, b), c.expected) << c.a << " " << c.b;
            // Swapping the arguments must negate the result. This check, together with the case
            // table, tests that the order is total and consistent.
            EXPECT_EQ(CompareText(b, a), -c.expected) << c.a << " " << c.b;
        }
        // CompareTextUtf8 takes raw UTF-8 bytes with their lengths and must agree with
        // CompareText, including for equal and empty texts.
        const QByteArray x = a.toUtf8(), y = b.toUtf8();
        EXPECT_EQ(CompareTextUtf8(x.constData(), int(x.size()), y.constData(), int(y.size())),
                  CompareText(a, b))
            << c.a << " " << c.b;
    }
}

// Plain ASCII texts take a quick way; it must give what the full comparison gives.
TEST(TextOrder, TheQuickWayForAsciiAgreesWithTheFullComparison) {
    // The texts are every printable ASCII character alone, plus 400 random printable strings of
    // length 0 to 5.
    QStringList texts;
    for (char16_t c = 0x20; c <= 0x7E; ++c)
        texts << QString(QChar(c));
    // Fixed seed 27 makes the same strings on every run. bounded(0x5F) gives 0 to 0x5E, so each
    // character falls in 0x20 to 0x7E.
    QRandomGenerator random(27);
    for (int i = 0; i < 400; ++i) {
        QString s;
        const int n = int(random.bounded(6));
        for (int k = 0; k < n; ++k)
            s += QChar(char16_t(0x20 + random.bounded(0x7F - 0x20)));
        texts << s;
    }
    int checked = 0;
    for (const QString& a : texts)
        for (const QString& b : texts) {
            // ASSERT stops at the first disagreement instead of reporting every later pair.
            ASSERT_EQ(CompareText(a, b), CompareTextFully(a, b))
                << a.toStdString() << " | " << b.toStdString();
            const QByteArray x = a.toUtf8(), y = b.toUtf8();
            ASSERT_EQ(CompareTextUtf8(x.constData(), int(x.size()), y.constData(), int(y.size())),
                      CompareTextFully(a, b))
                << a.toStdString() << " | " << b.toStdString();
            ++checked;
        }
    // 95 single characters plus 400 random strings make 495 texts. That gives 495*495 = 245025
    // ordered pairs, above the 200000 floor.
    EXPECT_GT(checked, 200000);
}

// TranslateJetSql puts COLLATE text_order after each order by term, before any direction,
// including positional terms and terms in subqueries. It turns [b c] into "b c", moves top n to a
// trailing LIMIT n, and leaves order by inside string literals alone.
TEST(TextOrder, EveryOrderByTermGetsTheCollation) {
    const struct {
        const char* jet;
        const char* sqlite;
    } cases[] = {
        {"select a from t order by a", "select a from t order by a COLLATE text_order"},
        {"select a from t order by a desc, [b c] ASC, 2",
         "select a from t order by a COLLATE text_order desc, \"b c\" COLLATE text_order ASC, 2 COLLATE "
         "text_order"},
        {"select * from (select a from t order by lower(a)) x where 1=1",
         "select * from (select a from t order by lower(a) COLLATE text_order) x where 1=1"},
        {"select top 3 a from t order by a", "select     a from t order by a COLLATE text_order LIMIT 3 "},
        {"select 'order by' from t", "select 'order by' from t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateJetSql(QString::fromUtf8(c.jet)), QString::fromUtf8(c.sqlite)) << c.jet;
}

} // namespace
