// The workbook and CSV readers: what a person sees in each cell becomes the cell's text.
#include "ZipBuilder.h"
#include "common/UException.h"
#include "maint/NumberFormats.h"
#include "maint/SheetTable.h"
#include "maint/XlsRecords.h"
#include "support/TestFixture.h"

#include <QDate>
#include <QFile>
#include <xlsxwriter.h>

void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

QString Fixture(const char* name) {
    return QStringLiteral(BK_FIXTURES) + QString::fromUtf8(name);
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
    out.write(bytes);
}

QByteArray FixtureBytes(const char* name) {
    QFile f(Fixture(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Reads copies of a fixture with one byte changed every step bytes; each is read or refused with a reason
// that names it. Returns how many were refused.
int ReadWithDamagedBytes(const QString& dir, const char* name, qsizetype step) {
    const QByteArray good = FixtureBytes(name);
    EXPECT_FALSE(good.isEmpty());
    int refused = 0;
    for (qsizetype at = 0; at < good.size(); at += step) {
        const QString path = dir + QStringLiteral("flip%1-").arg(at) + QString::fromUtf8(name);
        QByteArray bytes = good;
        bytes[at] = char(bytes[at] ^ 0x5A);
        WriteBytes(path, bytes);
        try {
            ReadSheetFile(path);
        } catch (const EAppError& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.what();
            ++refused;
        }
    }
    return refused;
}

// Rows as "cell|cell|...", an empty cell as "∅".
QStringList Texts(const TSheetTable& t) {
    QStringList rows;
    for (int r = 0; r < t.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t.Header.size(); ++c)
            cells << t.Cell(r, c).value_or(QStringLiteral("∅"));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

const QStringList kHeader{"商品编号", "商品名称", "颜色", "数量", "日期", "备用"};
const QStringList kGoods{"6901234567892|苹果|红|12|2024-03-01|∅",
                         "A-002|香蕉, 大|∅|3.5|2024-03-02 13:45:30|x", "1001|橙子|TRUE|0.3|1999-12-31|∅",
                         "0012|梨\"雪花\"|黄|-7|∅|1234567.125"};

QStringList WithTotals(const QStringList& rows, const QStringList& totals) {
    QStringList out;
    for (int i = 0; i < rows.size(); ++i)
        out << rows[i] + QLatin1Char('|') + totals[i];
    return out;
}

struct TReaderCase {
    const char* file;
    QStringList header;
    QStringList rows;
};

} // namespace

class SheetReaders : public ::testing::TestWithParam<TReaderCase> {};

TEST_P(SheetReaders, ReadTheFirstSheetAsAPersonSeesIt) {
    const TReaderCase& c = GetParam();
    const TSheetTable t = ReadSheetFile(Fixture(c.file));
    EXPECT_EQ(t.Header, c.header);
    EXPECT_EQ(Texts(t), c.rows);
}

const QStringList kCsvGoods{"6901234567892|苹果|红|12|2024-03-01|∅|24",
                            "A-002|香蕉, 大|∅|3.5|2024-03-02 13:45:30|x|7",
                            "1001|橙子|1|0.3|12/31/1999|∅|0.6", "0012|梨\"雪花\"|黄|-7|∅|1234567.125|-14"};

// As LibreOffice and Gnumeric show them (fixtures/README.md), except where the import keeps the value on
// purpose: no grouping commas, currency and percent as their values.
const QStringList kFormatsHeader{"商品编号", "价格", "金额", "整数", "一位",    "负数",
                                 "货币",     "折扣", "日期", "常规", "商品名称"};
const QStringList kFormatsRows{"000456|12.50|1234.50|3|3.1|-007|12.5|0.15|2024-03-01|0.3|甲"};
const QStringList kVisibleSheet{"H-1|看得见的"};

const QStringList kFormulaHeader{"商品编号", "商品名称", "到货", "错误", "空"};
const QStringList kFormulaRows{"F-1|F-1号|2024-05-06|#DIV/0!|∅", "F-2|ab|2024-05-06 06:00:00|#N/A|∅"};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SheetReaders,
    ::testing::Values(TReaderCase{"goods_openpyxl.xlsx", kHeader, kGoods},
                      TReaderCase{"goods_lo.xlsx", kHeader + QStringList{"合计"},
                                  WithTotals(kGoods, {"24", "7", "0.6", "-14"})},
                      TReaderCase{"goods_lo.xls", kHeader + QStringList{"合计"},
                                  WithTotals(kGoods, {"24", "7", "0.6", "-14"})},
                      TReaderCase{"goods_xlwt.xls", kHeader, kGoods},
                      // Formula results of every kind: text, dates by their format, errors, the empty text.
                      TReaderCase{"formulas.xlsx", kFormulaHeader, kFormulaRows},
                      TReaderCase{"formulas.xls", kFormulaHeader, kFormulaRows},
                      // Text files hold what the program that saved them wrote: no types to read.
                      TReaderCase{"goods_utf8.csv", kHeader + QStringList{"合计"}, kCsvGoods},
                      TReaderCase{"goods_utf8_bom.csv", kHeader + QStringList{"合计"}, kCsvGoods},
                      TReaderCase{"goods_gb18030.csv", kHeader + QStringList{"合计"}, kCsvGoods},
                      TReaderCase{"empty_first.xlsx", {}, {}}, TReaderCase{"empty_first.xls", {}, {}},
                      TReaderCase{"header_only.xlsx", {"商品编号", "商品名称"}, {}},
                      TReaderCase{"missing_column.xls", {"商品编号", "颜色"}, {"B-1|蓝"}},
                      // A defined name does not replace the first sheet.
                      TReaderCase{"named_range.xlsx", {"商品编号", "商品名称"}, {"N-1|甲", "N-2|乙"}},
                      TReaderCase{"named_range.xls", {"商品编号", "商品名称"}, {"N-1|甲", "N-2|乙"}},
                      // Zero padding and decimals as the spreadsheet shows them, from four producers.
                      TReaderCase{"formats_openpyxl.xlsx", kFormatsHeader, kFormatsRows},
                      TReaderCase{"formats_lo.xls", kFormatsHeader, kFormatsRows},
                      TReaderCase{"formats_xlwt.xls", kFormatsHeader, kFormatsRows},
                      TReaderCase{"formats_gnumeric.xls", kFormatsHeader, kFormatsRows},
                      // Texts with formatting runs, which Gnumeric writes as their own record kind.
                      TReaderCase{"rich_gnumeric.xls",
                                  {"商品编号", "商品名称", "颜色", "数量"},
                                  {"R-1|粗体苹果|红|12", "R-2|普通香蕉|斜体黄|3.5"}},
                      // The first visible sheet, not a hidden one before it.
                      TReaderCase{"hidden_first.xlsx", {"商品编号", "商品名称"}, kVisibleSheet},
                      TReaderCase{"hidden_first.xls", {"商品编号", "商品名称"}, kVisibleSheet},
                      TReaderCase{"hidden_first_xlwt.xls", {"商品编号", "商品名称"}, kVisibleSheet},
                      // A text that only looks like an escape, escaped once more by the writer.
                      TReaderCase{
                          "escapes_lo.xlsx", {"商品编号", "商品名称"}, {"E-1|x_x0041_y", "E-2|两行\n文字"}},
                      // Text files separated by tabs and semicolons, in UTF-8, GB18030 and UTF-16.
                      TReaderCase{"goods_tab.txt", kHeader + QStringList{"合计"}, kCsvGoods},
                      TReaderCase{"goods_tab_gb18030.txt", kHeader + QStringList{"合计"}, kCsvGoods},
                      TReaderCase{"goods_utf16.txt", kHeader + QStringList{"合计"}, kCsvGoods},
                      TReaderCase{"goods_semicolon.csv", kHeader + QStringList{"合计"}, kCsvGoods},
                      // Dates of a workbook that counts from 1904 fall on the day the sheet shows.
                      TReaderCase{"dates_1904.xlsx",
                                  {"商品编号", "商品名称", "到货"},
                                  {"D-1|甲|2024-03-01", "D-2|乙|1904-01-02 06:00:00"}},
                      TReaderCase{"dates_1904.xls",
                                  {"商品编号", "商品名称", "到货"},
                                  {"D-1|甲|2024-03-01", "D-2|乙|1904-01-02 06:00:00"}}),
    [](const ::testing::TestParamInfo<TReaderCase>& info) { return FileCaseName(info.param.file); });

TEST(NumberText, WholeNumbersPlainOthersShortest) {
    const std::vector<std::pair<double, QString>> cases{{6901234567892.0, "6901234567892"},
                                                        {12.0, "12"},
                                                        {-7.0, "-7"},
                                                        {0.0, "0"},
                                                        {-0.0, "0"},
                                                        {0.1 + 0.2, "0.3"},
                                                        {3.5, "3.5"},
                                                        {1.0 / 3.0, "0.333333333333333"},
                                                        {1234567.125, "1234567.125"},
                                                        {1e20, "1e+20"},
                                                        {0.000001, "1e-06"}};
    for (const auto& [v, text] : cases)
        EXPECT_EQ(NumberText(v), text) << v;
}

TEST(SerialDateText, DatesAndTimesOfDay) {
    EXPECT_EQ(SerialDateText(45352), "2024-03-01");
    EXPECT_EQ(SerialDateText(45352.5), "2024-03-01 12:00:00");
    // rounding to the second may reach the next day
    EXPECT_EQ(SerialDateText(45352.999999), "2024-03-02");
    EXPECT_EQ(SerialDateText(0.75, true), "18:00:00");
    // the days before March 1900, counted with the spreadsheets' 29 February 1900
    EXPECT_EQ(SerialDateText(1), "1900-01-01");
    EXPECT_EQ(SerialDateText(59), "1900-02-28");
    EXPECT_EQ(SerialDateText(61), "1900-03-01");
}

TEST(ParseCsv, QuotesLineBreaksAndEncodings) {
    const QByteArray text = "a,b,c\r\n\"x,1\",\"line1\nline2\",\"\"\"q\"\"\"\r\n,,\r\n1,,3\n";
    TSheetTable t = ParseCsv(text);
    EXPECT_EQ(t.Header, QStringList({"a", "b", "c"}));
    EXPECT_EQ(Texts(t), QStringList({"x,1|line1\nline2|\"q\"", "1|∅|3"}));
    // The same words in GB18030 and in UTF-8 read alike; a last line without its line end counts.
    const QString words = QStringLiteral("名称,数量\n苹果,1");
    const QByteArray gb = QByteArray("\xC3\xFB\xB3\xC6,\xCA\xFD\xC1\xBF\n\xC6\xBB\xB9\xFB,1");
    EXPECT_EQ(Texts(ParseCsv(gb)), Texts(ParseCsv(words.toUtf8())));
    EXPECT_EQ(ParseCsv(gb).Header, QStringList({"名称", "数量"}));
    EXPECT_EQ(Texts(ParseCsv(gb)), QStringList({"苹果|1"}));
}

TEST(ParseCsv, Utf16InEitherByteOrder) {
    const QString text = QStringLiteral("名称,数量\n苹果,1\n");
    QByteArray little("\xFF\xFE", 2), big("\xFE\xFF", 2);
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        little.append(lo).append(hi);
        big.append(hi).append(lo);
    }
    for (const QByteArray& bytes : {little, big}) {
        const TSheetTable t = ParseCsv(bytes);
        EXPECT_EQ(t.Header, QStringList({"名称", "数量"})) << bytes.left(2).toHex().toStdString();
        EXPECT_EQ(Texts(t), QStringList({"苹果|1"})) << bytes.left(2).toHex().toStdString();
    }
}

TEST(FindColumn, ComparesNamesWithoutCase) {
    TSheetTable t = ParseCsv("Color,名称\nred,a\n");
    EXPECT_EQ(t.FindColumn("color"), 0);
    EXPECT_EQ(t.FindColumn("名称"), 1);
    EXPECT_EQ(t.FindColumn("商品名称"), -1);
}

class XlsxWriterWorkbook : public TEmptyFolderTest {};

// libxlsxwriter writes strings inline when it keeps little in memory, and dates by a custom format.
TEST_F(XlsxWriterWorkbook, InlineStringsDatesAndBooleans) {
    const QString path = Dir() + "inline.xlsx";
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "表");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
    lxw_format* builtin = workbook_add_format(wb);
    format_set_num_format_index(builtin, 22);
    worksheet_write_string(ws, 0, 0, "商品名称", nullptr);
    worksheet_write_string(ws, 0, 2, "到货", nullptr);
    worksheet_write_string(ws, 0, 3, "有货", nullptr);
    worksheet_write_string(ws, 1, 0, "甲", nullptr);
    lxw_datetime d{2023, 5, 6, 0, 0, 0};
    worksheet_write_datetime(ws, 1, 2, &d, date);
    worksheet_write_boolean(ws, 1, 3, 0, nullptr);
    worksheet_write_number(ws, 2, 0, 42, nullptr);
    lxw_datetime dt{2023, 5, 6, 8, 30, 0};
    worksheet_write_datetime(ws, 2, 2, &dt, builtin);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const TSheetTable t = ReadSheetFile(path);
    EXPECT_EQ(t.Header, QStringList({"商品名称", "", "到货", "有货"}));
    EXPECT_EQ(Texts(t), QStringList({"甲|∅|2023-05-06|FALSE", "42|∅|2023-05-06 08:30:00|∅"}));
}

