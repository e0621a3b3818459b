// Numbered documents: their numbers, the person and remark, two tills racing for a number, voiding, the
// document list and the printed form.
#include "common/Seams.h"
#include "common/UException.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "stock/StockTestData.h"
#include "stock/UntBill.h"
#include "stock/UntBillList.h"
#include "stock/UntStor.h"
#include "support/TestFixture.h"

using namespace stock_test;

namespace {

// Every expected number and stamp in this file is built from this day.
const QDate kDay(2026, 12, 13);

// Fixture on a data file with goods 1 "A01" in group 1 at stock 10 and goods 2 "B01" in no group
// at stock 3; booking helpers run on the global connection.
class BillTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        // The .600 milliseconds show that stamps are cut to the second, as the stamp test expects
        // 09:30:15.
        SetNow(QDateTime(kDay, QTime(9, 30, 15, 600)));
        AddGroup(1, 0, QStringLiteral("饮料"));
        AddGoods(1, 1, QStringLiteral("A01"), QStringLiteral("可乐"), 10);
        AddGoods(2, 0, QStringLiteral("B01"), QStringLiteral("饼干"), 3);
    }
    void TearDown() override {
        SetNow(QDateTime());
        TDataFileTest::TearDown();
    }
    // Row i carries goods i's GUID, the code "X" with i appended, and its current stock as text,
    // read at the moment the row is built.
    static TStorRow Row(int i) {
        return {Guid(i), QStringLiteral("X%1").arg(i), QString(), QString::number(Stock(i)), {}};
    }
    // Books goods 1 and 2 with the given quantities (stocktake: counts) as one document.
    static QString Book(TStorKind kind, int q1, int q2, const QString& who = QStringLiteral("小王"),
                        const QString& remark = QString()) {
        // For a stocktake q1 and q2 are counts, not movements, so a value equal to the stock books
        // nothing for that goods.
        return BookStorBill(kind, {Row(1), Row(2)}, {QString::number(q1), QString::number(q2)}, who, remark);
    }
    static QString Void(const QString& no) {
        // Voids on the main connection as 老板, which is why every void is expected under that
        // person.
        return VoidBill(*gDbAccess->Connection, no, QStringLiteral("老板"));
    }
    QStringList Bills() {
        // Nz turns missing void links into empty text, so a plain document ends in "||".
        return Rows(
            QStringLiteral("select BillNo,Kind,Operator,ReMark,Nz(VoidOf,''),Nz(VoidedBy,'') from Bills "
                           "order by BillNo"));
    }
};

// Numbers count per kind and day: the third inbound today is -003, while the next day restarts
// each kind at -001. Eight bookings give eight distinct numbers.
TEST_F(BillTest, NumbersRunPerKindAndDay) {
    const struct {
        int dayOffset;
        TStorKind kind;
        const char* number;
    } cases[] = {
        {0, TStorKind::In, "RK20261213-001"},  {0, TStorKind::In, "RK20261213-002"},
        {0, TStorKind::Out, "CK20261213-001"}, {0, TStorKind::Ok, "PD20261213-001"},
        {0, TStorKind::In, "RK20261213-003"},  {1, TStorKind::In, "RK20261214-001"},
        {1, TStorKind::Out, "CK20261214-001"}, {1, TStorKind::Ok, "PD20261214-001"},
    };
    int count = 0;
    for (const auto& c : cases) {
        SetNow(QDateTime(kDay.addDays(c.dayOffset), QTime(10, 0)));
        const QString next = NextBillNo(*gDbAccess->Connection, c.kind, Now().date());
        EXPECT_EQ(next, QLatin1String(c.number));
        // A stocktake changes a count to book anything.
        const QString no = Book(c.kind, c.kind == TStorKind::Ok ? Stock(1) + 1 : 1, 0);
        EXPECT_EQ(no, QLatin1String(c.number));
        ++count;
    }
    EXPECT_EQ(Rows(QStringLiteral("select count(distinct BillNo) from Bills")),
              QStringList(QString::number(count)));
}

