#include "maint/SheetTable.h"

#include "common/UException.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

std::optional<QString> TSheetTable::Cell(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0) return std::nullopt;
    const size_t begin = m_rowStart[size_t(row)];
    const size_t end = size_t(row) + 1 < m_rowStart.size() ? m_rowStart[size_t(row) + 1] : m_cells.size();
    for (size_t i = begin; i < end; ++i) {
        const TCell& c = m_cells[i];
        if (c.column == uint32_t(column))
            return QString(reinterpret_cast<const QChar*>(m_text.data() + c.offset), qsizetype(c.length));
    }
    return std::nullopt;
}

int TSheetTable::FindColumn(const QString& name) const {
    for (int i = 0; i < Header.size(); ++i)
        if (!Header[i].isEmpty() && Header[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

size_t TSheetTable::HeldBytes() const {
    return m_rowStart.size() * sizeof(uint32_t) + m_cells.size() * sizeof(TCell) +
           m_text.size() * sizeof(char16_t);
}

void TSheetTable::AddRow() {
    if (HeldBytes() > kSheetHeldLimit) throw ESheetTooLarge();
    m_rowStart.push_back(uint32_t(m_cells.size()));
}

void TSheetTable::AddCell(int column, QStringView text) {
    if (text.isEmpty() || column < 0 || column >= Header.size() || m_rowStart.empty()) return;
    if (HeldBytes() + size_t(text.size()) * sizeof(char16_t) > kSheetHeldLimit) throw ESheetTooLarge();
    m_cells.push_back({uint32_t(column), uint32_t(m_text.size()), uint32_t(text.size())});
    m_text.append(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

void TSheetTable::DropEmptyLastRow() {
    if (!m_rowStart.empty() && m_rowStart.back() == m_cells.size()) m_rowStart.pop_back();
}

QString NumberText(double value) {
    if (!std::isfinite(value)) return QString();
    if (value == 0) return QStringLiteral("0");
    // Bar codes and other long codes are whole numbers well inside a double's exact range.
    if (std::floor(value) == value && std::fabs(value) < 1e15) return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QString SerialDateText(double serial, bool timeOnly) {
    // Round to the second first, so that 23:59:59.7 becomes the next day's midnight.
    const qint64 seconds = qint64(std::llround(serial * 86400.0));
    qint64 days = seconds / 86400;
    qint64 rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(rest / 3600, 2, 10, QLatin1Char('0'))
                             .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(rest % 60, 2, 10, QLatin1Char('0'));
    if (timeOnly) return time;
    // Spreadsheets count 1900 as a leap year: their days 1 to 59 (January and February 1900) are one day
    // later than the day numbers from 1899-12-30 that hold from 1 March 1900 on.
    if (days >= 1 && days <= 59) ++days;
    const QString date = QDate(1899, 12, 30).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    return rest ? date + QLatin1Char(' ') + time : date;
}

QString CellName(int row, int column) {
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

QString NoFormulaResultText(const QString& path, const QString& cell) {
    return QStringLiteral("工作簿“%1”的单元格 %2 是公式，但文件中没有保存它的计算结果（文件可能由程序生成，"
                          "从未计算过）。请用电子表格程序打开该文件并保存后再导入。")
        .arg(path, cell);
}

namespace {

TSheetTable ReadByContent(const QString& path) {
    QFile f(path);
    if (!f.exists()) throw EAppError(QStringLiteral("找不到文件“%1”。").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw EAppError(QStringLiteral("无法打开文件“%1”，请检查是否有读取它的权限。详细信息：%2")
                            .arg(path, f.errorString()));
    const QByteArray magic = f.read(8);
    f.close();
    if (magic.startsWith("PK\x03\x04")) return ReadXlsxFile(path);
    if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return ReadXlsFile(path);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt")) return ReadCsvFile(path);
    throw EAppError(QStringLiteral("文件“%1”不是 Excel 工作簿或 CSV 文本").arg(path));
}

} // namespace

TSheetTable ReadSheetFile(const QString& path) {
    // A file that unpacks to more than a goods list can be is refused before it takes the memory; should
    // an allocation fail all the same, the user learns which file it was instead of seeing "bad_alloc".
    try {
        return ReadByContent(path);
    } catch (const ESheetTooLarge&) {
        throw EAppError(QStringLiteral("文件“%1”展开后的内容超过 %2 MB，远多于一份商品资料，无法导入"
                                       "（文件可能已损坏或是恶意构造的）。")
                            .arg(path)
                            .arg(kSheetHeldLimit >> 20));
    } catch (const std::bad_alloc&) {
        throw EAppError(QStringLiteral("内存不足，无法读取文件“%1”。").arg(path));
    }
}