// Parts far larger than one read of the zip stream (shared strings and sheet of some hundred kilobytes)
// are read to their ends, whatever sizes the XML reader asks for.
TEST_F(XlsxWriterWorkbook, ALargeWorkbookIsReadWhole) {
    const QString path = Dir() + "large.xlsx";
    const int rows = 20000;
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "商品");
    worksheet_write_string(ws, 0, 0, "商品名称", nullptr);
    worksheet_write_string(ws, 0, 1, "数量", nullptr);
    for (int i = 0; i < rows; ++i) {
        worksheet_write_string(ws, lxw_row_t(i + 1), 0,
                               QStringLiteral("商品%1号").arg(i).toUtf8().constData(), nullptr);
        worksheet_write_number(ws, lxw_row_t(i + 1), 1, i, nullptr);
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const TSheetTable t = ReadSheetFile(path);
    EXPECT_EQ(t.Header, QStringList({"商品名称", "数量"}));
    ASSERT_EQ(t.RowCount(), rows);
    for (const int i : {0, 1, 4567, rows / 2, rows - 1}) {
        EXPECT_EQ(t.Cell(i, 0), QStringLiteral("商品%1号").arg(i)) << i;
        EXPECT_EQ(t.Cell(i, 1), QString::number(i)) << i;
    }
}