TEST_F(BillTest, NumbersPastNineHundredNinetyNineCountOn) {
    // The counter is padded to three digits, and wider values are kept whole, not cut.
    EXPECT_EQ(BillNoOf(TStorKind::Out, kDay, 7), QStringLiteral("CK20261213-007"));
    EXPECT_EQ(BillNoOf(TStorKind::Out, kDay, 1000), QStringLiteral("CK20261213-1000"));
    for (const char* no : {"CK20261213-999", "CK20261213-1000", "CK20261212-5000", "RK20261213-2000"})
        ExecSql(QStringLiteral("insert into Bills (BillNo,Kind) values (?,'out')"), {QLatin1String(no)});
    // Textually "-999" sorts after "-1000", so -1001 shows the highest number is found by value.
    // Another day's 5000 and another kind's 2000 are ignored.
    EXPECT_EQ(NextBillNo(*gDbAccess->Connection, TStorKind::Out, kDay), QStringLiteral("CK20261213-1001"));
}

TEST_F(BillTest, TheNumberIsAUniqueKey) {
    ExecSql(QStringLiteral("insert into Bills (BillNo,Kind) values ('RK20261213-001','in')"));
    EXPECT_THROW(ExecSql(QStringLiteral("insert into Bills (BillNo,Kind) values ('RK20261213-001','in')")),
                 EAppError);
}

TEST_F(BillTest, TheDocumentKeepsItsPersonRemarkAndTime) {
    // The surrounding spaces of the person are trimmed, and the remark with its quote is kept as
    // given.
    const QString no = Book(TStorKind::In, 4, 2, QStringLiteral(" 小王 "), QStringLiteral("供货商: 甲'乙"));
    EXPECT_EQ(no, QStringLiteral("RK20261213-001"));
    EXPECT_EQ(Bills(), QStringList(QStringLiteral("RK20261213-001|in|小王|供货商: 甲'乙||")));
    // Stamped to the second, as its movement rows.
    EXPECT_EQ(Rows(QStringLiteral("select CreateDate from Bills")),
              QStringList(QStringLiteral("2026-12-13 09:30:15")));
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL,BillNo,CreateDate from StorIn order by ID")),
              QStringList({Guid(1) + "|4|RK20261213-001|2026-12-13 09:30:15",
                           Guid(2) + "|2|RK20261213-001|2026-12-13 09:30:15"}));
    // Booking 4 in on stock 10 gives 14.
    EXPECT_EQ(Stock(1), 14);
    const TBillInfo bill = LoadBill(*gDbAccess->Connection, no);
    EXPECT_EQ(bill.Operator, QStringLiteral("小王"));
    EXPECT_EQ(bill.State(), TBillState::Normal);
}

// Counts of 10 and 3 equal the stock, so nothing is booked and no number is used; a count of 4 for
// goods 2 then books -001.
TEST_F(BillTest, NothingToBookTakesNoNumber) {
    // Every count equals the stock.
    EXPECT_EQ(Book(TStorKind::Ok, 10, 3), QString());
    EXPECT_TRUE(Bills().isEmpty());
    EXPECT_EQ(Book(TStorKind::Ok, 10, 4), QStringLiteral("PD20261213-001"));
}

TEST_F(BillTest, AFailedBookingLeavesNoDocument) {
    // StorOut writes fail, and the document head disappears along with them: no Bills row remains
    // and stock stays 10.
    RefuseWritesInto(QStringLiteral("StorOut"));
    EXPECT_THROW(Book(TStorKind::Out, 1, 1), EDBException);
    EXPECT_TRUE(Bills().isEmpty());
    EXPECT_EQ(Stock(1), 10);
}

// Two tills: the second shows the same next number, the first books it; the second's booking takes the next
// number instead of failing or doubling it.
TEST_F(BillTest, TwoTillsRacingForANumberGetTwoNumbers) {
    // A second connection to the same file plays the other till; both show -001 before either
    // books.
    TDatabase other;
    other.Open(Location(), DatabasePassword());
    const QString shownHere = NextBillNo(*gDbAccess->Connection, TStorKind::In, kDay);
    const QString shownThere = NextBillNo(other, TStorKind::In, kDay);
    ASSERT_EQ(shownHere, shownThere);
    TBillHead head;
    head.Operator = QStringLiteral("二号机");
    // The other till books first through BookBill, whose callback builds the movement for whatever
    // number it is given, so it takes -001.
    const QString there = BookBill(
        other, head,
        [](const QString& no) { return StorBooking(TStorKind::In, {Row(2)}, {QStringLiteral("5")}, no); },
        shownThere);
    EXPECT_EQ(there, QStringLiteral("RK20261213-001"));
    // This till passes its shown -001, which is now taken, and gets -002; goods 1 goes from 10 to
    // 17 and goods 2 from 3 to 8.
    const QString here = BookStorBill(TStorKind::In, {Row(1)}, {QStringLiteral("7")},
                                      QStringLiteral("一号机"), QString(), shownHere);
    EXPECT_EQ(here, QStringLiteral("RK20261213-002"));
    EXPECT_EQ(Bills(), QStringList({"RK20261213-001|in|二号机|||", "RK20261213-002|in|一号机|||"}));
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL,BillNo from StorIn order by ID")),
              QStringList({Guid(2) + "|5|RK20261213-001", Guid(1) + "|7|RK20261213-002"}));
    EXPECT_EQ(Stock(1), 17);
    EXPECT_EQ(Stock(2), 8);
}

