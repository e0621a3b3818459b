// bookkeep-sql --import, as a scheduled job or support staff run it.
#include "ZipBuilder.h"
#include "maint/DataMaint.h"
#include "support/TestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sys/resource.h>

// GoogleTest looks for a PrintTo overload for the argument's type, so a failing EXPECT_EQ on
// QString values prints the UTF-8 text between quotes instead of the object's raw bytes.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// One finished run of the tool: its exit code and what it wrote to standard output and standard
// error, each decoded as UTF-8.
struct TToolRun {
    int exitCode;
    QString out;
    QString err;
};

// addressSpace limits the tool's virtual memory (bytes), as a machine with little memory would.
TToolRun RunTool(const QStringList& args, rlim_t addressSpace = 0) {
    QProcess p;
    // A limit of 0 means none is set; the modifier runs in the child between fork and exec, so
    // only the tool is limited and the test process keeps its own address space.
    if (addressSpace)
        p.setChildProcessModifier([addressSpace] {
            // Soft and hard limits are both set, so the tool cannot raise its own limit again.
            const rlimit limit{addressSpace, addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        });
    p.start(QStringLiteral(BOOKKEEP_SQL_PATH), args);
    // Waits at most 60 000 ms for the tool to exit.
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The name is appended to BK_FIXTURES with no separator added, so the macro has to end with one.
QString Fixture(const char* name) {
    return QStringLiteral(BK_FIXTURES) + QString::fromUtf8(name);
}

} // namespace

// Each test starts from a newly created data file in its own folder, with an extra Customer column
// 颜色, an AppTitle row for it and a CustomerType group with SelfIndex 7, so --fields 颜色 and --group
// 7 have something to land on.
class SqlImportTest : public TEmptyFolderTest {
protected:
    void SetUp() override {
        TEmptyFolderTest::SetUp();
        ASSERT_EQ(RunTool({"--create", file}).exitCode, 0);
        // Three statements travel in one argument, separated by @#@; the data file has to exist
        // first, hence --create before.
        const TToolRun r = RunTool({file, "insert into AppTitle (TitleName,TitleType) values ('颜色',0)@#@"
                                          "alter table Customer add 颜色 varchar(100)@#@"
                                          "insert into CustomerType(SelfIndex,ParentIndex,TypeName) values "
                                          "(7,0,'水果')"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // Lists the goods through the tool itself, a header then one tab-separated line per row in
    // rowid order, so the expected strings also pin the order in which rows were imported.
    QString Goods() {
        return RunTool({file, "select 商品编号, 商品名称, 颜色, TypeID, 库存 from Customer order by rowid"})
            .out;
    }
    const QString file = Dir() + QStringLiteral("bookkeep.dat");
};

TEST_F(SqlImportTest, ImportsTheTickedFieldsIntoTheGroup) {
    // The expected rows show a comma kept inside one field ("香蕉, 大"), quote marks kept inside
    // another, an empty 颜色 cell stored as nothing, and 商品编号 left blank because it was not ticked.
    TToolRun r = RunTool(
        {"--import", file, Fixture("goods_utf8_bom.csv"), "--fields", "商品名称,颜色", "--group", "7"});
    EXPECT_EQ(r.exitCode, 0);
    // The import leaves one safety copy named tmpData-*.dat beside the data file, and the message
    // names it through SafetyCopyNote after the count line.
    const QStringList copies = QDir(Dir()).entryList({QStringLiteral("tmpData-*.dat")});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(r.err, QStringLiteral("输入导入成功，导入条数：4\n") + SafetyCopyNote(Dir() + copies[0]) +
                         QStringLiteral("\n"));
    EXPECT_EQ(
        Goods(),
        QStringLiteral("商品编号\t商品名称\t颜色\tTypeID\t库存\n"
                       "\t苹果\t红\t7\t0\n\t香蕉, 大\t\t7\t0\n\t橙子\t1\t7\t0\n\t梨\"雪花\"\t黄\t7\t0\n"));
    // Without --group the rows go to TypeID 0, as the query below shows; only 商品编号 is ticked, so
    // 商品名称 stays null.
    r = RunTool({"--import", file, Fixture("named_range.xls"), "--fields", "商品编号"});
    EXPECT_EQ(r.exitCode, 0);
    // Only the start is compared, since the note that follows names the second copy, whose name is
    // not known here.
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("输入导入成功，导入条数：2\n"))) << r.err.toStdString();
    // each import keeps its own safety copy beside the data file
    EXPECT_EQ(QDir(Dir()).entryList({QStringLiteral("tmpData-*.dat")}).size(), 2);
    EXPECT_EQ(RunTool({file, "select 商品编号, TypeID from Customer where 商品名称 is null"}).out,
              QStringLiteral("商品编号\tTypeID\nN-1\t0\nN-2\t0\n"));
}

struct TRefusal {
    QStringList args; // after FILE
    int exitCode;
    const char* message;
};

// Each argument set is refused: exit 1 with the exact message where the import cannot go ahead
// (missing sheet column, field that cannot be imported, unknown group, a field list of empty names
// only), exit 2 with a usage text for bad arguments (--group without --fields, --fields with no
// value, a group that is not a number).
TEST_F(SqlImportTest, RefusalsAndFailuresChangeNothing) {
    const std::vector<TRefusal> cases{
        {{Fixture("missing_column.xlsx"), "--fields", "商品编号,商品名称"},
         1,
         "数据导入失败，失败原因：工作表中没有“商品名称”列\n"},
        {{Fixture("goods_lo.xlsx"), "--fields", "库存"},
         1,
         "数据导入失败，失败原因：没有可导入的商品资料字段“库存”\n"},
        {{Fixture("goods_lo.xlsx"), "--fields", "商品名称", "--group", "8"},
         1,
         "数据导入失败，失败原因：没有编号为 8 的商品分组\n"},
        {{Fixture("goods_lo.xlsx"), "--fields", ","}, 1, "必须选择需要导入的商品资料标题!\n"},
        {{Fixture("goods_lo.xlsx"), "--group", "1"}, 2, nullptr},
        {{Fixture("goods_lo.xlsx"), "--fields"}, 2, nullptr},
        {{Fixture("goods_lo.xlsx"), "--fields", "商品名称", "--group", "x"}, 2, nullptr},
    };
    for (const TRefusal& c : cases) {
        const TToolRun r = RunTool(QStringList{"--import", file} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        if (c.message)
            EXPECT_EQ(r.err, QString::fromUtf8(c.message));
        else
            EXPECT_TRUE(r.err.startsWith(QStringLiteral("usage:"))) << r.err.toStdString();
    }
    // After all seven attempts Customer is still empty, so no refusal wrote part of a workbook.
    EXPECT_EQ(Goods(), QStringLiteral("商品编号\t商品名称\t颜色\tTypeID\t库存\n"));

    // A data file that does not exist also gives exit 1, with the connection failure line first.
    const TToolRun r =
        RunTool({"--import", Dir() + "nothere.dat", Fixture("goods_lo.xlsx"), "--fields", "商品名称"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("数据库连接失败！"))) << r.err.toStdString();
}

// Workbooks that unpack without bound: the import refuses them naming the file, within a gigabyte of address
// space, and changes nothing; the same tool under the same limit imports an ordinary workbook.
TEST_F(SqlImportTest, WorkbooksThatUnpackWithoutBoundAreRefused) {
    // 1 << 30 bytes; the same limit applies to both refusals and to the ordinary import at the
    // end.
    const rlim_t gigabyte = rlim_t(1) << 30;
    const QString header = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>商品名称</t></is></c></row>";
    // Twenty million empty shared strings in 100 MB of XML (a few hundred kilobytes zipped).
    const QString strings = Dir() + "strings.xlsx";
    std::vector<TZipPart> parts =
        WorkbookParts(header.toUtf8() + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>", true, false);
    // The part is its opening text, "<si/>" repeated 20,000,000 times, then the closing text.
    parts.push_back({"xl/sharedStrings.xml",
                     "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">", "<si/>",
                     20000000, "</sst>"});
    ASSERT_TRUE(WriteZip(strings, parts));
    // A styles part of 700 MB.
    const QString styles = Dir() + "styles.xlsx";
    parts = WorkbookParts(header.toUtf8(), false, true);
    // 700000000 / 18 gives 38,888,888 copies of the 18-byte xf element, about 700 MB once
    // unpacked.
    parts.push_back(
        {"xl/styles.xml",
         "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><cellXfs>",
         "<xf numFmtId=\"0\"/>", 700000000 / 18, "</cellXfs></styleSheet>"});
    ASSERT_TRUE(WriteZip(styles, parts));
    // 4 << 20 is 4,194,304 bytes: the zipped workbook stays under that while its styles part
    // unpacks far past the limit the tool names.
    EXPECT_LT(QFileInfo(styles).size(), 4 << 20);

    // The strings workbook is stopped by the limit on the whole file's unpacked content, the
    // styles one by the per-part limit; each message carries the workbook's path.
    const std::vector<std::pair<QString, QString>> cases{
        {strings, QStringLiteral("数据导入失败，失败原因：文件“%1”展开后的内容超过 128 MB").arg(strings)},
        {styles,
         QStringLiteral("数据导入失败，失败原因：无法读取工作簿“%1”：部件 xl/styles.xml 展开后超过 64 MB")
             .arg(styles)},
    };
    for (const auto& [path, start] : cases) {
        const TToolRun r = RunTool({"--import", file, path, "--fields", "商品名称"}, gigabyte);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(start)) << r.err.toStdString();
        // No bad_alloc text means the refusal came from the size check and not from running out of
        // the 1 GiB.
        EXPECT_FALSE(r.err.contains("bad_alloc")) << r.err.toStdString();
    }
    EXPECT_EQ(Goods(), QStringLiteral("商品编号\t商品名称\t颜色\tTypeID\t库存\n"));
    // Under the same limit an ordinary workbook still imports its 4 rows, so the limit alone does
    // not cause the refusals.
    const TToolRun r =
        RunTool({"--import", file, Fixture("goods_lo.xlsx"), "--fields", "商品名称"}, gigabyte);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("输入导入成功，导入条数：4\n"))) << r.err.toStdString();
}

// What cannot be found is said in Chinese, for the data file and for the workbook.
TEST_F(SqlImportTest, MissingFilesAreNamedInChinese) {
    TToolRun r =
        RunTool({"--import", Dir() + "nothere.dat", Fixture("goods_lo.xlsx"), "--fields", "商品名称"});
    EXPECT_EQ(r.exitCode, 1);
    // The data file error gives the connection line and then a second line naming the missing
    // path.
    EXPECT_EQ(r.err, QStringLiteral("数据库连接失败！\n找不到数据文件“%1”。\n").arg(Dir() + "nothere.dat"));
    r = RunTool({"--import", file, Dir() + "nothere.xlsx", "--fields", "商品名称"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              QStringLiteral("数据导入失败，失败原因：找不到文件“%1”。\n").arg(Dir() + "nothere.xlsx"));
}
