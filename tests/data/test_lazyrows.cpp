// Results read as shown: a grid reads the rows it shows, the count, totals and sort come from the engine,
// and writes, checkpoints and closing go on while such a result is open.
#include "common/UException.h"
#include "controls/CardDBGrid.h"
#include "data/DataSource.h"
#include "data/MD.h"
#include "data/ReverseOrder.h"
#include "data/TextOrder.h"
#include "support/ForwardingBackend.h"
#include "support/TestFixture.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScrollBar>
#include <exception>
#include <memory>

namespace {

// Counts the rows the back end hands over, whatever statement they come from.
class TCountingStatement : public TForwardingStatement {
public:
    TCountingStatement(std::unique_ptr<IDbStatement> inner, int64_t& rows)
        : TForwardingStatement(std::move(inner)), m_rows(rows) {}
    void ReadRow(std::vector<TCell>& cells, std::string& arena) const override {
        ++m_rows;
        m_inner->ReadRow(cells, arena);
    }

private:
    int64_t& m_rows;
};

class TCountingBackend : public TForwardingBackend {
public:
    using TForwardingBackend::TForwardingBackend;
    int64_t rows = 0;
    QStringList prepared; // every statement, as the back end got it
    std::unique_ptr<IDbStatement> Prepare(const QString& sql) override {
        prepared << sql;
        return std::make_unique<TCountingStatement>(m_inner->Prepare(sql), rows);
    }
};

class LazyRowsTest : public TDataFileTest {
protected:
    // n goods "c0001".., their names and stocks from the tables given, cycled.
    void AddGoods(int n, const QStringList& names, const QStringList& stocks) {
        QStringList batch;
        for (int i = 0; i < n; ++i) {
            const QString stock = stocks.isEmpty() ? QStringLiteral("0") : stocks[i % stocks.size()];
            batch << QStringLiteral("insert into Customer (GUID,商品编号,商品名称,库存,备注) values "
                                    "('g%1','c%2','%3',%4,'%5')")
                         .arg(i)
                         .arg(i, 4, 10, QLatin1Char('0'))
                         .arg(QuotedSql(names[i % names.size()]), stock,
                              stocks.isEmpty() ? QString() : stock);
        }
        ExecSql(batch.join(QLatin1String(BatchSeparator)));
    }
    // The same file through a connection that counts the rows it hands over.
    std::unique_ptr<TDatabase> CountingConnection() {
        gDbAccess->Connection->Close();
        auto backend = std::make_unique<TCountingBackend>(Location());
        counter = backend.get();
        auto db = std::make_unique<TDatabase>(std::move(backend));
        db->Open(Location(), DatabasePassword());
        return db;
    }
    static QStringList Column(const TResultSet& rs, int column) {
        QStringList out;
        for (int r = 0; r < rs.RecordCount(); ++r)
            out << rs.Text(r, column);
        return out;
    }
    // The exact sum of decimal texts, as a person adds them.
    static QString ExactSum(const QStringList& values) {
        int64_t units = 0;
        for (const QString& v : values) {
            if (v == QLatin1String("NULL")) continue;
            const bool negative = v.startsWith(QLatin1Char('-'));
            const QString digits = negative ? v.mid(1) : v;
            const QString whole = digits.section(QLatin1Char('.'), 0, 0);
            const QString frac = digits.section(QLatin1Char('.'), 1).leftJustified(4, QLatin1Char('0'));
            const int64_t u = whole.toLongLong() * 10000 + frac.toLongLong();
            units += negative ? -u : u;
        }
        return TCurrency::FromUnits(units).ToString();
    }

