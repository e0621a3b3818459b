// A batch runs each shape of statement prepared once, with its literals bound, and keeps the meaning the
// statements have when each runs on its own.
#include "common/UException.h"
#include "data/BatchText.h"
#include "data/MD.h"
#include "stock/UntStor.h"
#include "support/TestFixture.h"

namespace {

// Compares a batch's effect with running the same statements one at a time.
class BatchShapeTest : public TDataFileTest {
protected:
    // The rows query shows after the statements ran one by one, each translated and prepared from its
    // own text, in a transaction that is then rolled back.
    QStringList OneByOne(const QStringList& statements, const QString& query) {
        TDatabase* db = gDbAccess->Connection;
        // The rollback at the end leaves the file unchanged, so AsBatch afterwards starts from the
        // same rows.
        db->BeginTrans();
        for (const QString& s : statements)
            db->Execute(s);
        const QStringList rows = Rows(query);
        db->RollbackTrans();
        return rows;
    }
    // The same statements as one batch, as the program runs them.
    QStringList AsBatch(const QStringList& statements, const QString& query) {
        // This goes through ExecSql and commits, unlike OneByOne.
        ExecSql(statements.join(QLatin1String(BatchSeparator)));
        return Rows(query);
    }
    // Adds goods G1 to Gn with codes C1 to Cn and stock i*10. For example, G3 starts with 30.
    void Goods(int n) {
        QStringList s;
        for (int i = 1; i <= n; ++i)
            s << QStringLiteral(
                     "insert into Customer(GUID,商品编号,商品名称,库存) values ('G%1','C%1','商品%1',%2)")
                     .arg(i)
                     .arg(i * 10);
        ExecSql(s.join(QLatin1String(BatchSeparator)));
    }
};

// The typeof columns make a value stored as text differ from the same value stored as a number.
const QString kGoodsRows = QStringLiteral(
    "select GUID,商品编号,商品名称,库存,typeof(库存),备注,typeof(备注) from Customer order by GUID");
// Rows from the three movement tables in one list. StorIn and StorOut have no Oldsl, so a constant
// 0 fills that column.
const QString kMovementRows =
    QStringLiteral("select GUID,SL,typeof(SL),0 from StorIn union all select GUID,SL,typeof(SL),0 from "
                   "StorOut union all select GUID,SL,typeof(SL),Oldsl from StorOk order by 1,2");

} // namespace

TEST_F(BatchShapeTest, ABatchOfOneShapeGivesTheRowsOfItsStatementsRunAlone) {
    Goods(30);
    QStringList batch;
    for (int i = 1; i <= 30; ++i)
        batch << QStringLiteral("update Customer set 库存=库存+%1 where [GUID]='G%2'").arg(i * 3 - 40).arg(i);
    const QStringList expected = OneByOne(batch, kGoodsRows);
    EXPECT_EQ(expected.size(), 30);
    EXPECT_EQ(AsBatch(batch, kGoodsRows), expected);
    EXPECT_EQ(Rows(QStringLiteral("select 库存 from Customer where GUID='G1'")), QStringList("-27"));
}

TEST_F(BatchShapeTest, ABatchOfManyShapesGivesTheRowsOfItsStatementsRunAlone) {
    Goods(12);
    std::vector<TStorRow> rows;
    std::vector<QString> quantities;
    for (int i = 1; i <= 12; ++i) {
        rows.push_back({QStringLiteral("G%1").arg(i), QStringLiteral("C%1").arg(i), QString(),
                        QString::number(i * 10), QString()});
        // Every fourth good books a negative quantity: -4, -8 and -12.
        quantities.push_back(QString::number(i % 4 == 0 ? -i : i));
    }
    QStringList batch;
    for (TStorKind kind : {TStorKind::In, TStorKind::Out, TStorKind::Ok})
        batch += SplitBatch(StorBookingBatch(kind, rows, quantities), QLatin1String(BatchSeparator));
    batch << QStringLiteral("delete from Customer where GUID='G3'")
          << QStringLiteral("update Customer set 备注='盘点' & ' ' & 商品编号 where TypeID=0 and 库存>5")
          << QStringLiteral("insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (7,0,'七')")
          << QStringLiteral("select count(*) from Customer");
    // Drops empty pieces so that every element is a statement Execute can run.
    batch.removeAll(QString());
    const QStringList goods = OneByOne(batch, kGoodsRows);
    // The expected rows are computed twice because OneByOne rolls back after each query.
    const QStringList moves = OneByOne(batch, kMovementRows);
    // 36 rows: twelve goods in each of the three movement tables.
    EXPECT_EQ(moves.size(), 36);
    EXPECT_EQ(AsBatch(batch, kGoodsRows), goods);
    EXPECT_EQ(Rows(kMovementRows), moves);
    EXPECT_EQ(Rows(QStringLiteral("select TypeName from CustomerType where SelfIndex=7")), QStringList("七"));
}