TEST_F(XlsxWriterWorkbook, UnreadableFilesNameTheReason) {
    const QString junk = Dir() + "junk.xlsx";
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04 not really a zip");
    f.close();
    for (const QString& path : {junk, Dir() + "missing.xls", Dir() + "notes.doc"}) {
        try {
            ReadSheetFile(path);
            ADD_FAILURE() << path.toStdString();
        } catch (const EAppError& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.what();
        }
    }
}

// A damaged binary workbook is refused with a reason or read as a table, never read past its bounds
// (scripts/sanitize.sh runs this under AddressSanitizer): the compound file's structure is walked before
// freexl, which trusts the lengths it finds, sees the file.
TEST_F(XlsxWriterWorkbook, DamagedBinaryWorkbooksNeverCrash) {
    const QByteArray whole = FixtureBytes("formulas.xls");
    ASSERT_FALSE(whole.isEmpty());
    const auto cells = ReadXlsFormulaCells(Fixture("formulas.xls"));
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells->size(), 8u);
    int refused = 0;
    for (qsizetype cut = 0; cut < whole.size(); cut += 97) {
        const QString path = Dir() + QStringLiteral("cut%1.xls").arg(cut);
        QByteArray bytes = whole.left(cut);
        bytes += QByteArray(whole.size() - cut, '\xFF'); // the rest overwritten
        WriteBytes(path, bytes);
        const bool sound = ReadXlsFormulaCells(path).has_value();
        try {
            ReadSheetFile(path);
        } catch (const EAppError& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.what();
            ++refused;
            continue;
        }
        EXPECT_TRUE(sound) << "a workbook whose structure cannot be followed was read, cut at " << cut;
    }
    EXPECT_GT(refused, 0);
    // Single damaged bytes anywhere, in the structure or in the records.
    ReadWithDamagedBytes(Dir(), "formulas.xls", 13);
    ReadWithDamagedBytes(Dir(), "goods_xlwt.xls", 13);
    // Formatted-text and RK records, number formats and the tokens of formulas without results.
    ReadWithDamagedBytes(Dir(), "rich_gnumeric.xls", 11);
    ReadWithDamagedBytes(Dir(), "formats_gnumeric.xls", 11);
    ReadWithDamagedBytes(Dir(), "no_result.xls", 11);
}

