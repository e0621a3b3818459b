// Two tills on one data file: the guarded stocktake, goods locked in one order, and a booking whose commit
// goes unanswered or meets a deadlock, booked exactly once.
#include "common/UException.h"
#include "data/MD.h"
#include "data/TillBooking.h"
#include "stock/StockTestData.h"
#include "stock/UntBill.h"
#include "stock/UntStor.h"
#include "support/ForwardingBackend.h"
#include "support/TestFixture.h"

#include <QRegularExpression>
#include <algorithm>
#include <exception>
#include <memory>

using namespace stock_test;

namespace {

class TillTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        AddGoods(1, 0, QStringLiteral("A01"), QStringLiteral("可乐"), 15);
        AddGoods(2, 0, QStringLiteral("A02"), QStringLiteral("雪碧"), 8);
        AddGoods(3, 0, QStringLiteral("A03"), QStringLiteral("橙汁"), 4);
        other.Open(Location(), DatabasePassword());
    }
    void TearDown() override {
        other.Close();
        TDataFileTest::TearDown();
    }
    // The goods as a document lists them now, by code: a server keeps no order of its rows, and the
    // quantities below are given in that order.
    std::vector<TStorRow> Listed() {
        std::vector<TStorRow> rows;
        for (const QString& line : Rows(StorSelectSql(0, QStringLiteral("商品编号"), QString()) +
                                        QStringLiteral(" order by 商品编号"))) {
            const QStringList f = line.split(QLatin1Char('|'));
            rows.push_back({f[0], f[1], f[2], f[3], f[5]});
        }
        return rows;
    }
    // The other till sells n of goods i.
    void SellElsewhere(int i, int n) {
        other.BeginTrans();
        other.Execute(QStringLiteral("insert into StorOut ([GUID],SL) values (?,?)"), {Guid(i), n});
        other.Execute(QStringLiteral("update Customer set 库存=库存-? where [GUID]=?"), {n, Guid(i)});
        other.CommitTrans();
    }
    TDatabase& Mine() { return *gDbAccess->Connection; }
    TDatabase other;
};

TEST_F(TillTest, AStocktakeBooksWhereTheStockIsStillAsListed) {
    const std::vector<TStorRow> rows = Listed();
    // A sale on the other till of goods the count leaves alone does not stop it.
    SellElsewhere(3, 1);
    BookStorDocument(Mine(), TStorKind::Ok, rows,
                     {QStringLiteral("20"), QStringLiteral("8"), QStringLiteral("4")});
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL,Oldsl from StorOk")), QStringList(Guid(1) + "|20|15"));
    EXPECT_EQ(Stock(1), 20);
    EXPECT_EQ(Stock(3), 3);
}

TEST_F(TillTest, AStocktakeOfGoodsSoldElsewhereSinceTheListBooksNothing) {
    const std::vector<TStorRow> rows = Listed();
    SellElsewhere(1, 2);
    SellElsewhere(3, 1);
    try {
        BookStorDocument(Mine(), TStorKind::Ok, rows,
                         {QStringLiteral("20"), QStringLiteral("9"), QStringLiteral("5")});
        FAIL() << "booked over the other till's sale";
    } catch (const EStockChanged& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("商品“A01 可乐”、“A03 橙汁”的库存已被其他收银台改变，请重新盘点"));
    }
    // Not even the goods that did not change (A02) were counted.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from StorOk")), QStringList("0"));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from BkBatch")), QStringList("0"));
    EXPECT_EQ(Stock(1), 13);
    EXPECT_EQ(Stock(2), 8);
    EXPECT_EQ(Stock(3), 3);

    // Counted again from the list as it is now, it books, with the old stock of the record.
    BookStorDocument(Mine(), TStorKind::Ok, Listed(),
                     {QStringLiteral("20"), QStringLiteral("9"), QStringLiteral("5")});
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL,Oldsl from StorOk order by GUID")),
              QStringList({Guid(1) + "|20|13", Guid(2) + "|9|8", Guid(3) + "|5|3"}));
}