    TCountingBackend* counter = nullptr;
};

TEST_F(LazyRowsTest, AGridReadsTheRowsItShowsAndMoreWhenScrolled) {
    AddGoods(1000, {QStringLiteral("螺丝")}, {});
    std::unique_ptr<TDatabase> db = CountingConnection();
    TResultSet rs(db.get());
    rs.ReadAsShown = true;
    TDataSource source;
    source.SetDataSet(&rs);
    TCardDBGrid grid;
    grid.resize(640, 400);
    grid.SetDataSource(&source);
    rs.Open(QStringLiteral("select 商品编号, 商品名称 from Customer order by 商品编号"));
    grid.FitColumnWidths();
    grid.show();
    QApplication::processEvents();
    grid.viewport()->grab();
    EXPECT_EQ(rs.RecordCount(), 1000);
    EXPECT_EQ(grid.model()->rowCount(), 1000);
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), QStringLiteral("c0000"));
    // The first rows (the fitted 50 and the shown ones among them) and the count's one row.
    const int64_t shown = counter->rows;
    EXPECT_GE(shown, 51);
    EXPECT_LE(shown, 1 + 257);
    EXPECT_EQ(rs.RowsRead(), shown - 1);

    grid.scrollTo(grid.model()->index(700, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    grid.viewport()->grab();
    EXPECT_EQ(grid.model()->index(700, 0).data().toString(), QStringLiteral("c0700"));
    EXPECT_GT(counter->rows, shown);
    EXPECT_LE(counter->rows, shown + 3 * 100);

    // Back at the top, nothing visible was forgotten and the walk from the start reads whole.
    EXPECT_EQ(grid.model()->index(1, 0).data().toString(), QStringLiteral("c0001"));
    int walked = 0;
    rs.Scan([&](int r) {
        EXPECT_EQ(rs.Text(r, 0), QStringLiteral("c%1").arg(r, 4, 10, QLatin1Char('0')));
        ++walked;
        return true;
    });
    EXPECT_EQ(walked, 1000);
    grid.SetDataSource(nullptr);
}

TEST_F(LazyRowsTest, CountAndTotalsAreTheEnginesAndExact) {
    // Decimals that binary floating point does not hold, negatives and empty cells.
    const QStringList stocks = {QStringLiteral("0.1"),     QStringLiteral("0.2"),
                                QStringLiteral("NULL"),    QStringLiteral("-0.3"),
                                QStringLiteral("0.7"),     QStringLiteral("1234567.89"),
                                QStringLiteral("-1.0001"), QStringLiteral("3")};
    const int n = 997;
    AddGoods(n, {QStringLiteral("a")}, stocks);
    QStringList all;
    for (int i = 0; i < n; ++i)
        all << stocks[i % stocks.size()];
    const QString expected = ExactSum(all);

    TResultSet& rs = *gDbAccess->GridData;
    rs.TotalFields = {QStringLiteral("库存")};
    rs.Open(QStringLiteral("select 商品编号, 库存, 备注 from Customer"));
    rs.TotalFields.clear();
    EXPECT_EQ(rs.RecordCount(), n);
    // Computed with the count (库存, a number) and asked afterwards (备注, the same values as text).
    EXPECT_EQ(rs.Sum(1).ToString(), expected);
    EXPECT_EQ(rs.Sum(2).ToString(), expected);
    // Nothing but the first window was read for them.
    EXPECT_LE(rs.RowsRead(), 257);
    // The same as the rows held in memory add up to.
    TResultSet held(gDbAccess->Connection);
    held.Open(rs.CommandText);
    EXPECT_EQ(held.Sum(1).ToString(), expected);
    EXPECT_EQ(held.Sum(2).ToString(), expected);

    rs.Open(QStringLiteral("select 商品编号, 库存 from Customer where 1=0"));
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(rs.Sum(1).ToString(), QStringLiteral("0"));
    EXPECT_TRUE(rs.Eof());
}

struct TSortCase {
    const char* sort;
    int column; // the column whose texts the order shows
};

class LazySortTest : public LazyRowsTest, public ::testing::WithParamInterface<TSortCase> {};

TEST_P(LazySortTest, TheEngineSortsAsTheRowsHeldInMemoryDo) {
    const QStringList names = {QStringLiteral("张三"),   QStringLiteral("阿布"), QStringLiteral("apple"),
                               QStringLiteral("Banana"), QStringLiteral("赵四"), QStringLiteral("10"),
                               QStringLiteral("9"),      QStringLiteral("")};
    AddGoods(90, names,
             {QStringLiteral("2.5"), QStringLiteral("-1"), QStringLiteral("NULL"), QStringLiteral("10"),
              QStringLiteral("0.25")});
    // Movements of each goods with its stock as quantity, on a few days, some without a date.
    // A movement of each goods with its stock as quantity, on a few days (45352 is 2024-03-01), some without
    // a date.
    ExecSql(
        QStringLiteral("insert into StorIn (GUID,SL,CreateDate) select GUID,库存,45352.25 from Customer"));
    ExecSql(
        QStringLiteral("update StorIn set CreateDate=CreateDate+(ID-7*int(ID/7)) where ID-6*int(ID/6)<>2"));
    ExecSql(QStringLiteral("update StorIn set CreateDate=null where ID-6*int(ID/6)=2"));
    const QString sql =
        QStringLiteral("select b.商品编号, b.商品名称, a.SL, a.CreateDate, b.商品名称 & a.SL as 合 "
                       "from StorIn a, Customer b where a.GUID=b.GUID");
    TResultSet& lazy = *gDbAccess->GridData;
    lazy.Open(sql);
    lazy.SetSort(QString::fromUtf8(GetParam().sort));
    TResultSet held(gDbAccess->Connection);
    held.Open(sql);
    held.SetSort(QString::fromUtf8(GetParam().sort));
    ASSERT_EQ(lazy.RecordCount(), 90);
    EXPECT_EQ(Column(lazy, GetParam().column), Column(held, GetParam().column));
    // Every row once: the windows of one order neither repeat nor lose rows.
    QStringList codes = Column(lazy, 0);
    codes.removeDuplicates();
    EXPECT_EQ(codes.size(), 90);
}

INSTANTIATE_TEST_SUITE_P(Columns, LazySortTest,
                         ::testing::Values(TSortCase{"商品名称", 1}, TSortCase{"商品名称 DESC", 1},
                                           TSortCase{"SL", 2}, TSortCase{"SL DESC", 2},
                                           TSortCase{"CreateDate", 3}, TSortCase{"合 DESC", 4},
                                           TSortCase{"SL DESC, 商品名称", 1}));

TEST_F(LazyRowsTest, WritesCommitsAndCheckpointsGoOnWhileAResultIsOpen) {
    AddGoods(600, {QStringLiteral("a")}, {QStringLiteral("1")});
    TResultSet& rs = *gDbAccess->GridData;
    rs.Open(QStringLiteral("select 商品编号, 库存 from Customer order by 商品编号"));
    ASSERT_EQ(rs.Text(0, 1), QStringLiteral("1"));
    ASSERT_EQ(rs.Text(300, 0), QStringLiteral("c0300"));
    rs.Last();
    ASSERT_EQ(rs.FieldByName(QStringLiteral("商品编号")).AsString(), QStringLiteral("c0599"));

    ExecSql(QStringLiteral("update Customer set 库存=5 where 商品编号='c0599'"));
    gDbAccess->Connection->BeginTrans();
    gDbAccess->Connection->Execute(QStringLiteral("update Customer set 库存=7 where 商品编号='c0400'"));
    gDbAccess->Connection->CommitTrans();
    EXPECT_NO_THROW(gDbAccess->Connection->Checkpoint());
    // The write is kept: another connection sees it, and so do the windows read after it.
    EXPECT_EQ(QueryInt(QStringLiteral("select 库存 from Customer where 商品编号='c0400'")), 7);
    EXPECT_EQ(rs.Text(400, 1), QStringLiteral("7"));
    rs.Requery();
    EXPECT_EQ(rs.Sum(1).ToString(), QStringLiteral("610"));
    TResultSet beside(gDbAccess->Connection);
    beside.Open(QStringLiteral("select count(*) from Customer where 库存>1"));
    EXPECT_EQ(beside.Text(0, 0), QStringLiteral("2"));
}

TEST_F(LazyRowsTest, ClosingTheConnectionClosesOpenResults) {
    AddGoods(200, {QStringLiteral("a")}, {});
    TCardDBGrid grid;
    gDbAccess->OpenGrid(QStringLiteral("select 商品编号 from Customer"), &grid);
    TResultSet& rs = *gDbAccess->GridData;
    ASSERT_EQ(rs.RecordCount(), 200);
    rs.MoveTo(150);
    ASSERT_EQ(rs.Fields(0).AsString(), QStringLiteral("c0150"));
    gDbAccess->Connection->Close();
    EXPECT_FALSE(rs.Active());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_THROW(rs.Fields(0).AsString(), EEngineError);
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    rs.Requery();
    EXPECT_EQ(grid.model()->rowCount(), 200);
    EXPECT_EQ(grid.model()->index(199, 0).data().toString(), QStringLiteral("c0199"));
}

TEST_F(LazyRowsTest, TheChangeStampMovesOnlyWithWrites) {
    AddGoods(3, {QStringLiteral("a")}, {});
    TDatabase& db = *gDbAccess->Connection;
    const uint64_t first = db.ChangeStamp();
    TResultSet& rs = *gDbAccess->GridData;
    rs.Open(QStringLiteral("select 商品编号 from Customer"));
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from Customer")), 3);
    EXPECT_EQ(db.ChangeStamp(), first);
    ExecSql(QStringLiteral("update Customer set 库存=1"));
    const uint64_t written = db.ChangeStamp();
    EXPECT_NE(written, first);
    EXPECT_EQ(db.ChangeStamp(), written);
    // A reader beside it keeps its stamp while nothing changes; a new connection gives a new one.
    {
        TDatabase other;
        other.OpenForReading(Location(), DatabasePassword());
        EXPECT_EQ(other.ChangeStamp(), other.ChangeStamp());
    }
    gDbAccess->Connection->Close();
    gDbAccess->Connect();
    EXPECT_NE(db.ChangeStamp(), written);
}

TEST_F(LazyRowsTest, AShortResultIsReadInOnePassAndHeld) {
    AddGoods(300, {QStringLiteral("a")}, {});
    std::unique_ptr<TDatabase> db = CountingConnection();
    TResultSet rs(db.get());
    rs.ReadAsShown = true;
    rs.Open(QStringLiteral("select 商品编号 from Customer where 商品编号 like 'c01%'"));
    EXPECT_EQ(rs.RecordCount(), 100);
    // The rows themselves and no count.
    EXPECT_EQ(counter->rows, 100);
    EXPECT_EQ(rs.Text(99, 0), QStringLiteral("c0199"));
    rs.SetSort(QStringLiteral("商品编号 DESC"));
    EXPECT_EQ(rs.Text(0, 0), QStringLiteral("c0199"));
    EXPECT_EQ(counter->rows, 100);
}

TEST_F(LazyRowsTest, RowsDeletedSinceTheCountShowEmptyInThePaintedGrid) {
    AddGoods(600, {QStringLiteral("a")}, {});
    TCardDBGrid grid;
    grid.resize(640, 400);
    gDbAccess->OpenGrid(QStringLiteral("select 商品编号 from Customer order by 商品编号"), &grid);
    grid.SetRowMark([&](int row) { return gDbAccess->GridData->Text(row, 0).isEmpty(); });
    ExecSql(QStringLiteral("delete from Customer where 商品编号>='c0300'"));
    grid.show();
    grid.scrollTo(grid.model()->index(550, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    grid.viewport()->grab();
    EXPECT_EQ(grid.model()->rowCount(), 600);
    EXPECT_EQ(grid.model()->index(550, 0).data().toString(), QString());
    EXPECT_FALSE(grid.RowMarked(550));
    EXPECT_THROW(gDbAccess->GridData->Text(550, 0), EEngineError);
    // A run again shows what is there now.
    gDbAccess->RefreshGrid();
    EXPECT_EQ(grid.model()->rowCount(), 300);
    grid.SetRowMark({});
}

TEST_F(LazyRowsTest, RowsReadAsShownAreNotUpdatable) {
    AddGoods(3, {QStringLiteral("a")}, {});
    TResultSet& rs = *gDbAccess->GridData;
    rs.Open(QStringLiteral("select 商品编号 from Customer"));
    EXPECT_THROW(rs.Append(), EEngineError);
    EXPECT_THROW(rs.Edit(), EEngineError);
}

// Movements of `goods` goods, `perDay` on each day so that many share a time, booked out of the order of
// their times; returns the statement over them in the order of time and key.
struct TEndCase {
    int movements;
    const char* sort; // a title click's order, or "" for the statement's own
};

class LazyEndTest : public LazyRowsTest, public ::testing::WithParamInterface<TEndCase> {
protected:
    QString AddMovements(int movements) {
        AddGoods(7, {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("apple")},
                 {QStringLiteral("1"), QStringLiteral("2.5"), QStringLiteral("NULL")});
        QStringList batch;
        for (int i = 0; i < movements; ++i)
            // 45352 is 2024-03-01; days go backwards in steps, eight movements a day share a time
            batch << QStringLiteral("insert into StorIn (GUID,SL,CreateDate) values ('g%1',%2,%3)")
                         .arg(i % 7)
                         .arg(i % 3 == 0 ? QStringLiteral("NULL") : QString::number(i % 5))
                         .arg(45352 + (movements - i) / 8);
        if (!batch.isEmpty()) ExecSql(batch.join(QLatin1String(BatchSeparator)));
        return QStringLiteral("select b.商品编号, b.商品名称, a.SL, a.CreateDate from StorIn a, Customer b "
                              "where a.GUID=b.GUID order by a.CreateDate, a.ID");
    }
    static QString Row(const TResultSet& rs, int row) {
        QStringList cells;
        for (int c = 0; c < rs.FieldCount(); ++c)
            cells << (rs.IsNull(row, c) ? QStringLiteral("NULL") : rs.Text(row, c));
        return cells.join(QLatin1Char('|'));
    }
    // The largest OFFSET of the statements prepared from `from` on.
    int DeepestOffset(qsizetype from) const {
        int deepest = 0;
        static const QRegularExpression offset(QStringLiteral("OFFSET (\\d+)"));
        for (qsizetype i = from; i < counter->prepared.size(); ++i) {
            const QRegularExpressionMatch m = offset.match(counter->prepared[i]);
            if (m.hasMatch()) deepest = std::max(deepest, m.captured(1).toInt());
        }
        return deepest;
    }
};

TEST_P(LazyEndTest, TheLastRowsAreReadFromTheEndAndAreTheRowsTheWalkEndsOn) {
    const QString sql = AddMovements(GetParam().movements);
    const QString sort = QString::fromUtf8(GetParam().sort);
    std::unique_ptr<TDatabase> db = CountingConnection();
    TResultSet lazy(db.get());
    lazy.ReadAsShown = true;
    lazy.OrderIsTotal = true;
    lazy.Open(sql);
    if (!sort.isEmpty()) lazy.SetSort(sort);
    ASSERT_EQ(lazy.RecordCount(), GetParam().movements);
    // The walk over every row in one statement, as before: what the rows are, in their order.
    QStringList walked;
    lazy.Scan([&](int r) {
        walked << Row(lazy, r);
        return true;
    });
    ASSERT_EQ(walked.size(), GetParam().movements);
    if (sort.isEmpty()) {
        // the statement's own order is that of the rows held in memory
        TResultSet held(db.get());
        held.Open(sql);
        for (int r = 0; r < held.RecordCount(); ++r)
            EXPECT_EQ(walked[r], Row(held, r)) << r;
    }

    // To the last row and back up through the windows near the end, as a grid scrolled from there does.
    const qsizetype before = counter->prepared.size();
    lazy.Last();
    EXPECT_EQ(lazy.RecNo(), GetParam().movements);
    const int n = lazy.RecordCount();
    for (int r = n - 1; r >= std::max(0, n - 130); --r)
        EXPECT_EQ(Row(lazy, r), walked[r]) << r;
    if (n > 256) {
        // read from the end: no statement skipped the rows before them
        EXPECT_LE(DeepestOffset(before), n - (n - 130) / 64 * 64);
        EXPECT_LT(DeepestOffset(before), n / 2);
        EXPECT_EQ(lazy.FieldByName(QStringLiteral("商品编号")).AsString(), walked.back().section('|', 0, 0));
    }
    // And every row from the start agrees with the walk.
    for (int r = 0; r < n; ++r)
        EXPECT_EQ(Row(lazy, r), walked[r]) << r;
}

INSTANTIATE_TEST_SUITE_P(Counts, LazyEndTest,
                         ::testing::Values(TEndCase{0, ""}, TEndCase{256, ""}, TEndCase{257, ""},
                                           TEndCase{600, ""}, TEndCase{257, "SL"}, TEndCase{600, "SL"},
                                           TEndCase{600, "商品名称 DESC"},
                                           TEndCase{600, "CreateDate DESC, SL"}));

TEST_F(LazyRowsTest, CountAndTotalsOfAnOrderedStatementAreExact) {
    // The count and the totals drop the statement's order; they are those of every row.
    AddGoods(300, {QStringLiteral("a")},
             {QStringLiteral("0.1"), QStringLiteral("0.2"), QStringLiteral("-0.05")});
    TResultSet& rs = *gDbAccess->GridData;
    rs.TotalFields = {QStringLiteral("库存")};
    rs.OrderIsTotal = true;
    rs.Open(QStringLiteral("select 商品编号, 库存 from Customer order by 库存 desc, 商品编号"));
    rs.TotalFields.clear();
    rs.OrderIsTotal = false;
    EXPECT_EQ(rs.RecordCount(), 300);
    EXPECT_EQ(rs.Sum(1).ToString(), QStringLiteral("25"));
    rs.Last();
    EXPECT_EQ(rs.FieldByName(QStringLiteral("商品编号")).AsString(), QStringLiteral("c0299"));
    EXPECT_EQ(rs.Text(0, 0), QStringLiteral("c0001"));
}

struct TReverseCase {
    const char* sql;
    const char* reversed; // "" when it cannot be turned round
};

class ReverseOrderTest : public ::testing::TestWithParam<TReverseCase> {};

TEST_P(ReverseOrderTest, TheOrderIsTurnedRoundTermByTerm) {
    EXPECT_EQ(ReversedOrderSql(QString::fromUtf8(GetParam().sql)), QString::fromUtf8(GetParam().reversed));
}

INSTANTIATE_TEST_SUITE_P(
    Statements, ReverseOrderTest,
    ::testing::Values(
        TReverseCase{"select a from t order by a", "select a from t order by a DESC"},
        TReverseCase{"select a from t ORDER BY a.x COLLATE text_order, \"b c\" desc, 2 asc;",
                     "select a from t ORDER BY a.x COLLATE text_order DESC, \"b c\" ASC, 2 DESC"},
        TReverseCase{"select a from t order by a nulls first, b desc nulls last",
                     "select a from t order by a DESC NULLS LAST, b ASC NULLS FIRST"},
        // only the outer level's order; names and texts that read like keywords are no keywords
        TReverseCase{
            "select (select x from u order by x limit 1) from t where s=') order by z' order by t.desc",
            "select (select x from u order by x limit 1) from t where s=') order by z' order by t.desc "
            "DESC"},
        TReverseCase{"select \"order by\" from t order by \"desc\"",
                     "select \"order by\" from t order by \"desc\" DESC"},
        TReverseCase{"select a from t order by f(a, b), c -- the key\n",
                     "select a from t order by f(a, b) DESC, c DESC"},
        TReverseCase{"select a from t order by a /* , b */ desc", "select a from t order by a ASC"},
        TReverseCase{"select a from t", ""}, TReverseCase{"select a from t order by a limit 3", ""},
        TReverseCase{"select a from t order by a union select b from u", ""},
        TReverseCase{"select a from t where s='it''s", ""}));

} // namespace
