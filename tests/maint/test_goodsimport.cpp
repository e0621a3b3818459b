// The goods import: one new record per sheet row, in one transaction, or nothing at all.
#include "../goods/GoodsTestData.h"
#include "common/UException.h"
#include "data/MD.h"
#include "data/WorkbookWriter.h"
#include "maint/GoodsImport.h"
#include "support/TestFixture.h"

#include <QFile>
#include <QRegularExpression>

using namespace goods_test;

// Lets GoogleTest print QString values as quoted text in failure output instead of raw bytes.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {
// BK_FIXTURES is joined directly to the name, so it must already end with a path separator.
QString Fixture(const char* name) {
    return QStringLiteral(BK_FIXTURES) + QString::fromUtf8(name);
}
} // namespace

// Every import test has the user field 颜色 and group 5 (named 水果, under parent 0); goods live in
// the Customer table, which GoodsCount counts.
class GoodsImport : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        AddField(QStringLiteral("颜色"));
        AddGroup(5, 0, QStringLiteral("水果"));
    }
    int GoodsCount() { return QueryInt(QStringLiteral("select count(*) from Customer")); }
};

// Only 商品名称 is ticked and the target is group 5, so each of the 4 sheet rows gets that name. 库存
// starts at 0 and the unticked 商品编号, 颜色 and 备注 stay null. Names holding a comma or double quotes
// come through unchanged.
TEST_F(GoodsImport, OneNameFieldMakesRecordsWithOwnGuidsInTheGroup) {
    AddGoods(Guid(1), 0, QStringLiteral("OLD"), QStringLiteral("旧的"));
    EXPECT_EQ(ImportGoodsFile(Fixture("goods_lo.xlsx"), {QStringLiteral("商品名称")}, 5), 4);
    EXPECT_EQ(
        Rows("select 商品名称, TypeID, 库存, 商品编号 is null, 颜色 is null, 备注 is null from Customer "
             "where TypeID=5 order by rowid"),
        QStringList({"苹果|5|0|1|1|1", "香蕉, 大|5|0|1|1|1", "橙子|5|0|1|1|1", "梨\"雪花\"|5|0|1|1|1"}));
    const QStringList guids = Rows("select GUID from Customer where TypeID=5");
    // The GUID shape is uppercase hex in groups of 8-4-4-4-12, joined by hyphens.
    const QRegularExpression shape("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    for (const QString& g : guids)
        EXPECT_TRUE(shape.match(g).hasMatch()) << g.toStdString();
    // 1 old good plus 4 new rows gives 5 distinct GUIDs, so every new row got its own GUID,
    // different from Guid(1).
    EXPECT_EQ(QueryInt("select count(distinct GUID) from Customer"), 5);
    // the goods that were there are untouched
    EXPECT_EQ(Rows("select 商品编号, 商品名称 from Customer where TypeID=0"), QStringList({"OLD|旧的"}));
}

// One parameter of the format test: the fixture file and the rows expected after importing it.
struct TImportCase {
    const char* file;
    QStringList rows;
};

class GoodsImportFormats : public GoodsImport, public ::testing::WithParamInterface<TImportCase> {};

// iif turns null into '∅', so an empty cell left null is told apart from an empty string in the
// joined row text.
TEST_P(GoodsImportFormats, TickedFieldsTakeTheirColumnsEmptyCellsStayNull) {
    const QStringList fields{QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("颜色")};
    EXPECT_EQ(ImportGoodsFile(Fixture(GetParam().file), fields, 0), 4);
    EXPECT_EQ(Rows("select iif(商品编号 is null,'∅',商品编号), 商品名称, iif(颜色 is null,'∅',颜色), TypeID "
                   "from Customer order by rowid"),
              GetParam().rows);
}

// In both lists the codes keep their leading zeros ("0012") and the long numeric code keeps all of
// its digits. The two lists differ only in the third row's 颜色, which the workbook formats give as
// TRUE and the text formats as 1.
const QStringList kTyped{"6901234567892|苹果|红|0", "A-002|香蕉, 大|∅|0", "1001|橙子|TRUE|0",
                         "0012|梨\"雪花\"|黄|0"};
const QStringList kText{"6901234567892|苹果|红|0", "A-002|香蕉, 大|∅|0", "1001|橙子|1|0",
                        "0012|梨\"雪花\"|黄|0"};

// Each file is one test case, named from its file name by FileCaseName.
INSTANTIATE_TEST_SUITE_P(
    Files, GoodsImportFormats,
    ::testing::Values(TImportCase{"goods_openpyxl.xlsx", kTyped}, TImportCase{"goods_lo.xlsx", kTyped},
                      TImportCase{"goods_lo.xls", kTyped}, TImportCase{"goods_xlwt.xls", kTyped},
                      TImportCase{"goods_utf8.csv", kText}, TImportCase{"goods_utf8_bom.csv", kText},
                      TImportCase{"goods_gb18030.csv", kText}, TImportCase{"goods_tab.txt", kText},
                      TImportCase{"goods_utf16.txt", kText}, TImportCase{"goods_semicolon.csv", kText}),
    [](const ::testing::TestParamInfo<TImportCase>& info) { return FileCaseName(info.param.file); });

TEST_F(GoodsImport, MissingTickedColumnImportsNothingAndNamesIt) {
    // The check runs for both workbook formats; ADD_FAILURE catches an import that returned
    // instead of throwing.
    for (const char* file : {"missing_column.xlsx", "missing_column.xls"}) {
        try {
            ImportGoodsFile(Fixture(file), {QStringLiteral("商品编号"), QStringLiteral("商品名称")}, 0);
            ADD_FAILURE() << file;
        } catch (const EAppError& e) {
            // The error names the ticked column the sheet lacks, and GoodsCount then shows that no
            // row was added.
            EXPECT_EQ(e.Message(), QStringLiteral("工作表中没有“商品名称”列"));
        }
        EXPECT_EQ(GoodsCount(), 0);
    }
}

TEST_F(GoodsImport, EmptySheetsAndHeaderOnlyImportNothing) {
    for (const char* file : {"header_only.xlsx", "empty_first.xlsx", "empty_first.xls"})
        EXPECT_EQ(ImportGoodsFile(Fixture(file), {QStringLiteral("商品名称")}, 0), 0) << file;
    EXPECT_EQ(GoodsCount(), 0);
    // An import that finds no rows must still leave no transaction open on the shared connection.
    EXPECT_FALSE(gDbAccess->Connection->InTransaction());
}

TEST_F(GoodsImport, ARefusedRowRollsBackEveryRow) {
    // The refusal below is an SQLite trigger, so the test is skipped when the data lives on a
    // server.
    SKIP_ON_SERVER("the refusal is an SQLite trigger");
    AddGoods(Guid(1), 0, QStringLiteral("OLD"), QStringLiteral("旧的"));
    // The trigger aborts the insert of 橙子, the third sheet row, after two rows have already been
    // inserted.
    RunEngineSql(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Customer WHEN NEW.商品名称='橙子' "
                                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    try {
        ImportGoodsFile(Fixture("goods_lo.xls"), {QStringLiteral("商品名称")}, 5);
        ADD_FAILURE();
    } catch (const EAppError& e) {
        EXPECT_TRUE(e.Message().contains("refused by the test")) << e.what();
    }
    // Only the old good is left, so the two rows inserted before the refusal were rolled back as
    // well.
    EXPECT_EQ(GoodsCount(), 1);
    EXPECT_FALSE(gDbAccess->Connection->InTransaction());
    // and the connection goes on working
    EXPECT_EQ(ImportGoodsFile(Fixture("named_range.xlsx"), {QStringLiteral("商品名称")}, 0), 2);
    EXPECT_EQ(GoodsCount(), 3);
}

TEST_F(GoodsImport, MessagesOfTheImport) {
    EXPECT_EQ(ImportFailureMessage("x"), QStringLiteral("数据导入失败，失败原因：x"));
    EXPECT_EQ(ImportSuccessMessage(3), QStringLiteral("输入导入成功，导入条数：3"));
}

// What the program exports comes back the same: texts that hold line breaks, tabs, control characters or
// what looks like the workbook's own "_xHHHH_" escapes.
TEST_F(GoodsImport, ExportThenImportKeepsEveryText) {
    // Each name is built to trip a different part of the round trip: CR LF, text that looks like
    // _xHHHH_ escapes (including the short _x00_), a tab, a control character and a trailing CR.
    const QStringList names{QStringLiteral("一\r\n二"),      QStringLiteral("x_x0041_y"),
                            QStringLiteral("_x005F_"),       QStringLiteral("a\tb"),
                            QStringLiteral("C:\\_x1234_\\"), QStringLiteral("\x01控制\r"),
                            QStringLiteral("_x00_")};
    for (int i = 0; i < names.size(); ++i)
        AddGoods(Guid(i + 1), 0, QStringLiteral("E-%1").arg(i), names[i]);
    gDbAccess->OpenQuery(QStringLiteral("select 商品编号, 商品名称 from Customer order by rowid"));
    const QString path = Dir() + QStringLiteral("out.xlsx");
    // Exports the codes and names of the seven goods to an xlsx file, using the columns
    // SheetColumns derives from the query.
    WriteWorkbook(path, *gDbAccess->QueryData, SheetColumns(*gDbAccess->QueryData));
    EXPECT_EQ(ImportGoodsFile(path, {QStringLiteral("商品编号"), QStringLiteral("商品名称")}, 5),
              names.size());
    EXPECT_EQ(Rows("select 商品名称 from Customer where TypeID=5 order by rowid"), names);
    // The imported copies in group 5 carry the same codes, in the same order, as the originals in
    // group 0.
    EXPECT_EQ(Rows("select 商品编号 from Customer where TypeID=5 order by rowid"),
              Rows("select 商品编号 from Customer where TypeID=0 order by rowid"));
}

// The first visible sheet is imported in every workbook format; a workbook whose formulas were never
// calculated, or a text file with nothing in it, imports nothing and says why.
TEST_F(GoodsImport, VisibleSheetsFormulasWithoutResultsAndEmptyTexts) {
    // Each of the three workbooks has a hidden first sheet, and the single row of the first
    // visible sheet is imported into group 5.
    for (const char* file : {"hidden_first.xlsx", "hidden_first.xls", "hidden_first_xlwt.xls"})
        EXPECT_EQ(ImportGoodsFile(Fixture(file), {QStringLiteral("商品名称")}, 5), 1) << file;
    EXPECT_EQ(Rows("select distinct 商品名称 from Customer"), QStringList({"看得见的"}));
    const QString empty = Dir() + QStringLiteral("empty.csv");
    QFile f(empty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds only the UTF-8 byte order mark, so no text is left once it is decoded.
    f.write("\xEF\xBB\xBF");
    f.close();
    for (const QString& path : {Fixture("no_result.xlsx"), Fixture("no_result.xls"), empty}) {
        try {
            ImportGoodsFile(path, {QStringLiteral("商品名称")}, 5);
            ADD_FAILURE() << path.toStdString();
        } catch (const EAppError& e) {
            // Each failure message names the file that could not be imported.
            EXPECT_TRUE(e.Message().contains(path)) << e.what();
        }
    }
    // Still the 3 rows from the hidden-sheet files, so none of the failing files added anything.
    EXPECT_EQ(GoodsCount(), 3);
}