// A window left open over midnight shows yesterday's number; the booking takes today's.
TEST_F(BillTest, AShownNumberOfAnotherDayIsNotUsed) {
    // The number shown for yesterday is passed in, yet the out document gets today's first number.
    const QString shown = NextBillNo(*gDbAccess->Connection, TStorKind::Out, kDay.addDays(-1));
    EXPECT_EQ(BookStorBill(TStorKind::Out, {Row(1)}, {QStringLiteral("1")}, QString(), QString(), shown),
              QStringLiteral("CK20261213-001"));
}

TEST_F(BillTest, VoidingReversesEachKind) {
    const struct {
        TStorKind kind;
        int q1, q2;
        const char* table;
        const char* reverse; // the void's movement rows: GUID index|SL
        int stockAfterBooking1;
        int page;            // of the history window
        const char* history; // code|quantity of the page's rows, sorted
    } cases[] = {
        {TStorKind::In, 4, -1, "StorIn", "1|-4,2|1", 14, 0, "A01|-4,A01|4,B01|-1,B01|1"},
        {TStorKind::Out, 6, 2, "StorOut", "1|-6,2|-2", 4, 1, "A01|-6,A01|6,B01|-2,B01|2"},
    };
    // The cases run in turn on the same data, so stock is captured before each; after the in case
    // is voided, goods 1 is back at 10, and out 6 leaves 4.
    for (const auto& c : cases) {
        const int before1 = Stock(1), before2 = Stock(2);
        const QString no = Book(c.kind, c.q1, c.q2);
        EXPECT_EQ(Stock(1), c.stockAfterBooking1);
        const QString voidNo = Void(no);
        EXPECT_TRUE(voidNo.startsWith(BillPrefix(c.kind))) << voidNo.toStdString();
        EXPECT_NE(voidNo, no);
        EXPECT_EQ(Stock(1), before1) << c.table;
        EXPECT_EQ(Stock(2), before2) << c.table;
        QStringList expected;
        // Each "index|SL" entry is turned into GUID|SL to match the void's movement rows.
        for (const QString& line : QString::fromLatin1(c.reverse).split(QLatin1Char(',')))
            expected << Guid(line.section(QLatin1Char('|'), 0, 0).toInt()) + QLatin1Char('|') +
                            line.section(QLatin1Char('|'), 1);
        EXPECT_EQ(Rows(QStringLiteral("select GUID,SL from %1 where BillNo='%2' order by ID")
                           .arg(QLatin1String(c.table), voidNo)),
                  expected);
        // Nothing is deleted: the document's own rows stay.
        EXPECT_EQ(
            Rows(QStringLiteral("select count(*) from %1 where BillNo='%2'").arg(QLatin1String(c.table), no)),
            QStringList(QStringLiteral("2")));
        // The original records which void undid it, and the void records its original, carries the
        // voiding person and the remark "作废 " followed by the number.
        EXPECT_EQ(LoadBill(*gDbAccess->Connection, no).State(), TBillState::Voided);
        EXPECT_EQ(LoadBill(*gDbAccess->Connection, no).VoidedBy, voidNo);
        const TBillInfo v = LoadBill(*gDbAccess->Connection, voidNo);
        EXPECT_EQ(v.State(), TBillState::Void);
        EXPECT_EQ(v.VoidOf, no);
        EXPECT_EQ(v.Operator, QStringLiteral("老板"));
        EXPECT_EQ(v.Remark, QStringLiteral("作废 ") + no);
        // The history page of the kind lists both and their quantities cancel out.
        QStringList history;
        // Columns 0 and 2 of the history rows are code and quantity; the period is the whole day,
        // with group 0 and no filter.
        for (const QString& row :
             Rows(HistorySql(c.page, QDateTime(kDay, QTime(0, 0)), QDateTime(kDay, QTime(23, 59, 59)), 0,
                             QString(), QString())))
            history << row.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|') +
                           row.section(QLatin1Char('|'), 2, 2);
        history.sort();
        EXPECT_EQ(history, QString::fromLatin1(c.history).split(QLatin1Char(','))) << c.table;
    }
}