// Writers may leave the file's last sector short of its size; freexl reads such a file, and so does the
// walk of the structure before it.
TEST_F(XlsxWriterWorkbook, AShortLastSectorIsNoDamage) {
    for (const char* name : {"formulas.xls", "goods_lo.xls"}) {
        SCOPED_TRACE(name);
        const QByteArray whole = FixtureBytes(name);
        ASSERT_TRUE(whole.endsWith(QByteArray(8, '\0')));
        const QString path = Dir() + QStringLiteral("short-") + QString::fromUtf8(name);
        WriteBytes(path, whole.chopped(8));
        const TSheetTable full = ReadSheetFile(Fixture(name));
        const TSheetTable shorter = ReadSheetFile(path);
        EXPECT_EQ(shorter.Header, full.Header);
        EXPECT_EQ(Texts(shorter), Texts(full));
        EXPECT_GT(full.RowCount(), 0);
    }
}

// A directory entry whose name claims more than its 64 bytes: freexl would read past the name on its
// stack, so the file is refused as damaged before it gets there.
TEST_F(XlsxWriterWorkbook, ADirectoryNameLongerThanItsEntryIsRefused) {
    QByteArray bytes = FixtureBytes("formulas.xls");
    ASSERT_FALSE(bytes.isEmpty());
    const auto u32 = [&](int at) {
        return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 |
               quint32(quint8(bytes[at + 2])) << 16 | quint32(quint8(bytes[at + 3])) << 24;
    };
    const qsizetype root = (qsizetype(u32(0x30)) + 1) * 512; // the first directory sector, 512-byte sectors
    ASSERT_LT(root + 128, bytes.size());
    for (const int nameBytes : {66, 0x4000, 0xFFFF}) {
        SCOPED_TRACE(nameBytes);
        bytes[root + 0x40] = char(nameBytes & 0xFF);
        bytes[root + 0x41] = char(nameBytes >> 8);
        const QString path = Dir() + QStringLiteral("name%1.xls").arg(nameBytes);
        WriteBytes(path, bytes);
        EXPECT_FALSE(ReadXlsFormulaCells(path).has_value());
        try {
            ReadSheetFile(path);
            ADD_FAILURE() << "read";
        } catch (const EAppError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("无法读取工作簿“%1”：文件已损坏或格式不受支持").arg(path));
        }
    }
}