TEST_F(BatchShapeTest, QuotesAndTheSeparatorInsideLiteralsOfACachedShapeAreStoredAsTyped) {
    const QStringList names = {QStringLiteral("it's"), QStringLiteral("a@#@b"), QStringLiteral("\"quoted\""),
                               QStringLiteral("''"),   QStringLiteral("@#@"),   QStringLiteral("x?y")};
    QString batch;
    // Each name goes in once as a single-quoted literal through QuotedSql and once as a
    // double-quoted literal with doubled quotes. All six statements share one shape.
    for (int i = 0; i < names.size(); ++i)
        batch += QStringLiteral("insert into Customer(GUID,商品名称,备注) values ('Q%1','%2',\"%3\")@#@")
                     .arg(i)
                     .arg(QuotedSql(names[i]),
                          QString(names[i]).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
    ExecSql(batch);
    QStringList expected;
    for (int i = 0; i < names.size(); ++i)
        expected << QStringLiteral("Q%1|%2|%2").arg(i).arg(names[i]);
    EXPECT_EQ(Rows(QStringLiteral("select GUID,商品名称,备注 from Customer order by GUID")), expected);
}

TEST_F(BatchShapeTest, LiteralsOfDifferentKindsInOneShapeKeepTheirKinds) {
    SKIP_ON_SERVER("the server refuses text in a number column, which the data file keeps as text");
    Goods(4);
    // The statements share a shape, but their literals differ in kind: number or text, 2.5, 1e3,
    // and a number too large for 64 bits. Each must be stored as its statement alone stores it.
    const QStringList batch = {
        QStringLiteral("update Customer set 库存=5,备注='文字' where GUID='G1'"),
        QStringLiteral("update Customer set 库存='7',备注=3 where GUID='G2'"),
        QStringLiteral("update Customer set 库存=2.5,备注='0012' where GUID='G3'"),
        QStringLiteral("update Customer set 库存='abc',备注=1e3 where GUID='G4'"),
        QStringLiteral("insert into Customer(GUID,库存) values ('G5',99999999999999999999)"),
        QStringLiteral("insert into Customer(GUID,库存) values ('G6','12')"),
    };
    const QStringList expected = OneByOne(batch, kGoodsRows);
    EXPECT_EQ(AsBatch(batch, kGoodsRows), expected);
    // The text '7' is stored as an integer in the stock column, and the number 3 as text in the
    // remark column. 'abc' and 1e3 are both stored as text.
    EXPECT_EQ(Rows(QStringLiteral("select typeof(库存),typeof(备注) from Customer where GUID in ('G2','G4') "
                                  "order by GUID")),
              QStringList({QStringLiteral("integer|text"), QStringLiteral("text|text")}));
}

TEST_F(BatchShapeTest, AFailingStatementOfACachedShapeRollsBackTheWholeBatch) {
    Goods(3);
    // The server engine refuses through a plpgsql function and trigger, and the file engine
    // through RAISE. Both refuse only the update of G3.
    if (TestingOnServer()) {
        RunEngineSql(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                    "$$BEGIN RAISE EXCEPTION 'refused'; END$$"));
        RunEngineSql(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"Customer\" FOR EACH ROW WHEN "
                                    "(NEW.\"GUID\"='G3') EXECUTE FUNCTION refuse()"));
    } else {
        RunEngineSql(
            QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Customer WHEN NEW.GUID='G3' BEGIN "
                           "SELECT RAISE(ABORT,'refused'); END"));
    }
    const QStringList before = Rows(kGoodsRows);
    // The first two updates run under the cached shape before the third one fails.
    EXPECT_THROW(
        ExecSql(QStringLiteral("update Customer set 库存=1 where GUID='G1'@#@update Customer set "
                               "库存=2 where GUID='G2'@#@update Customer set 库存=3 where GUID='G3'")),
        EDBException);
    EXPECT_EQ(Rows(kGoodsRows), before);
    // The statement left behind by the failure does not hold the next batch up.
    ExecSql(QStringLiteral("update Customer set 库存=1 where GUID='G1'@#@update Customer set 库存=2 where "
                           "GUID='G2'"));
    EXPECT_EQ(Rows(QStringLiteral("select 库存 from Customer order by GUID")),
              QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("30")}));
}