// The stocktake counted 10 as 7; 2 went out since. Its void puts the 3 back and keeps the stock out.
TEST_F(BillTest, AStocktakeVoidKeepsWhatWasBookedSince) {
    // Goods 1 is counted as 7 from 10, while goods 2's count of 3 equals its stock. The out of 2
    // then leaves 5.
    const QString count = Book(TStorKind::Ok, 7, 3);
    EXPECT_EQ(Stock(1), 7);
    Book(TStorKind::Out, 2, 0);
    EXPECT_EQ(Stock(1), 5);
    // The void adds back the 3 the count removed, so goods 1 goes from 5 to 8, not back to 10.
    // Only goods 1 gets a void row, so goods 2 stays at 3.
    const QString voidNo = Void(count);
    EXPECT_EQ(voidNo, QStringLiteral("PD20261213-002"));
    EXPECT_EQ(Stock(1), 8);
    EXPECT_EQ(Stock(2), 3);
    // The void is a count of its own: from the stock it found to the stock it left.
    EXPECT_EQ(Rows(QStringLiteral("select GUID,Oldsl,SL from StorOk where BillNo='PD20261213-002'")),
              QStringList(Guid(1) + QStringLiteral("|5|8")));
    // The stocktake page shows the count and its void: 10 counted as 7, then 5 set back to 8.
    QStringList history;
    for (const QString& row : Rows(HistorySql(2, QDateTime(kDay, QTime(0, 0)),
                                              QDateTime(kDay, QTime(23, 59, 59)), 0, QString(), QString())))
        history << row.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|') +
                       row.section(QLatin1Char('|'), 2, 3);
    history.sort();
    EXPECT_EQ(history, QStringList({"A01|10|7", "A01|5|8"}));
    // The out document booked in between is untouched by the void.
    EXPECT_EQ(LoadBill(*gDbAccess->Connection, QStringLiteral("CK20261213-001")).State(), TBillState::Normal);
}

TEST_F(BillTest, AVoidedDocumentOrAVoidIsNotVoidedAgain) {
    const QString no = Book(TStorKind::In, 5, 0);
    const QString voidNo = Void(no);
    const QStringList before = Bills();
    const QStringList movements = Rows(QStringLiteral("select ID,GUID,SL,BillNo from StorIn order by ID"));
    const struct {
        QString number;
        const char* message;
    } cases[] = {{no, "已作废"}, {voidNo, "是作废单"}};
    for (const auto& c : cases) {
        try {
            Void(c.number);
            ADD_FAILURE() << "voided twice: " << c.number.toStdString();
        } catch (const EAppError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.Message().toStdString();
        }
    }
    // Neither refusal leaves any trace: the documents, movements and stock (10+5-5) are unchanged,
    // and an unknown number is refused as well.
    EXPECT_EQ(Bills(), before);
    EXPECT_EQ(Rows(QStringLiteral("select ID,GUID,SL,BillNo from StorIn order by ID")), movements);
    EXPECT_EQ(Stock(1), 10);
    EXPECT_THROW(Void(QStringLiteral("RK20991231-001")), EAppError);
}

// Another till voided it after this one checked: the key of one void per document stops the second.
TEST_F(BillTest, TheSecondOfTwoTillsVoidingAtOnceIsRefused) {
    const QString no = Book(TStorKind::In, 5, 0);
    TDatabase other;
    other.Open(Location(), DatabasePassword());
    TBillHead head;
    head.VoidOf = no;
    // The other till's void, as far as the key sees it.
    BookBill(other, head, [](const QString& voidNo) {
        TStorBooking booking;
        booking.Statements << QStringLiteral("insert into StorIn (GUID,SL,BillNo) values ('%1',0,'%2')")
                                  .arg(Guid(9), voidNo);
        return booking;
    });
    // The refusal here comes from the database as EDBException, and exactly one row names the
    // document in VoidOf.
    EXPECT_THROW(Void(no), EDBException);
    EXPECT_EQ(Stock(1), 15);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Bills where VoidOf='%1'").arg(no)),
              QStringList(QStringLiteral("1")));
}

