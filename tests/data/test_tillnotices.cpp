// Another till's work as this till hears of it: the change stamp that figures over the whole database are
// read again by (reads keep it, another till's commit moves it), and the notice the main window refreshes
// on, for every way a till writes.
#include "data/MD.h"
#include "support/TestFixture.h"

#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace {

// Another till's commit reaches this one within the main window's two ticks.
constexpr int kNoticeMs = 2000;

class TillNoticesTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        ExecSql(QStringLiteral("insert into Customer ([GUID],TypeID,商品编号,商品名称,库存) values "
                               "('G1',0,'A01','可乐',15)@#@"
                               "insert into NoteBook (TypeID,ReMark) values (1,'旧')"));
        other.Open(Location(), DatabasePassword());
        Mine().ChangedElsewhere(); // only what the other till does from here on
    }
    void TearDown() override {
        other.Close();
        TDataFileTest::TearDown();
    }
    TDatabase& Mine() { return *gDbAccess->Connection; }
    static bool Within(int ms, const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms) return false;
            QThread::msleep(10);
        }
        return true;
    }
    TDatabase other;
};

TEST_F(TillNoticesTest, ReadsKeepTheStampAndAnotherTillsCommitMovesIt) {
    std::vector<TBoundStatement> goods;
    for (int i = 2; i <= 300; ++i)
        goods.push_back({QStringLiteral("insert into Customer ([GUID],商品编号) values (?,?)"),
                         {QStringLiteral("G%1").arg(i), QStringLiteral("C%1").arg(i)}});
    ExecSql(goods);
    const uint64_t first = Mine().ChangeStamp();
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from Customer")), 300);
    {
        TResultSet rs(&Mine());
        rs.Open(QStringLiteral("select * from Customer"));
        EXPECT_EQ(rs.RecordCount(), 300);
    }
    // Rows read as shown: their first rows, count and total, and a window further on.
    TResultSet& shown = *gDbAccess->GridData;
    shown.TotalFields = {QStringLiteral("库存")};
    shown.Open(QStringLiteral("select 商品编号, 库存 from Customer"));
    shown.TotalFields.clear();
    EXPECT_EQ(shown.RecordCount(), 300);
    EXPECT_EQ(shown.Sum(1).ToString(), QStringLiteral("15"));
    EXPECT_FALSE(shown.Text(280, 0).isEmpty());
    EXPECT_EQ(Mine().ChangeStamp(), first);
    EXPECT_FALSE(Mine().ChangedElsewhere());

    other.BeginTrans();
    other.Execute(QStringLiteral("update Customer set 库存=库存+1 where [GUID]='G1'"));
    other.CommitTrans();
    EXPECT_TRUE(Within(kNoticeMs, [&] { return Mine().ChangeStamp() != first; }));
    // The stamp has taken the notice in; the main window's check still hears of it, once.
    EXPECT_TRUE(Mine().ChangedElsewhere());
    EXPECT_FALSE(Mine().ChangedElsewhere());

    // This till's own write moves its stamp, and is no notice from elsewhere.
    const uint64_t seen = Mine().ChangeStamp();
    ExecSql(QStringLiteral("update Customer set 库存=库存+1 where [GUID]='G1'"));
    EXPECT_NE(Mine().ChangeStamp(), seen);
    QThread::msleep(100);
    EXPECT_FALSE(Mine().ChangedElsewhere());
}

struct TWriteCase {
    const char* name;
    std::function<void(TDatabase& db)> write;
};

class TillWritesTest : public TillNoticesTest, public ::testing::WithParamInterface<TWriteCase> {};

TEST_P(TillWritesTest, EveryWayAnotherTillWritesIsHeard) {
    const uint64_t first = Mine().ChangeStamp();
    GetParam().write(other);
    EXPECT_TRUE(Within(kNoticeMs, [&] { return Mine().ChangedElsewhere(); }));
    EXPECT_NE(Mine().ChangeStamp(), first);
    EXPECT_FALSE(Mine().ChangedElsewhere());
}

const TWriteCase kWrites[] = {
    {"transaction",
     [](TDatabase& db) {
         db.BeginTrans();
         db.Execute(QStringLiteral("update Customer set 库存=库存-2 where [GUID]=?"), {QStringLiteral("G1")});
         db.CommitTrans();
     }},
    // A single statement outside a transaction (a tool's, or a till's older code) commits as it runs.
    {"single_statement",
     [](TDatabase& db) {
         db.Execute(QStringLiteral("update Customer set 商品名称=? where [GUID]='G1'"),
                    {QStringLiteral("雪碧")});
     }},
    // The notepad saves through an edited row.
    {"edited_row",
     [](TDatabase& db) {
         TResultSet rs(&db);
         rs.Open(QStringLiteral("select * from NoteBook where TypeID=1"));
         rs.First();
         rs.Edit();
         rs.SetFieldValue(QStringLiteral("ReMark"), QStringLiteral("新"));
         rs.Post();
     }},
};

INSTANTIATE_TEST_SUITE_P(Tills, TillWritesTest, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