// A statement, the shape ShapeOf should give it, and how many values it should take out.
struct ShapeCase {
    const char* statement;
    const char* shape; // nullptr: runs as written, unshaped
    int values;
};

// Two literals become two placeholders, and -(-3) keeps its signs with only 3 replaced. 1.5e3,
// "q""" and 'it''s' give three values, and 'a@#@b' stays one literal. Statements with a comment, a
// #…# date, top, a select, an existing placeholder, a create, or a 0x literal stay unshaped.
const ShapeCase kShapes[] = {
    {"insert into StorIn ([GUID],SL) values ('G1',5) ", "insert into StorIn ([GUID],SL) values (?,?) ", 2},
    {"update Customer set 库存=库存-(-3) where [GUID]='x'",
     "update Customer set 库存=库存-(-?) where [GUID]=?", 2},
    {"UPDATE T2 SET a1=1.5e3, b=\"q\"\"\" WHERE c='it''s'", "UPDATE T2 SET a1=?, b=? WHERE c=?", 3},
    {"delete from Customer where GUID='a@#@b'", "delete from Customer where GUID=?", 1},
    {"insert into Customer (备注) values ('x') -- note 'y'", nullptr, 0},
    {"insert into Customer (备注) values (#2024-01-01#)", nullptr, 0},
    {"insert into Customer (备注) select top 5 备注 from Customer", nullptr, 0},
    {"select * from Customer where GUID='x'", nullptr, 0},
    {"update Customer set 库存=? where GUID='x'", nullptr, 0},
    {"create table t1 (a varchar(100))", nullptr, 0},
    {"update Customer set 库存=0x10", nullptr, 0},
};

class ShapeOfTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeOfTest, LiteralsBecomePlaceholdersWhereTheMeaningStays) {
    const ShapeCase& c = GetParam();
    QString shape, key;
    QVariantList values;
    // ShapeOf reports whether it shaped the statement, and fills the shape text, the cache key and
    // the values taken out.
    const bool shaped = ShapeOf(QString::fromUtf8(c.statement), shape, key, values);
    EXPECT_EQ(shaped, c.shape != nullptr);
    // Unshaped statements are checked only by the return value.
    if (!c.shape) return;
    EXPECT_EQ(shape, QString::fromUtf8(c.shape));
    EXPECT_EQ(values.size(), c.values);
}

INSTANTIATE_TEST_SUITE_P(Table, ShapeOfTest, ::testing::ValuesIn(kShapes));

TEST(ShapeOf, StatementsThatDifferInLiteralsOnlyShareAShapeOfTheSameKinds) {
    QString a, b, c, ka, kb, kc;
    QVariantList va, vb, vc;
    ASSERT_TRUE(ShapeOf(QStringLiteral("update Customer set 库存=库存+5 where [GUID]='G1'"), a, ka, va));
    ASSERT_TRUE(ShapeOf(QStringLiteral("update Customer set 库存=库存+12 where [GUID]='G2'"), b, kb, vb));
    ASSERT_TRUE(ShapeOf(QStringLiteral("update Customer set 库存=库存+'5' where [GUID]='G1'"), c, kc, vc));
    EXPECT_EQ(a, b);
    EXPECT_EQ(ka, kb);
    // 5 and '5' give the same shape text, but different keys and differently typed values. The key
    // thus separates literal kinds, so a cached statement is never reused for another kind.
    EXPECT_EQ(a, c);
    EXPECT_NE(ka, kc);
    EXPECT_EQ(va, QVariantList({qlonglong(5), QStringLiteral("G1")}));
    EXPECT_EQ(vc, QVariantList({QStringLiteral("5"), QStringLiteral("G1")}));
}

TEST_F(BatchShapeTest, BoundValuesAreOperandsOfJetOperators) {
    Goods(1);
    // A bound value can stand as an operand of the & operator: 盘点, a space and C1 give "盘点 C1".
    ExecSql(QStringLiteral("update Customer set 备注=? & ' ' & 商品编号 where GUID=?"),
            {QStringLiteral("盘点"), QStringLiteral("G1")});
    EXPECT_EQ(Rows(QStringLiteral("select 备注 from Customer")), QStringList("盘点 C1"));
    // Bound through +, "a" and "b" give "ab", and "5" + 1 gives 6.
    gDbAccess->OpenQuery(QStringLiteral("select ? + ?, ? + 1 from SysSet"),
                         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("5")});
    EXPECT_EQ(gDbAccess->QueryData->Text(0, 0), QStringLiteral("ab"));
    EXPECT_EQ(gDbAccess->QueryData->Text(0, 1), QStringLiteral("6"));
}