TEST_F(BillTest, AVoidThatWouldGoBelowZeroIsRefusedWhereTheShopForbidsIt) {
    const QString no = Book(TStorKind::In, 5, 0);
    // In 5 then out 14 leaves goods 1 at 1; undoing the 5 would give -4.
    Book(TStorKind::Out, 14, 0);
    // -1 forbids negative stock, so the void is refused and the document stays normal; with 0 it
    // goes through to -4.
    ExecSql(QStringLiteral("update SysSet set bNoNegative=-1"));
    EXPECT_THROW(Void(no), EAppError);
    EXPECT_EQ(Stock(1), 1);
    EXPECT_EQ(LoadBill(*gDbAccess->Connection, no).State(), TBillState::Normal);
    ExecSql(QStringLiteral("update SysSet set bNoNegative=0"));
    Void(no);
    EXPECT_EQ(Stock(1), -4);
}

TEST_F(BillTest, TheListShowsEachDocumentWithItsStateForThePeriodAndFilters) {
    const QString in = Book(TStorKind::In, 4, 2, QStringLiteral("小王"), QStringLiteral("到货"));
    const QString out = Book(TStorKind::Out, 0, 1);
    const QString voidNo = Void(in);
    SetNow(QDateTime(kDay.addDays(1), QTime(8, 0)));
    // Tomorrow's stocktake (0 against 10) is booked but falls outside the listed day.
    Book(TStorKind::Ok, 0, 3); // tomorrow: outside the period
    const QDateTime begin(kDay, QTime(0, 0)), end(kDay, QTime(23, 59, 59));
    // All three share the stamp 09:30:15, so number order puts CK before RK. Out's zero for goods
    // 1 gives it one line; the void mirrors the inbound's 2 lines as -6.
    EXPECT_EQ(Rows(BillListSql(begin, end, 0, QStringLiteral("商品编号"), QString())),
              QStringList({out + "|出货|2026-12-13 09:30:15|1|1|小王||正常",
                           in + "|进货|2026-12-13 09:30:15|2|6|小王|到货|已作废",
                           voidNo + "|进货|2026-12-13 09:30:15|2|-6|老板|作废 " + in + "|作废单"}));
    // Goods 1 is in group 1; goods 2 has none.
    QStringList inGroup;
    // Group 1 keeps only documents with goods 1: the inbound and its void, but not the out, which
    // holds goods 2 alone.
    for (const QString& row : Rows(BillListSql(begin, end, 1, QStringLiteral("商品编号"), QString())))
        inGroup << row.section(QLatin1Char('|'), 0, 0);
    EXPECT_EQ(inGroup, QStringList({in, voidNo}));
    // "饼" matches 饼干, which appears in all three documents.
    QStringList found;
    for (const QString& row :
         Rows(BillListSql(begin, end, 0, QStringLiteral("商品名称"), QStringLiteral("饼"))))
        found << row.section(QLatin1Char('|'), 0, 0);
    // In time order, then by number.
    EXPECT_EQ(found, QStringList({out, in, voidNo}));
}