// A damaged zip or XML part ends the reading with a reason instead of waiting for data that never comes.
TEST_F(XlsxWriterWorkbook, DamagedOpenXmlWorkbooksEndWithAReason) {
    EXPECT_GT(ReadWithDamagedBytes(Dir(), "formulas.xlsx", 61), 0);
    EXPECT_GT(ReadWithDamagedBytes(Dir(), "formats_openpyxl.xlsx", 53), 0);
}

TEST(NumberFormats, DigitsFormatsAsShownOthersAsTheValue) {
    struct TCase {
        double value;
        const char* code;
        const char* text;
    };
    const std::vector<TCase> cases{{456, "000000", "000456"},
                                   {12.5, "0.00", "12.50"},
                                   {1234.5, "#,##0.00", "1234.50"},
                                   {2.5, "0", "3"},
                                   {-2.5, "0", "-3"},
                                   {3.14159, "0.0", "3.1"},
                                   {-7, "000", "-007"},
                                   {1.005, "0.00", "1.01"},
                                   {0.5, "#.##", "0.5"},
                                   {3, "0.0#", "3.0"},
                                   {3.456, "0.0#", "3.46"},
                                   {999.996, "0.00", "1000.00"},
                                   {-0.001, "0.00", "0.00"},
                                   {12.5, "\"¥\"#,##0.00", "12.5"},
                                   {0.15, "0%", "0.15"},
                                   {12.5, "[$¥-804]#,##0.00", "12.5"},
                                   {1500, "0,", "1500"},
                                   {-5, "0.00;(0.00)", "-5"},
                                   {-5, "0.00;[Red]-0.00", "-5.00"},
                                   {7, "0;-0;;@", "7"},
                                   {45352, "yyyy-mm-dd", "2024-03-01"},
                                   {0.1 + 0.2, "General", "0.3"},
                                   {6901234567892, "0", "6901234567892"}};
    for (const TCase& c : cases)
        EXPECT_EQ(FormattedNumber(c.value, ParseNumberFormat(QString::fromUtf8(c.code)), false),
                  QString::fromUtf8(c.text))
            << c.code << " " << c.value;
    // A code of a million zeros pads no further than a spreadsheet would.
    EXPECT_EQ(FormattedNumber(1.5, ParseNumberFormat("0." + QString(1000000, '0')), false),
              "1.5" + QString(29, '0'));
    EXPECT_EQ(FormattedNumber(456, BuiltInFormat(1), false), "456");
    EXPECT_EQ(FormattedNumber(12.5, BuiltInFormat(4), false), "12.50");
    EXPECT_EQ(FormattedNumber(0.15, BuiltInFormat(9), false), "0.15");
}

