// The engine runs the program's statements with the meaning they were written for.
#include "common/UException.h"
#include "common/UntPublic.h"
#include "data/JetFunctions.h"
#include "data/JetSql.h"
#include "data/MD.h"
#include "support/TestFixture.h"

#include <QFile>

namespace {

// Fixed clock for every test. 2024-03-05 is day 45356 counted from 1899-12-30, and it is a
// Tuesday; 09:30:15 is what Hour, Minute and the CreateDate defaults read.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 30, 15));

// Counts whole days with 1899-12-30 as day 0, the numbering the engine's dates use. Days(2024, 3,
// 5) gives 45356, so Date()+1 is expected to give 45357.
double Days(int y, int m, int d) {
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

// Fixture over a prepared data file. Its row helpers return each row as one text with the columns
// joined by '|', as the expectations below show.
class EngineTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        // Set after the base setup so that Date(), Time(), Now() and the stamped defaults all read
        // kNow rather than the wall clock.
        SetNow(kNow);
    }
    // Returns the first row's text, or a marker when no row came back. An empty result then fails
    // the comparison with a readable value instead of reading past an empty list.
    QString One(const QString& sql) {
        const QStringList rows = Rows(sql);
        return rows.isEmpty() ? QStringLiteral("<no row>") : rows.first();
    }
    // Code and name pass through QuotedSql, but the GUID and the type are pasted in as given.
    // Callers therefore keep GUIDs to plain letters and digits.
    void AddGoods(const QString& guid, int type, const QString& code, const QString& name) {
        ExecSql(
            QStringLiteral("insert into Customer(GUID,TypeID,商品编号,商品名称) values ('%1',%2,'%3','%4')")
                .arg(guid)
                .arg(type)
                .arg(QuotedSql(code), QuotedSql(name)));
    }
};

// expr is pasted into the select exactly as written; expected is the text of the single row that
// comes back.
struct ExprCase {
    const char* expr;
    const char* expected;
};

// Expressions evaluated in "select <expr> from SysSet" (one row) at 2024-03-05 09:30:15.
const ExprCase kExpressions[] = {
    {"'a'+'b'", "ab"},
    {"'a' + 'b' + 'c'", "abc"},
    {"1+2", "3"},
    {"1+2*3", "7"},
    {"(1+2)*3", "9"},
    {"10-2-3", "5"},
    {"10-2+3", "11"},
    {"'5'+1", "6"},
    {"Null+'a'", ""},
    {"'a'+Null", ""},
    {"7/2", "3.5"},
    {"'x' & Null & 'y'", "xy"},
    {"Date()", "45356"},
    {"Date()+1", "45357"},
    {"date()-1", "45355"},
    {"DATE() + 1 - 1", "45356"},
    {"Hour(Time())", "9"},
    {"Minute(Time())", "30"},
    {"minute(time())+1", "31"},
    {"WeekDay(Date())", "3"},
    {"WeekDay(date()-1)", "2"},
    {"Day(Date())", "5"},
    {"Format(Date(),'YYYY-MM-DD')", "2024-03-05"},
    {"Format(Now(),'yyyy-mm-dd hh:nn:ss')", "2024-03-05 09:30:15"},
    {"Str(9)", " 9"},
    {"Str(-3)", "-3"},
    {"Str(0)", " 0"},
    {"Str(12.5)", " 12.5"},
    {"Str(9)+'时'+Str(30)+'分'", " 9时 30分"},
    {"IIf(1=1,'yes','no')", "yes"},
    {"iif(1=0,'yes',iif(2=2,'inner','no'))", "inner"},
    {"IIF(bPass,'on','off')", "off"},
    {"IIf(-1,'true','false')", "true"},
    {"true", "-1"},
    {"false", "0"},
    {"\"dq\" + 'x'", "dqx"},
    {"'it''s'", "it's"},
    {"\"say \"\"hi\"\"\"", "say \"hi\""},
    {"\"it's\"", "it's"},
    {"'a\"b' & ''''", "a\"b'"},
    {"'x''''y' & \"\"", "x''y"},
    {"on", "-1"},
    {"off", "0"},
    {"Len('abc')", "3"},
    {"Mid('abcdef',2,3)", "bcd"},
    {"Left('abcdef',2)+Right('abcdef',2)", "abef"},
    {"UCase('ab')", "AB"},
    {"Nz(Null,'z')", "z"},
    {"#2024-01-02#", "45293"},
};

} // namespace

