// bookkeep-sql FILE --export OUT.xlsx SQL, run as a script runs it; the workbook is read back.
#include "support/SheetReader.h"
#include "support/TestFixture.h"

#include <QFile>
#include <QProcess>

namespace {

// Result of one tool run: the exit code and what the tool wrote to standard error, which carries
// the reason when a run fails.
struct ToolRun {
    int exitCode;
    QString err;
};

// Runs the binary at BOOKKEEP_SQL_PATH, waits at most 30 seconds and decodes standard error as
// UTF-8 so Chinese messages compare as text.
ToolRun RunTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(BOOKKEEP_SQL_PATH), args);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

// Each test starts from a new data file holding one Customer row and one StorIn row that share
// GUID G1, so a join on GUID yields exactly one row.
class SqlExportTest : public TEmptyFolderTest {
protected:
    void SetUp() override {
        TEmptyFolderTest::SetUp();
        ASSERT_EQ(RunTool({QStringLiteral("--create"), file}).exitCode, 0);
        // Both inserts go in one argument, separated by @#@, as every batch in these tests is
        // sent.
        ASSERT_EQ(
            RunTool({file, QStringLiteral("insert into Customer (GUID,TypeID,商品编号,商品名称,库存) values "
                                          "('G1',0,'0012','螺丝',19.99)@#@"
                                          "insert into StorIn (GUID,SL,CreateDate) values ('G1',3,45366.5)")})
                .exitCode,
            0);
    }
    const QString file = Dir() + QStringLiteral("shop.dat");
    const QString out = Dir() + QStringLiteral("report.xlsx");
};

// SL*库存 is 3 × 19.99 = 59.97 and lands as a number under its alias, 0012 keeps its leading zeros
// as text, and CreateDate 45366.5 has a fractional part, so it gets the date-and-time format.
TEST_F(SqlExportTest, WritesEveryColumnWithTitlesFirst) {
    const ToolRun r =
        RunTool({file, QStringLiteral("--export"), out,
                 QStringLiteral("select b.商品编号, a.SL*b.库存 as 金额, a.CreateDate, b.商品名称 "
                                "from StorIn a, Customer b where a.GUID=b.GUID")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(DescribeSheet(ReadSheet(out)),
              (QStringList{QStringLiteral("A1=商品编号"), QStringLiteral("B1=金额"),
                           QStringLiteral("C1=CreateDate"), QStringLiteral("D1=商品名称"),
                           QStringLiteral("A2=0012"), QStringLiteral("B2=#59.97"),
                           QStringLiteral("C2=@yyyy-mm-dd hh:mm:ss 45366.5"), QStringLiteral("D2=螺丝")}));
}

TEST_F(SqlExportTest, FailuresExitWithOneAndTheReason) {
    struct Case {
        QString sql;
        QString out;
        QString reason;
    };
    // Three ways to fail: a column that does not exist, a statement that is not a select, and an
    // output folder that does not exist; each reason need only be part of standard error.
    const Case cases[] = {
        {QStringLiteral("select nosuch from Customer"), out, QStringLiteral("数据库查询错误，请检查！")},
        {QStringLiteral("delete from Customer"), out, QStringLiteral("select")},
        {QStringLiteral("select * from Customer"), Dir() + QStringLiteral("no/folder/x.xlsx"),
         QStringLiteral("x.xlsx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        const ToolRun r = RunTool({file, QStringLiteral("--export"), c.out, c.sql});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        // No workbook, not even a partial one, is left at the output path after a failure.
        EXPECT_FALSE(QFile::exists(c.out));
    }
    // the refused delete changed nothing
    EXPECT_EQ(
        RunTool({file, QStringLiteral("--export"), out, QStringLiteral("select count(*) as n from Customer")})
            .exitCode,
        0);
    // Row 1 holds the title n, so the count is in A2; 1 means the refused delete removed no
    // Customer row.
    EXPECT_EQ(ReadSheet(out).Cell(QStringLiteral("A2"))->value, QStringLiteral("1"));
}

// The user's number and date fields are stored as text; the export types them as the program's own export
// does, and a date column mixing days and moments shows a time only where there is one.
TEST_F(SqlExportTest, TypesTheUsersNumberAndDateFields) {
    // Adds two text columns and registers them in AppTitle, after which the export types 单价 as a
    // number and 进货日期 as a date; a second StorIn row with a whole CreateDate gives the mixed
    // column.
    ASSERT_EQ(RunTool({file, QStringLiteral(
                                 "alter table Customer add 单价 varchar(100)@#@"
                                 "alter table Customer add 进货日期 varchar(100)@#@"
                                 "insert into AppTitle (TitleName,TitleType,TitleValues,Titlebt,Titlewy) "
                                 "values ('单价',4,'',0,0)@#@"
                                 "insert into AppTitle (TitleName,TitleType,TitleValues,Titlebt,Titlewy) "
                                 "values ('进货日期',3,'date()',0,0)@#@"
                                 "update Customer set 单价='12.5',进货日期='2024-03-05' where GUID='G1'@#@"
                                 "insert into StorIn (GUID,SL,CreateDate) values ('G1',2,45367)")})
                  .exitCode,
              0);
    // order by a.ID keeps the rows in insert order: the fractional CreateDate first, the whole one
    // second.
    const ToolRun r =
        RunTool({file, QStringLiteral("--export"), out,
                 QStringLiteral("select b.商品编号, b.单价, b.进货日期, a.CreateDate from StorIn a, "
                                "Customer b where a.GUID=b.GUID order by a.ID")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The format is chosen cell by cell: D2 with 45366.5 gets the time, D3 with 45367 does not,
    // and the text date in 进货日期 becomes a date-only value in both rows.
    EXPECT_EQ(DescribeSheet(ReadSheet(out)),
              (QStringList{
                  QStringLiteral("A1=商品编号"), QStringLiteral("B1=单价"), QStringLiteral("C1=进货日期"),
                  QStringLiteral("D1=CreateDate"), QStringLiteral("A2=0012"), QStringLiteral("B2=#12.5"),
                  QStringLiteral("C2=@yyyy-mm-dd 45356"), QStringLiteral("D2=@yyyy-mm-dd hh:mm:ss 45366.5"),
                  QStringLiteral("A3=0012"), QStringLiteral("B3=#12.5"),
                  QStringLiteral("C3=@yyyy-mm-dd 45356"), QStringLiteral("D3=@yyyy-mm-dd 45367")}));
}

} // namespace