TEST(ParseCsv, SeparatorComesFromTheHeaderLine) {
    struct TCase {
        QByteArray bytes;
        QStringList header;
        QStringList rows;
    };
    const std::vector<TCase> cases{
        {"a\tb\tc\n1,5\t2;3\t\n", {"a", "b", "c"}, {"1,5|2;3|∅"}},
        {"a;b;\"c;d\"\n1,5;x;\n", {"a", "b", "c;d"}, {"1,5|x|∅"}},
        {"a,b\n1;2,3\n", {"a", "b"}, {"1;2|3"}},
        {"名称\n苹果\n", {"名称"}, {"苹果"}},
        // A quote inside a field is text; only a field's first character opens a quoted field.
        {"a,b\n5\" 屏,\"x\"\"y\"\n", {"a", "b"}, {"5\" 屏|x\"y"}},
        // UTF-16 with its mark, as "Unicode text" is saved: tabs.
        {QByteArray("\xFF\xFE", 2) +
             QByteArray(reinterpret_cast<const char*>(u"名称\t数量\r\n苹果\t1\r\n"), 24),
         {"名称", "数量"},
         {"苹果|1"}},
        // NULs are dropped, in the header and in the values.
        {QByteArray("a,b\nx\0y,\0\n", 11), {"a", "b"}, {"xy|∅"}},
    };
    for (const TCase& c : cases) {
        const TSheetTable t = ParseCsv(c.bytes);
        EXPECT_EQ(t.Header, c.header) << c.bytes.toStdString();
        EXPECT_EQ(Texts(t), c.rows) << c.bytes.toStdString();
    }
}

