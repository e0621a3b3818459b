// The workbook and CSV readers: what a person sees in each cell becomes the cell's text.
#include "common/UException.h"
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
}