TEST_F(TillTest, IncrementsOfTwoTillsAreAllKept) {
    const std::vector<TStorRow> rows = Listed();
    BookStorDocument(Mine(), TStorKind::In, rows,
                     {QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("0")});
    SellElsewhere(1, 2);
    BookStorDocument(Mine(), TStorKind::Out, rows,
                     {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")});
    EXPECT_EQ(Stock(1), 17);
}

// Each document's statements touch goods in the order of their GUIDs, whatever the order of the list.
TEST(TillOrder, EveryBookingTouchesGoodsInTheOrderOfTheirGuids) {
    std::vector<TStorRow> rows;
    std::vector<QString> quantities;
    for (int i : {5, 2, 9, 1, 7, 3}) {
        rows.push_back({Guid(i), QStringLiteral("C%1").arg(i), QString(), QStringLiteral("1"), QString()});
        quantities.push_back(QString::number(i + 1));
    }
    for (TStorKind kind : {TStorKind::In, TStorKind::Out, TStorKind::Ok}) {
        QStringList touched;
        for (const QString& statement : StorBooking(kind, rows, quantities).Statements) {
            static const QRegularExpression guidPattern(QStringLiteral("[0-9]{8}-0000-4000-8000-0{12}"));
            const QRegularExpressionMatch m = guidPattern.match(statement);
            ASSERT_TRUE(m.hasMatch()) << statement.toStdString();
            const QString guid = m.captured(0);
            if (touched.isEmpty() || touched.last() != guid) touched << guid;
        }
        QStringList sorted = touched;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(touched.size(), 6) << int(kind);
        EXPECT_EQ(touched, sorted) << int(kind);
    }
}

// The data file behind a connection that loses what the back end answers: a commit that is kept but whose
// reply never comes, a commit that is lost with the connection, or a deadlock at the first update.
enum class TFault { KeptReplyLost, CommitLost, Deadlock };

class TFlakyBackend : public TForwardingBackend {
public:
    TFlakyBackend(const QString& location, TFault fault, int times)
        : TForwardingBackend(location), m_fault(fault), m_times(times) {}
    std::unique_ptr<IDbStatement> Prepare(const QString& sql) override;
    void Commit() override {
        if (m_times > 0 && m_fault == TFault::KeptReplyLost) {
            --m_times;
            m_inner->Commit();
            throw EEngineError(QStringLiteral("server closed the connection unexpectedly"),
                               TEngineFault::ConnectionLost);
        }
        if (m_times > 0 && m_fault == TFault::CommitLost) {
            --m_times;
            m_inner->Rollback();
            throw EEngineError(QStringLiteral("server closed the connection unexpectedly"),
                               TEngineFault::ConnectionLost);
        }
        m_inner->Commit();
    }

    TFault m_fault;
    int m_times;
};

// An update that the back end aborts as the victim of a deadlock.
class TDeadlockedStatement : public TForwardingStatement {
public:
    using TForwardingStatement::TForwardingStatement;
    bool Step() override { throw EEngineError(QStringLiteral("deadlock detected"), TEngineFault::Deadlock); }
};

std::unique_ptr<IDbStatement> TFlakyBackend::Prepare(const QString& sql) {
    std::unique_ptr<IDbStatement> st = m_inner->Prepare(sql);
    if (m_fault == TFault::Deadlock && m_times > 0 &&
        sql.startsWith(QLatin1String("update"), Qt::CaseInsensitive)) {
        --m_times;
        return std::make_unique<TDeadlockedStatement>(std::move(st));
    }
    return st;
}

struct TFaultCase {
    TFault fault;
    int times;   // how many attempts meet it
    bool booked; // whether the document ends booked (once)
};

class FlakyBookingTest : public TillTest, public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(FlakyBookingTest, ADocumentIsBookedOnceOrNotAtAll) {
    const TFaultCase c = GetParam();
    TDatabase flaky(std::make_unique<TFlakyBackend>(Location(), c.fault, c.times));
    flaky.Open(Location(), DatabasePassword());
    const std::vector<TStorRow> rows = Listed();
    const std::vector<QString> quantities = {QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("2")};
    if (c.booked)
        BookStorDocument(flaky, TStorKind::In, rows, quantities);
    else
        EXPECT_THROW(BookStorDocument(flaky, TStorKind::In, rows, quantities), EDBException);
    EXPECT_EQ(Stock(1), c.booked ? 20 : 15);
    EXPECT_EQ(Stock(3), c.booked ? 6 : 4);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from StorIn")), QStringList(c.booked ? "2" : "0"));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from BkBatch")), QStringList(c.booked ? "1" : "0"));
}

INSTANTIATE_TEST_SUITE_P(Tills, FlakyBookingTest,
                         ::testing::Values(TFaultCase{TFault::KeptReplyLost, 1, true},
                                           TFaultCase{TFault::CommitLost, 1, true},
                                           TFaultCase{TFault::CommitLost, 2, false},
                                           TFaultCase{TFault::Deadlock, 1, true},
                                           TFaultCase{TFault::Deadlock, 2, false}));

TEST_F(TillTest, ABatchIdIsFoundOnlyOnceBooked) {
    const QString id = NewBatchId();
    EXPECT_EQ(id.size(), 36);
    EXPECT_NE(id, NewBatchId());
    EXPECT_FALSE(BatchBooked(Mine(), id));
    RunBooking(
        Mine(), [] {}, id);
    EXPECT_TRUE(BatchBooked(other, id));
}

} // namespace