TEST_F(BillTest, TheLinesAndThePrintedFormOfADocument) {
    // A stocktake counting 12 against 10 and 0 against 3.
    const QString no = Book(TStorKind::Ok, 12, 0, QStringLiteral("小李"), QStringLiteral("月底盘点"));
    // The lines are code, name, old stock, count, difference and an empty last cell: 10 to 12
    // gives 2, and 3 to 0 gives -3.
    gDbAccess->OpenQuery(BillLinesSql(TStorKind::Ok), {no});
    QStringList lines;
    for (int i = 0; i < gDbAccess->QueryData->RecordCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < gDbAccess->QueryData->FieldCount(); ++c)
            cells << gDbAccess->QueryData->Text(i, c);
        lines << cells.join(QLatin1Char('|'));
    }
    EXPECT_EQ(lines, QStringList({"A01|可乐|10|12|2|", "B01|饼干|3|0|-3|"}));
    // The printed form's time drops the milliseconds; its quantities are the counts, and a
    // stocktake carries no prices.
    const TBillPrint doc = BillPrintOf(*gDbAccess->Connection, no);
    EXPECT_EQ(doc.billNo, no);
    EXPECT_EQ(doc.kindCaption, QStringLiteral("盘点单"));
    EXPECT_EQ(doc.operatorName, QStringLiteral("小李"));
    EXPECT_EQ(doc.remark, QStringLiteral("月底盘点"));
    EXPECT_EQ(doc.when, QDateTime(kDay, QTime(9, 30, 15)));
    ASSERT_EQ(doc.lines.size(), 2u);
    EXPECT_EQ(doc.lines[0].code, QStringLiteral("A01"));
    EXPECT_EQ(doc.lines[1].name, QStringLiteral("饼干"));
    EXPECT_EQ(doc.lines[0].qty, 12);
    EXPECT_EQ(doc.lines[1].qty, 0);
    EXPECT_FALSE(doc.withPrices);
}

// A document booked with unit prices prints them and their exact amounts; a line without one shows none.
TEST_F(BillTest, ThePrintedFormCarriesTheUnitPricesBooked) {
    // Only goods 1 gets a price of 0.1, and goods 2 has an empty price.
    const QString no =
        BookStorBill(TStorKind::Out, {Row(1), Row(2)}, {QStringLiteral("3"), QStringLiteral("2")},
                     QStringLiteral("小王"), QString(), QString(), {QStringLiteral("0.1"), QString()});
    const TBillPrint doc = BillPrintOf(*gDbAccess->Connection, no);
    EXPECT_TRUE(doc.withPrices);
    ASSERT_EQ(doc.lines.size(), 2u);
    EXPECT_TRUE(doc.lines[0].hasPrice);
    EXPECT_EQ(doc.lines[0].price.ToString(), QStringLiteral("0.1"));
    // 0.1 × 3 must print as exactly "0.3".
    EXPECT_EQ(doc.lines[0].amount.ToString(), QStringLiteral("0.3"));
    EXPECT_FALSE(doc.lines[1].hasPrice);
}

// The login name comes first; shopkeeper is also among those who booked, yet the list has 3
// entries, so each name appears once.
TEST_F(BillTest, ThePeopleWhoBookedAreRememberedAfterTheLoginName) {
    qputenv("USER", "shopkeeper");
    EXPECT_EQ(LoginName(), QStringLiteral("shopkeeper"));
    Book(TStorKind::In, 1, 0, QStringLiteral("小王"));
    Book(TStorKind::In, 1, 0, QStringLiteral("shopkeeper"));
    Book(TStorKind::In, 1, 0, QStringLiteral("阿明"));
    const QStringList known = KnownOperators();
    ASSERT_EQ(known.size(), 3);
    EXPECT_EQ(known.first(), QStringLiteral("shopkeeper"));
    EXPECT_TRUE(known.contains(QStringLiteral("小王")));
    EXPECT_TRUE(known.contains(QStringLiteral("阿明")));
}

class BillUpgradeTest : public TDataFileTest {};

// A file of the format before documents: its movements have no number and are kept as they are.
TEST_F(BillUpgradeTest, AnOlderFileGetsTheDocumentTableAndKeepsItsMovements) {
    // A movement written before the tables are stripped back to the older format, so it has no
    // number.
    ExecSql(QStringLiteral("insert into StorIn (GUID,SL) values ('G',3)"));
    for (const char* sql :
         {"DROP TABLE \"Bills\"", "DROP INDEX \"StorIn_BillNo\"", "DROP INDEX \"StorOut_BillNo\"",
          "DROP INDEX \"StorOk_BillNo\"", "ALTER TABLE \"StorIn\" DROP COLUMN \"BillNo\"",
          "ALTER TABLE \"StorOut\" DROP COLUMN \"BillNo\"", "ALTER TABLE \"StorOk\" DROP COLUMN \"BillNo\""})
        RunEngineSql(QString::fromLatin1(sql));
    // Format 9 brought the documents; the steps after it leave what they find in place.
    ASSERT_NO_FATAL_FAILURE(ReconnectFromFormat(8));
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL,Nz(BillNo,'-') from StorIn")),
              QStringList(QStringLiteral("G|3|-")));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Bills")), QStringList(QStringLiteral("0")));
}

} // namespace