// Each ExprCase runs with EngineTest's fixed clock against the one-row SysSet.
class ExpressionTest : public EngineTest, public ::testing::WithParamInterface<ExprCase> {};

TEST_P(ExpressionTest, EvaluatesAsJetDoes) {
    const ExprCase& c = GetParam();
    // On failure the message also prints what TranslateJetSql makes of the expression. A mismatch
    // can then be traced either to the rewrite or to the evaluation.
    EXPECT_EQ(One(QStringLiteral("select %1 from SysSet").arg(QString::fromUtf8(c.expr))),
              QString::fromUtf8(c.expected))
        << c.expr << " -> " << TranslateJetSql(QString::fromUtf8(c.expr)).toStdString();
}

// One test per kExpressions entry. For example, date()-1 expects 45355, one before kNow's day
// 45356.
INSTANTIATE_TEST_SUITE_P(Dialect, ExpressionTest, ::testing::ValuesIn(kExpressions));

TEST_F(EngineTest, DayNumbersCountFrom1899) {
    EXPECT_EQ(Days(2024, 3, 5), 45356.0);
    // The fraction is the time of day: 0.5 is noon on day 0, and 45356.75 is 18:00 on 2024-03-05.
    // Text shows a time only when the fraction is not zero.
    EXPECT_EQ(DateTimeToDays(QDateTime(QDate(1899, 12, 30), QTime(12, 0))), 0.5);
    EXPECT_EQ(DaysToDateTime(45356.75), QDateTime(QDate(2024, 3, 5), QTime(18, 0)));
    EXPECT_EQ(DaysToText(45356), QStringLiteral("2024-03-05"));
    EXPECT_EQ(DaysToText(45356.5), QStringLiteral("2024-03-05 12:00:00"));
    EXPECT_EQ(NumberToText(5), QStringLiteral("5"));
    EXPECT_EQ(NumberToText(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(NumberToText(0.1), QStringLiteral("0.1"));
}

// Five goods C0..C4: top 2 descending gives C4, C3, and top 10 over five rows returns all five
// rather than failing.
TEST_F(EngineTest, TopReturnsAtMostNRows) {
    for (int i = 0; i < 5; ++i)
        AddGoods(QStringLiteral("G%1").arg(i), 0, QStringLiteral("C%1").arg(i), QStringLiteral("N"));
    EXPECT_EQ(Rows(QStringLiteral("select top 2 商品编号 from Customer order by 商品编号 desc")),
              (QStringList{QStringLiteral("C4"), QStringLiteral("C3")}));
    // All five rows share the name N, so DISTINCT leaves one row before TOP 1 applies.
    EXPECT_EQ(Rows(QStringLiteral("select DISTINCT top 1 商品名称 from Customer")),
              QStringList{QStringLiteral("N")});
    // TOP inside an IN subquery ordered by GUID picks G0, so only C0 comes back.
    EXPECT_EQ(
        Rows(QStringLiteral("select 商品编号 from Customer where GUID in (select top 1 GUID from Customer "
                            "order by GUID) ")),
        QStringList{QStringLiteral("C0")});
    EXPECT_EQ(Rows(QStringLiteral("select top 10 商品编号 from Customer")).size(), 5);
}

// A result worked out once and read several times: a common table expression, on either back end.
TEST_F(EngineTest, ACommonTableExpressionIsNamedOnceAndReadTwice) {
    // i % 2 puts G0, G2 and G4 in TypeID 0 and G1 and G3 in TypeID 1, so g holds the counts 3 and
    // 2.
    for (int i = 0; i < 5; ++i)
        AddGoods(QStringLiteral("G%1").arg(i), i % 2, QStringLiteral("C%1").arg(i), QStringLiteral("N"));
    // The first branch keeps the larger group, 0|3. The second branch reads g again and sums 3 + 2
    // into -1|5.
    EXPECT_EQ(Rows(QStringLiteral("with g as (select TypeID,count(*) as n from Customer group by TypeID) "
                                  "select * from (select TypeID,n from g order by n desc limit 1) x "
                                  "union all select -1,sum(n) from g")),
              (QStringList{QStringLiteral("0|3"), QStringLiteral("-1|5")}));
}

TEST_F(EngineTest, NamesCompareWithoutCaseAndBracketsWork) {
    AddGoods(QStringLiteral("G1"), 0, QStringLiteral("C1"), QStringLiteral("N1"));
    // Lower-case table and column names still match. The SelfIndex 0 group row comes with the data
    // file, not from AddGoods.
    EXPECT_EQ(One(QStringLiteral("select typename from customertype where Selfindex=0 ")),
              QStringLiteral("未分组"));
    EXPECT_EQ(One(QStringLiteral("select [GUID],[商品编号] from CUSTOMER where [guid]='G1'")),
              QStringLiteral("G1|C1"));
    // Bracketed names work, and the quoted text '-1' stored into bPass reads back as -1.
    ExecSql(QStringLiteral("update SysSet set bPass='-1',[PassWord]='x' "));
    EXPECT_EQ(One(QStringLiteral("select bPass,PassWord from SysSet")), QStringLiteral("-1|x"));
}

TEST_F(EngineTest, GoodsListJoinKeepsGroupRowAndAliases) {
    ExecSql(QStringLiteral("insert into Customertype(SelfIndex,ParentIndex,TypeName) values (1,0,'饮料')"));
    AddGoods(QStringLiteral("G1"), 1, QStringLiteral("C1"), QStringLiteral("可乐"));
    AddGoods(QStringLiteral("G2"), 0, QStringLiteral("C2"), QStringLiteral("无组"));
    // TypeID 7 has no group row, so the inner join drops G3 and two rows remain.
    AddGoods(QStringLiteral("G3"), 7, QStringLiteral("C3"), QStringLiteral("孤儿"));
    // like '%%' matches every name, and the alias given with as becomes the field name checked
    // below.
    gDbAccess->OpenQuery(
        QStringLiteral("select a.GUID,b.TypeName as 所属分组,商品编号,商品名称,库存,备注 from "
                       "Customer a, CustomerType b  where a.TypeID=b.SelfIndex  and 商品名称 like "
                       "'%%' order by 商品编号"));
    EXPECT_EQ(gDbAccess->QueryData->FieldNames(),
              (QStringList{QStringLiteral("GUID"), QStringLiteral("所属分组"), QStringLiteral("商品编号"),
                           QStringLiteral("商品名称"), QStringLiteral("库存"), QStringLiteral("备注")}));
    // 库存 shows its default 0 and 备注 an empty text, so each row ends in "0|".
    EXPECT_EQ(Rows(gDbAccess->QueryData->CommandText),
              (QStringList{QStringLiteral("G1|饮料|C1|可乐|0|"), QStringLiteral("G2|未分组|C2|无组|0|")}));
}

TEST_F(EngineTest, ColumnDefaultsAndCounters) {
    AddGoods(QStringLiteral("G1"), 0, QStringLiteral("C1"), QStringLiteral("N1"));
    // The insert leaves CreateDate out, so the row is stamped with kNow.
    ExecSql(QStringLiteral("insert into StorIn ([GUID],SL) values ('G1',5) "));
    // 库存 starts at its default 0, so adding 5 gives 5.
    ExecSql(QStringLiteral("update Customer set 库存=库存+5 where [GUID]='G1' "));
    EXPECT_EQ(One(QStringLiteral("select 库存 from Customer")), QStringLiteral("5"));
    EXPECT_EQ(One(QStringLiteral("select CreateDate, SL from StorIn")),
              QStringLiteral("2024-03-05 09:30:15|5"));
    ExecSql(QStringLiteral("insert into Alam(iHour,iMinute,iMonWeek,ReDay,AlamDate,Remark) values "
                           "(9,30,2,0,'2024-03-05','a')"));
    ExecSql(QStringLiteral("insert into Alam(iHour,iMinute,iMonWeek,ReDay,AlamDate,Remark) values "
                           "(9,30,2,0,'2024-03-06','b')"));
    // IDs count up from 1 in insert order. bLook defaults to 0, which AsBoolean reads as false
    // below.
    EXPECT_EQ(Rows(QStringLiteral("select ID,bLook,AlamDate from Alam order by ID")),
              (QStringList{QStringLiteral("1|0|2024-03-05"), QStringLiteral("2|0|2024-03-06")}));
    gDbAccess->OpenQuery(QStringLiteral("select bLook from Alam"));
    EXPECT_FALSE(gDbAccess->QueryData->Fields(0).AsBoolean());
}

TEST_F(EngineTest, QuotedTextIntoDateNumberAndBooleanColumns) {
    // The user's short date form is accepted as well as YYYY-MM-DD.
    const QString shortDate = QLocale::system().toString(QDate(2024, 3, 7), QLocale::ShortFormat);
    // Every value is quoted text, numbers included. The columns convert them, so '8' becomes the
    // integer 8.
    ExecSql(QStringLiteral("insert into Alam(iHour,iMinute,iMonWeek,ReDay,AlamDate,Remark) values "
                           "('8','5','1','0','%1','x')")
                .arg(shortDate));
    // AlamDate=Date()+2 compares day numbers: 2024-03-07 is 45358, which equals 45356 + 2, so
    // field 3 is true.
    gDbAccess->OpenQuery(QStringLiteral("select AlamDate,iHour,iMinute,AlamDate=Date()+2 from Alam"));
    EXPECT_EQ(gDbAccess->QueryData->Fields(0).AsDateTime(), QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
    EXPECT_EQ(gDbAccess->QueryData->Fields(1).AsInteger(), 8);
    EXPECT_EQ(gDbAccess->QueryData->Fields(3).AsInteger(), 1);
    ExecSql(QStringLiteral("update Alam set AlamDate='2024-12-31',bLook='-1' where ID=1"));
    EXPECT_EQ(One(QStringLiteral("select AlamDate,bLook from Alam")), QStringLiteral("2024-12-31|-1"));
    gDbAccess->OpenQuery(QStringLiteral("select bLook from Alam"));
    EXPECT_TRUE(gDbAccess->QueryData->Fields(0).AsBoolean());
    // Text that is not a date is refused with EDBException instead of being stored.
    EXPECT_THROW(ExecSql(QStringLiteral("update Alam set AlamDate='not a date' where ID=1")), EDBException);
    // history periods compare with plain day numbers
    ExecSql(QStringLiteral("insert into StorIn ([GUID],SL) values ('G',1) "));
    // kNow's stamp is 45356 plus 09:30:15 as a fraction, about 45356.396, which lies inside
    // [45356, 45357).
    EXPECT_EQ(One(QStringLiteral("select count(*) from StorIn where CreateDate>=45356 and CreateDate<45357")),
              QStringLiteral("1"));
}

TEST_F(EngineTest, ReminderListStatementGivesItsTimeTexts) {
    SKIP_ON_SERVER("rows of a statement without order by come in the server's storage order, which an update "
                   "changes");
    const QString insert =
        QStringLiteral("insert into Alam(iHour,iMinute,iMonWeek,ReDay,AlamDate,Remark) values "
                       "(%1,%2,%3,%4,'2024-03-05','r%4')");
    // Four reminders with ReDay 0 to 3, one of each kind; Remark is r followed by the ReDay.
    ExecSql(insert.arg(9).arg(30).arg(1).arg(0));
    ExecSql(insert.arg(9).arg(30).arg(1).arg(1));
    ExecSql(insert.arg(14).arg(5).arg(3).arg(2));
    ExecSql(insert.arg(0).arg(0).arg(15).arg(3));
    // Only ID 2 is marked seen, so only its last column gets text.
    ExecSql(QStringLiteral("update Alam set bLook=1 where ID=2"));
    const QString sql = QStringLiteral(
        "select ID,IIf(ReDay=0,'仅一次',IIf(ReDay=1,'每天',IIf(ReDay=2,'每周','每月'))),  "
        "IIf(ReDay=0,Format(AlamDate,'YYYY-MM-DD')+' '+Str(iHour)+'时'+Str(iMinute)+'分',  "
        "IIf(ReDay=1,Str(iHour)+'时'+Str(iMinute)+'分',  IIF(ReDay=2,'每周'+Str(iMonWeek)+' "
        "'+Str(iHour)+'时'+"
        "Str(iMinute)+'分',  '每月'+Str(iMonWeek)+'号 '+Str(iHour)+'时'+Str(iMinute)+'分' ))),  "
        "Remark,IIF(bLook,'看过的','') from  Alam where 1=1   ");
    // Str puts a space before a non-negative number. So ' '+Str(9) gives two spaces in "2024-03-05
    // 9时", and row 3 builds 每周, then " 3", then ' ', then " 14".
    EXPECT_EQ(Rows(sql), (QStringList{QStringLiteral("1|仅一次|2024-03-05  9时 30分|r0|"),
                                      QStringLiteral("2|每天| 9时 30分|r1|看过的"),
                                      QStringLiteral("3|每周|每周 3  14时 5分|r2|"),
                                      QStringLiteral("4|每月|每月 15号  0时 0分|r3|")}));
}

TEST_F(EngineTest, ReminderCheckStatementFindsDueReminders) {
    // 2024-03-05 is a Tuesday: Monday = 1 in iMonWeek, and WeekDay(date()-1) counts Monday as 2 - 1 ... as
    // stored
    const QString insert =
        QStringLiteral("insert into Alam(iHour,iMinute,iMonWeek,ReDay,AlamDate,Remark) values "
                       "(%1,%2,%3,%4,'%5','%6')");
    // Every reminder is set for 09:30 except the last, at 09:31. Each one exercises one branch of
    // the check statement.
    ExecSql(
        insert.arg(9).arg(30).arg(0).arg(0).arg(QStringLiteral("2024-03-05"), QStringLiteral("once-today")));
    ExecSql(insert.arg(9).arg(30).arg(0).arg(0).arg(QStringLiteral("2024-03-06"),
                                                    QStringLiteral("once-tomorrow")));
    ExecSql(insert.arg(9).arg(30).arg(0).arg(1).arg(QStringLiteral("2020-01-01"), QStringLiteral("daily")));
    ExecSql(
        insert.arg(9).arg(30).arg(2).arg(2).arg(QStringLiteral("2020-01-01"), QStringLiteral("weekly-tue")));
    ExecSql(
        insert.arg(9).arg(30).arg(3).arg(2).arg(QStringLiteral("2020-01-01"), QStringLiteral("weekly-wed")));
    ExecSql(
        insert.arg(9).arg(30).arg(5).arg(3).arg(QStringLiteral("2020-01-01"), QStringLiteral("monthly-5")));
    ExecSql(
        insert.arg(9).arg(31).arg(0).arg(1).arg(QStringLiteral("2020-01-01"), QStringLiteral("daily-later")));
    // At kNow, ID 1 matches today's date and ID 3 is daily. ID 4 wants 2, which is
    // WeekDay(date()-1), and ID 6 wants 5, which is Day(Date()). ID 2 is dated tomorrow, ID 5
    // wants 3, and ID 7 wants minute 31.
    const QString sql = QStringLiteral(
        "select ID,ReDay,Remark from Alam  where Hour(Time())=iHour and Minute(Time())=iMinute  and "
        "((AlamDate=Date() and ReDay=0) or (ReDay=1) or   (ReDay=2 and WeekDay(date()-1)=iMonWeek ) or  "
        "(ReDay=3 and Day(Date())=iMonWeek ) ) ");
    EXPECT_EQ(Rows(sql), (QStringList{QStringLiteral("1|0|once-today"), QStringLiteral("3|1|daily"),
                                      QStringLiteral("4|2|weekly-tue"), QStringLiteral("6|3|monthly-5")}));
    // Overdue one-off check: at 09:30 the hour 9 is not past iHour 9, so ID 1 counts 0.
    EXPECT_EQ(QueryInt(QStringLiteral("select count(ID) from Alam where ID=%1 and  AlamDate<=Date() and "
                                      "Hour(Time())>iHour and bLook=0 and ReDay = 0")
                           .arg(1)),
              0);
    // At 11:00, 11 > 9 and bLook is still 0, so the same check counts 1.
    SetNow(QDateTime(QDate(2024, 3, 5), QTime(11, 0)));
    EXPECT_EQ(QueryInt(QStringLiteral("select count(ID) from Alam where ID=%1 and  AlamDate<=Date() and "
                                      "Hour(Time())>iHour and bLook=0 and ReDay = 0")
                           .arg(1)),
              1);
}

TEST_F(EngineTest, AlterTableAddsExactlyTheNamedColumn) {
    AddGoods(QStringLiteral("G1"), 0, QStringLiteral("C1"), QStringLiteral("N1"));
    ExecSql(QStringLiteral("alter table Customer add 颜色 varchar(100)"));
    ExecSql(QStringLiteral("update Customer set 颜色='红'"));
    EXPECT_EQ(One(QStringLiteral("select 颜色 from Customer")), QStringLiteral("红"));
    // a name with a blank would silently become another column: refused
    EXPECT_THROW(ExecSql(QStringLiteral("alter table Customer add 商品 颜色 varchar(100)")), EDBException);
    // An extra word after the type is refused as well.
    EXPECT_THROW(ExecSql(QStringLiteral("alter table Customer add 尺码 varchar(100) 多余")), EDBException);
    gDbAccess->OpenQuery(QStringLiteral("select * from Customer"));
    // The refused statements left no 商品 column behind.
    EXPECT_EQ(gDbAccess->QueryData->FindField(QStringLiteral("商品")), -1);
    // the rename batch: add, copy, drop (with and without the COLUMN word)
    ExecSql(QStringLiteral("alter table Customer add 色彩 varchar(100)@#@update Customer set 色彩=[颜色] @#@"
                           "alter table Customer drop COLUMN 颜色 "));
    // The value copied before the drop survives, so the three pieces of the batch ran in order.
    EXPECT_EQ(One(QStringLiteral("select 色彩 from Customer")), QStringLiteral("红"));
    // Drop also works without the COLUMN word.
    ExecSql(QStringLiteral("alter table Customer drop 色彩  "));
    gDbAccess->OpenQuery(QStringLiteral("select * from Customer"));
    EXPECT_EQ(gDbAccess->QueryData->FindField(QStringLiteral("色彩")), -1);
}

TEST_F(EngineTest, APieceHoldingTwoStatementsIsRefused) {
    AddGoods(QStringLiteral("G1"), 0, QStringLiteral("C1"), QStringLiteral("N1"));
    try {
        // The second piece holds two statements split by a semicolon. The whole call fails, with
        // the fixed user message.
        ExecSql(QStringLiteral("delete from Customer@#@update SysSet set bPass=0; delete from AppTitle"));
        FAIL() << "no exception";
    } catch (const EDBException& e) {
        EXPECT_EQ(e.UserMsg, QStringLiteral("数据库操作失败！"));
    }
    // The delete in the first piece did not remain: the one row is still there.
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from Customer")), 1);
    // a trailing semicolon alone is fine
    ExecSql(QStringLiteral("update SysSet set bPass=0;"));
}

TEST_F(EngineTest, TextFormsOfValues) {
    ExecSql(QStringLiteral("insert into StorOk ([GUID],SL,Oldsl) values ('G',12.5,3) "));
    gDbAccess->OpenQuery(QStringLiteral("select SL,Oldsl,CreateDate,Null from StorOk"));
    TResultSet* rs = gDbAccess->QueryData;
    // Numbers show without trailing zeros and dates as YYYY-MM-DD hh:mm:ss. A Null shows as an
    // empty text that still reports IsNull.
    EXPECT_EQ(rs->Fields(0).AsString(), QStringLiteral("12.5"));
    EXPECT_EQ(rs->Fields(1).AsString(), QStringLiteral("3"));
    EXPECT_EQ(rs->Fields(2).AsString(), QStringLiteral("2024-03-05 09:30:15"));
    EXPECT_EQ(rs->Fields(3).AsString(), QString());
    EXPECT_TRUE(rs->Fields(3).IsNull());
    EXPECT_EQ(rs->Fields(0).AsCurrency().ToString(), QStringLiteral("12.5"));
    EXPECT_EQ(rs->Fields(2).AsDateTime(), kNow);
}

TEST_F(EngineTest, CurrencySumsAreExact) {
    // 价格 is a text column, so the values stay exactly as typed: '0.1' and '0.2'.
    ExecSql(QStringLiteral("alter table Customer add 价格 varchar(100)"));
    ExecSql(QStringLiteral("insert into Customer(GUID,TypeID,价格) values ('a',0,'0.1')@#@"
                           "insert into Customer(GUID,TypeID,价格) values ('b',0,'0.2')"));
    gDbAccess->OpenQuery(QStringLiteral("select 价格 from Customer"));
    // TCurrency adds fixed decimal units, so 0.1 + 0.2 gives exactly 0.3, where doubles give
    // 0.30000000000000004.
    TCurrency sum;
    for (TResultSet* rs = gDbAccess->QueryData; !rs->Eof(); rs->Next())
        sum += rs->FieldByName(QStringLiteral("价格")).AsCurrency();
    EXPECT_EQ(sum.ToString(), QStringLiteral("0.3"));
    TCurrency parsed;
    ASSERT_TRUE(TCurrency::TryParse(QStringLiteral("-1.23456"), parsed));
    // Four decimal places are kept: -1.23456 is -12345.6 units, rounded to -12346.
    EXPECT_EQ(parsed.Units(), -12346);
    EXPECT_FALSE(TCurrency::TryParse(QStringLiteral("abc"), parsed));
}

TEST_F(EngineTest, ResultSetNavigationAndFields) {
    // Names run backwards (G0 has N2, G1 has N1, G2 has N0), so sorting by name reverses the GUID
    // order.
    for (int i = 0; i < 3; ++i)
        AddGoods(QStringLiteral("G%1").arg(i), i, QStringLiteral("C%1").arg(i),
                 QStringLiteral("N%1").arg(2 - i));
    gDbAccess->OpenQuery(QStringLiteral("select GUID,TypeID,商品名称 from Customer order by GUID"));
    TResultSet* rs = gDbAccess->QueryData;
    EXPECT_EQ(rs->RecordCount(), 3);
    // RecNo counts from 1, and field names match without regard to case.
    EXPECT_EQ(rs->RecNo(), 1);
    EXPECT_EQ(rs->FieldByName(QStringLiteral("guid")).AsString(), QStringLiteral("G0"));
    rs->Next();
    EXPECT_EQ(rs->Fields(1).AsInteger(), 1);
    EXPECT_EQ(rs->RecNo(), 2);
    rs->Next();
    rs->Next();
    // Two more Next calls step past the third row. Reading a field there, or asking for an unknown
    // name, throws EEngineError.
    EXPECT_TRUE(rs->Eof());
    EXPECT_THROW(rs->Fields(0).AsString(), EEngineError);
    EXPECT_THROW(rs->FieldByName(QStringLiteral("nope")), EEngineError);
    rs->First();
    // Text(row, column) reads by position in the current order, so descending names put G0's N2 at
    // row 0.
    rs->SetSort(QStringLiteral("商品名称 DESC"));
    EXPECT_EQ(rs->Text(0, 2), QStringLiteral("N2"));
    rs->SetSort(QStringLiteral("商品名称"));
    // Ascending names put G2's N0 first.
    EXPECT_EQ(rs->Text(0, 0), QStringLiteral("G2"));
    // the current row stays the same record after a sort
    EXPECT_EQ(rs->FieldByName(QStringLiteral("GUID")).AsString(), QStringLiteral("G0"));
    // G0 stays the current record, and in ascending name order it is last, so RecNo is 3.
    EXPECT_EQ(rs->RecNo(), 3);
    // re-running keeps the order asked for and shows new rows
    AddGoods(QStringLiteral("G9"), 0, QStringLiteral("C9"), QStringLiteral("N9"));
    // Requery runs the statement again under the same sort, so N9 lands after N2 at index 3.
    rs->Requery();
    EXPECT_EQ(rs->RecordCount(), 4);
    EXPECT_EQ(rs->Text(3, 0), QStringLiteral("G9"));
}

TEST_F(EngineTest, UpdatableResultAppendsAndEditsWithBoundValues) {
    // 1<>1 returns no rows but gives the columns needed for Append.
    gDbAccess->OpenQuery(QStringLiteral("select * from NoteBook where 1<> 1 "));
    TResultSet* rs = gDbAccess->QueryData;
    rs->Append();
    rs->SetFieldValue(QStringLiteral("TypeID"), 3);
    // The value goes in bound, so its quotes and semicolons are stored verbatim and run nothing.
    rs->SetFieldValue(QStringLiteral("ReMark"), QStringLiteral("it's '); drop table NoteBook; --"));
    rs->Post();
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(Rows(QStringLiteral("select TypeID,ReMark from NoteBook")),
              QStringList{QStringLiteral("3|it's '); drop table NoteBook; --")});
    // rs is used again after reopening, so OpenQuery reuses the same QueryData object.
    gDbAccess->OpenQuery(QStringLiteral("select * from NoteBook where TypeID=3 "));
    rs->Edit();
    rs->SetFieldValue(QStringLiteral("ReMark"), QStringLiteral("第二版"));
    rs->Post();
    EXPECT_EQ(rs->FieldByName(QStringLiteral("ReMark")).AsString(), QStringLiteral("第二版"));
    rs->Edit();
    // An empty QString clears the remark, and the row then reads 3|.
    rs->SetFieldValue(QStringLiteral("ReMark"), QString());
    rs->Post();
    EXPECT_EQ(Rows(QStringLiteral("select TypeID,ReMark from NoteBook")), QStringList{QStringLiteral("3|")});
    // a join is not updatable
    gDbAccess->OpenQuery(QStringLiteral("select a.GUID, b.TypeName from Customer a, CustomerType b"));
    // Append is accepted on the join, but Post throws. Cancel leaves append mode before the next
    // check.
    rs->Append();
    EXPECT_THROW(rs->Post(), EEngineError);
    rs->Cancel();
    // setting a field outside edit mode is refused
    EXPECT_THROW(rs->SetFieldValue(QStringLiteral("GUID"), QStringLiteral("x")), EEngineError);
}

TEST_F(EngineTest, StampsAppendedRowsWithDefaults) {
    // Only GUID and SL are set. Post fills CreateDate from kNow, and the current row shows it
    // without reopening.
    gDbAccess->OpenQuery(QStringLiteral("select * from StorIn where 1<>1"));
    gDbAccess->QueryData->Append();
    gDbAccess->QueryData->SetFieldValue(QStringLiteral("GUID"), QStringLiteral("G"));
    gDbAccess->QueryData->SetFieldValue(QStringLiteral("SL"), 4);
    gDbAccess->QueryData->Post();
    EXPECT_EQ(gDbAccess->QueryData->FieldByName(QStringLiteral("CreateDate")).AsDateTime(), kNow);
}

TEST_F(EngineTest, CompactedCopyOpensWithThePassword) {
    AddGoods(QStringLiteral("G1"), 0, QStringLiteral("C1"), QStringLiteral("N1"));
    const QString copy = Dir() + QStringLiteral("~CP1.tmp");
    gDbAccess->Connection->CompactInto(copy);
    TDatabase other;
    // The compacted copy keeps the data file's password: it opens with DatabasePassword() and
    // refuses "wrong".
    other.Open(copy, DatabasePassword());
    TResultSet rs(&other);
    rs.Open(QStringLiteral("select 商品编号 from Customer"));
    EXPECT_EQ(rs.Fields(0).AsString(), QStringLiteral("C1"));
    // Closed first so that the same TDatabase can try the wrong password.
    other.Close();
    EXPECT_THROW(other.Open(copy, QStringLiteral("wrong")), EEngineError);
}

TEST_F(EngineTest, ClosingTheConnectionClosesResultSets) {
    gDbAccess->OpenQuery(QStringLiteral("select * from SysSet"));
    EXPECT_TRUE(gDbAccess->QueryData->Active());
    // Closing the connection deactivates QueryData and empties it. The next OpenQuery through
    // gDbAccess fails with EDBException.
    gDbAccess->Connection->Close();
    EXPECT_FALSE(gDbAccess->QueryData->Active());
    EXPECT_EQ(gDbAccess->QueryData->RecordCount(), 0);
    EXPECT_THROW(gDbAccess->OpenQuery(QStringLiteral("select * from SysSet")), EDBException);
}

// Statements with nothing to rewrite pass through unchanged, trailing blank included.
TEST(JetSqlTranslation, RewritesOnlyWhatSQLiteReadsDifferently) {
    EXPECT_EQ(TranslateJetSql(QStringLiteral("select * from Customer where 1=1 ")),
              QStringLiteral("select * from Customer where 1=1 "));
    EXPECT_EQ(TranslateJetSql(QStringLiteral("select count(*) from Alam ")),
              QStringLiteral("select count(*) from Alam "));
    // Unclosed text throws. So does text ending in a doubled quote, which is an escaped quote and
    // not a close, and so does an unclosed bracket name.
    EXPECT_THROW(TranslateJetSql(QStringLiteral("select 'open")), EEngineError);
    EXPECT_THROW(TranslateJetSql(QStringLiteral("select 'it''s")), EEngineError);
    EXPECT_THROW(TranslateJetSql(QStringLiteral("select \"open''")), EEngineError);
    EXPECT_THROW(TranslateJetSql(QStringLiteral("select [open from x")), EEngineError);
}