// A file that cannot be read faithfully is refused with a reason that names it; nothing is guessed.
TEST_F(XlsxWriterWorkbook, RefusalsNameTheFileAndTheReason) {
    const auto text = [&](const char* name, const QByteArray& bytes) {
        const QString path = Dir() + QString::fromUtf8(name);
        WriteBytes(path, bytes);
        return path;
    };
    const QString badRef = Dir() + "badref.xlsx";
    ASSERT_TRUE(
        WriteZip(badRef, WorkbookParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>商品名称</t></is></c>"
                                       "</row><row r=\"3\"><c r=\"ZZZZZZZZZZZZ3\"><v>1</v></c></row>",
                                       false, false)));
    const QString wideRef = Dir() + "wideref.xlsx";
    ASSERT_TRUE(WriteZip(wideRef, WorkbookParts("<row><c r=\"XFE1\"><v>1</v></c></row>", false, false)));
    struct TCase {
        QString path;
        QString message;
    };
    const QString quote = text("quote.csv", "商品名称,颜色\n苹果,红\n\"香蕉,黄\n梨,绿\n");
    const QString empty = text("empty.csv", "");
    const QString bomOnly = text("bom.txt", "\xEF\xBB\xBF");
    const QString blank = text("blank.csv", "\xEF\xBB\xBF\r\n,,\r\n");
    const std::vector<TCase> cases{
        {Fixture("no_result.xlsx"), NoFormulaResultText(Fixture("no_result.xlsx"), "D2")},
        {Fixture("no_result.xls"), NoFormulaResultText(Fixture("no_result.xls"), "D2")},
        {badRef, QStringLiteral("无法读取工作簿“%1”：单元格引用“ZZZZZZZZZZZZ3”无效，文件已损坏").arg(badRef)},
        {wideRef, QStringLiteral("无法读取工作簿“%1”：单元格引用“XFE1”无效，文件已损坏").arg(wideRef)},
        {quote, QStringLiteral("无法读取文件“%1”：第 3 行的引号没有结束，其后的内容无法分成单元格。"
                               "请检查该行的引号是否成对。")
                    .arg(quote)},
        {empty, QStringLiteral("文件“%1”中没有可导入的内容（文件是空的）。").arg(empty)},
        {bomOnly, QStringLiteral("文件“%1”中没有可导入的内容（文件是空的）。").arg(bomOnly)},
        {blank, QStringLiteral("文件“%1”中没有可导入的内容（文件是空的）。").arg(blank)},
        {Dir() + "missing.xlsx", QStringLiteral("找不到文件“%1”。").arg(Dir() + "missing.xlsx")},
    };
    for (const TCase& c : cases) {
        try {
            ReadSheetFile(c.path);
            ADD_FAILURE() << "read " << c.path.toStdString();
        } catch (const EAppError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// libzip's and the XML reader's failures are explained in Chinese; their own words follow as the detail.
TEST_F(XlsxWriterWorkbook, ZipAndXmlFailuresSpeakChinese) {
    const QString notZip = Dir() + "notzip.xlsx";
    WriteBytes(notZip, QByteArray("PK\x03\x04 not really a zip"));
    const QString badXml = Dir() + "badxml.xlsx";
    ASSERT_TRUE(WriteZip(badXml, WorkbookParts("<row><c><v>1</v></row>", false, false)));
    const QString noPart = Dir() + "nopart.xlsx";
    std::vector<TZipPart> parts = WorkbookParts("", false, false);
    parts.pop_back();
    ASSERT_TRUE(WriteZip(noPart, parts));
    const std::vector<std::pair<QString, QString>> cases{
        {notZip,
         QStringLiteral("无法读取工作簿“%1”：不是 Excel 工作簿，或文件已损坏。详细信息：").arg(notZip)},
        {badXml,
         QStringLiteral(
             "无法读取工作簿“%1”：部件 xl/worksheets/sheet1.xml 的内容不是完好的 XML，文件已损坏。详细信息：")
             .arg(badXml)},
        {noPart, QStringLiteral(
                     "无法读取工作簿“%1”：缺少部件 xl/worksheets/sheet1.xml，文件已损坏或不是 Excel 工作簿")
                     .arg(noPart)},
    };
    for (const auto& [path, start] : cases) {
        try {
            ReadSheetFile(path);
            ADD_FAILURE() << path.toStdString();
        } catch (const EAppError& e) {
            EXPECT_TRUE(e.Message().startsWith(start)) << e.what();
        }
    }
}
