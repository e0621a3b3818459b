// The first visible worksheet of a binary Excel workbook (".xls", Excel 97 to 2003): the shared strings
// read with freexl, every other value from the records (XlsRecords.h).
#include "maint/SheetTable.h"

#include "common/UException.h"
#include "maint/XlsRecords.h"

#include <QFile>
#include <algorithm>
#include <freexl.h>
#include <utility>

namespace {

// Codes not listed here are shown with their number, so that unexpected failures can still be told
// apart.
QString XlsError(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在");
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_BIFF_INVALID_BOF:
        return QStringLiteral("不是 Excel 97-2003 工作簿");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("文件中没有工作簿");
    case FREEXL_BIFF_PASSWORD:
        return QStringLiteral("工作簿有密码保护");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("文件已损坏或格式不受支持（错误 %1）").arg(code);
    }
}

class TXls {
public:
    explicit TXls(const QString& path) : m_path(path) {
        // freexl receives the path in the local file-name encoding that QFile::encodeName gives.
        const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
        if (rc != FREEXL_OK) {
            // freexl may hand back a handle even when opening fails; it is closed before the
            // throw, because no destructor runs for a half-built object.
            if (m_handle) freexl_close(m_handle);
            throw EAppError(Message(rc));
        }
    }
    ~TXls() { freexl_close(m_handle); }
    // Copying is deleted because two copies would close the same handle twice.
    TXls(const TXls&) = delete;
    TXls& operator=(const TXls&) = delete;
    const void* Handle() const { return m_handle; }
    QString Message(int rc) const {
        return QStringLiteral("无法读取工作簿“%1”：%2").arg(m_path, XlsError(rc));
    }
    void Check(int rc) const {
        if (rc != FREEXL_OK) throw EAppError(Message(rc));
    }

private:
    QString m_path;
    const void* m_handle = nullptr;
};

// Used only for cells the records do not cover. Whole numbers stay whole, doubles go through
// NumberText, and text, date and time cells keep freexl's text.
QString CellText(const FreeXL_CellValue& v) {
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return NumberText(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_TIME:
        return QString::fromUtf8(v.value.text_value);
    case FREEXL_CELL_DATETIME: {
        // A date with a time format at midnight reads as the date alone, as in the other readers.
        QString s = QString::fromUtf8(v.value.text_value);
        // The 9 characters of " 00:00:00" are dropped, which leaves the date alone.
        if (s.endsWith(QLatin1String(" 00:00:00"))) s.chop(9);
        return s;
    }
    default:
        // Empty and other cell types give an empty text, which AddCell takes as an empty cell.
        return QString();
    }
}

} // namespace

TSheetTable ReadXlsFile(const QString& path) {
    // Reading the records first also walks the compound file's structure, so a damaged one is refused
    // before freexl sees it.
    const std::optional<TXlsSheetRecords> records = ReadXlsSheetRecords(path);
    if (!records) throw EAppError(QStringLiteral("无法读取工作簿“%1”：文件已损坏或格式不受支持").arg(path));
    // A formula without a stored result is refused before freexl opens the file.
    if (!records->missingResult.isEmpty()) throw EAppError(NoFormulaResultText(path, records->missingResult));
    const TXls xls(path);
    unsigned int sheets = 0;
    xls.Check(freexl_get_info(xls.Handle(), FREEXL_BIFF_SHEET_COUNT, &sheets));
    if (sheets == 0) throw EAppError(QStringLiteral("无法读取工作簿“%1”：工作簿中没有工作表").arg(path));
    // freexl numbers the sheets its own way; the records name the one to read.
    unsigned short index = 0;
    for (unsigned short i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(xls.Handle(), i, &name) == FREEXL_OK && name &&
            QString::fromUtf8(name) == records->sheetName) {
            index = i;
            break;
        }
    }
    xls.Check(freexl_select_active_worksheet(xls.Handle(), index));
    unsigned int rows = 0;
    unsigned short columns = 0;
    xls.Check(freexl_worksheet_dimensions(xls.Handle(), &rows, &columns));

    const std::vector<TXlsCellText>& cells = records->cells;
    // Binary search, which needs records->cells sorted by row and then column. A cell found in the
    // records takes its text from there; any other cell falls back to CellText.
    auto text = [&](unsigned int row, unsigned short col, const FreeXL_CellValue& v) {
        const auto it =
            std::lower_bound(cells.begin(), cells.end(), std::pair(row, col),
                             [](const TXlsCellText& c, const std::pair<unsigned int, unsigned short>& k) {
                                 return c.row != k.first ? c.row < k.first : c.column < k.second;
                             });
        return it != cells.end() && it->row == row && it->column == col ? it->text : CellText(v);
    };

    TSheetTable table;
    unsigned int row = 0;
    FreeXL_CellValue v;
    // Rows are read until one leaves a non-empty header, so leading empty rows are skipped.
    // Afterwards row points just below the header row.
    for (; row < rows && table.Header.isEmpty(); ++row) {
        QStringList header;
        for (unsigned short col = 0; col < columns; ++col) {
            xls.Check(freexl_get_cell_value(xls.Handle(), row, col, &v));
            header << text(row, col, v);
        }
        // Trailing unnamed columns are cut, so the header, and with it every later row, ends at
        // the last named column.
        while (!header.isEmpty() && header.last().isEmpty())
            header.removeLast();
        table.Header = header;
    }
    for (; row < rows; ++row) {
        table.AddRow();
        // Cells right of the header are not read at all; AddCell would drop them anyway.
        for (unsigned short col = 0; col < columns && col < table.Header.size(); ++col) {
            xls.Check(freexl_get_cell_value(xls.Handle(), row, col, &v));
            table.AddCell(col, text(row, col, v));
        }
        // An empty row is removed straight away, so empty rows never build up. AddRow still checks
        // the size limit each time.
        table.DropEmptyLastRow();
    }
    return table;
}
