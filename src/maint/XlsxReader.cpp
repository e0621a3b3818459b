// The first visible worksheet of an Office Open XML workbook: a zip of XML parts (ZipParts.h) read with
// Qt's stream reader.
#include "maint/NumberFormats.h"
#include "maint/SheetTable.h"
#include "maint/ZipParts.h"

#include "common/UException.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>
#include <memory>

namespace {

QString BadFile(const QString& path, const QString& why) {
    return BadWorkbookText(path, why);
}

// Excel writes characters that XML cannot hold, and a "_x" that could be read as one, as "_xHHHH_"
// ("_x000D_" is a carriage return, "_x005F_" the underscore that keeps the next "_x" literal).
QString DecodeEscapes(const QString& s) {
    // Strings without "_x" are returned as they are, so the common case builds no copy.
    if (!s.contains(QLatin1String("_x"))) return s;
    QString out;
    out.reserve(s.size());
    const auto hex = [](QChar c) { return c.isDigit() || QStringLiteral("abcdefABCDEF").contains(c); };
    for (qsizetype i = 0; i < s.size(); ++i) {
        // An escape is exactly seven characters, "_xHHHH_", so index i + 6 must exist and hold the
        // closing underscore.
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') &&
            s[i + 6] == QLatin1Char('_') && hex(s[i + 2]) && hex(s[i + 3]) && hex(s[i + 4]) &&
            hex(s[i + 5])) {
            // Four hex digits always fit in one UTF-16 unit; "_x000D_" gives 0x000D, a carriage
            // return.
            out += QChar(char16_t(s.mid(i + 2, 4).toUInt(nullptr, 16)));
            // Together with the loop's ++i, this skips all seven characters. In "_x005F_x000D_",
            // the first escape becomes "_" and scanning resumes at the "x" that follows it, so
            // "x000D_" is copied literally and the result is "_x000D_".
            i += 6;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Relationship targets of a part, by id, resolved against the part's folder.
struct TRel {
    QString type;
    QString target;
};

// "xl/workbook.xml" gives "xl/"; a name without a slash, including the empty package name, gives
// the empty folder, which is the package root.
QString PartFolder(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString ResolveTarget(const QString& folder, const QString& target) {
    // A leading slash makes the target absolute from the package root, so the folder is ignored.
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    QStringList parts = (folder + target).split(QLatin1Char('/'));
    QStringList out;
    // Each ".." drops the previous segment and each "." is dropped, so "xl/worksheets/" with
    // "../media/a.png" becomes "xl/media/a.png".
    for (const QString& p : parts) {
        if (p == QLatin1String(".."))
            out.removeLast();
        else if (p != QLatin1String("."))
            out << p;
    }
    return out.join(QLatin1Char('/'));
}

QHash<QString, TRel> ReadRels(const TZip& zip, const QString& part) {
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the empty part name gives
    // "_rels/.rels", the package's own relationships, which ReadWorkbook uses to find the
    // workbook.
    const QString relsName = PartFolder(part) + QStringLiteral("_rels/") + part.mid(PartFolder(part).size()) +
                             QStringLiteral(".rels");
    QHash<QString, TRel> rels;
    const std::unique_ptr<QIODevice> device = zip.Open(relsName, kSmallPartLimit, true);
    // A part without relationships gives an empty map rather than an error.
    if (!device) return rels;
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")) {
            const auto a = xml.attributes();
            QString target = a.value(QLatin1String("Target")).toString();
            // External targets are addresses outside the package, so they are kept exactly as
            // written.
            if (a.value(QLatin1String("TargetMode")) != QLatin1String("External"))
                target = ResolveTarget(PartFolder(part), target);
            rels.insert(a.value(QLatin1String("Id")).toString(),
                        {a.value(QLatin1String("Type")).toString(), target});
        }
    }
    zip.Check(xml, device.get(), relsName);
    return rels;
}

QString RelOfType(const QHash<QString, TRel>& rels, QLatin1String typeEnd) {
    // The first target whose type ends with the suffix wins; QHash order is unspecified, so when
    // several relationships match, which one is returned is not fixed.
    for (const TRel& r : rels)
        if (r.type.endsWith(typeEnd)) return r.target;
    return {};
}

// The text of an element with rich-text runs: every <t> except phonetic guides (<rPh>).
QString ReadRichText(QXmlStreamReader& xml) {
    // The starting element's own name is kept so the loop stops at its matching end tag, whatever
    // element (si or is) it was called on.
    const QString end = xml.name().toString();
    QString text;
    // A depth counter, not a flag, so text stays suppressed until every open rPh has closed.
    int phonetic = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && !phonetic)
                text += DecodeEscapes(xml.readElementText());
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// Excel keeps at most 64,000 cell formats; a styles part with more is damaged or built to exhaust memory.
constexpr size_t kMaxFormats = 65536;

// The number format of every cell style (index into cellXfs).
std::vector<TNumberFormat> ReadStyles(const TZip& zip, const QString& part) {
    std::vector<TNumberFormat> formats;
    if (part.isEmpty()) return formats;
    const std::unique_ptr<QIODevice> device = zip.Open(part, kSmallPartLimit, true);
    if (!device) return formats;
    QXmlStreamReader xml(device.get());
    QHash<int, TNumberFormat> custom;
    bool inCellXfs = false;
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            // Checked before each element is handled, so neither the custom map nor the style
            // vector grows past kMaxFormats entries.
            if (custom.size() >= qsizetype(kMaxFormats) || formats.size() >= kMaxFormats)
                throw EAppError(
                    BadFile(zip.Path(), QStringLiteral("单元格格式多于 %1 个，文件已损坏").arg(kMaxFormats)));
            if (name == QLatin1String("numFmt")) {
                const auto a = xml.attributes();
                // A custom code replaces the built-in format with the same id; a missing numFmtId
                // reads as 0.
                custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                              ParseNumberFormat(a.value(QLatin1String("formatCode")).toString()));
            } else if (name == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (name == QLatin1String("xf") && inCellXfs) {
                // Only xf elements inside cellXfs are counted, so a format's position in the
                // vector equals the style index that cells give in their s attribute.
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                formats.push_back(custom.contains(id) ? custom.value(id) : BuiltInFormat(id));
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    zip.Check(xml, device.get(), part);
    return formats;
}

// The shared strings in one block: a workbook may hold millions of them.
class TSharedStrings {
public:
    void Add(const QString& s) {
        // The check runs before the string is appended, so the held size can pass half of
        // kSheetHeldLimit by at most one string before the next Add throws.
        if (m_text.size() * sizeof(char16_t) + m_start.size() * sizeof(uint32_t) > kSheetHeldLimit / 2)
            throw ESheetTooLarge();
        // Each string is stored as an offset into one shared buffer; a string ends where the next
        // one starts, or at the buffer's end for the last.
        m_start.push_back(uint32_t(m_text.size()));
        m_text.append(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
    }
    size_t Size() const { return m_start.size(); }
    // At has no bounds check; the caller checks the index against Size first.
    QString At(size_t i) const {
        const size_t end = i + 1 < m_start.size() ? m_start[i + 1] : m_text.size();
        return QString(reinterpret_cast<const QChar*>(m_text.data() + m_start[i]),
                       qsizetype(end - m_start[i]));
    }

private:
    std::u16string m_text;
    std::vector<uint32_t> m_start;
};

TSharedStrings ReadSharedStrings(const TZip& zip, const QString& part) {
    TSharedStrings strings;
    if (part.isEmpty()) return strings;
    const std::unique_ptr<QIODevice> device = zip.Open(part, kLargePartLimit, true);
    if (!device) return strings;
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings.Add(ReadRichText(xml));
    }
    zip.Check(xml, device.get(), part);
    return strings;
}

// "AB12" → column 27 and row 11 (both from 0); false for anything a sheet of 16,384 columns and 1,048,576
// rows cannot hold.
bool ParseCellRef(QStringView ref, int& column, int& row) {
    qsizetype i = 0;
    column = 0;
    // At most four ASCII letters, read as base 26 with A = 1 and lower case accepted. "AB" gives 1
    // × 26 + 2 = 28, which becomes 27 after the decrement. The last allowed column, "XFD", gives
    // 24 × 676 + 6 × 26 + 4 = 16384.
    for (; i < ref.size() && i < 4 && ref[i].isLetter() && ref[i].unicode() < 128; ++i)
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
    if (i == 0 || column > 16384) return false;
    --column;
    bool ok = false;
    const QStringView digits = ref.mid(i);
    // More than seven digits is refused before conversion, so toInt cannot overflow. A fifth
    // letter lands among the digits and makes the conversion fail.
    row = digits.size() <= 7 ? digits.toInt(&ok) : 0;
    if (!ok || row < 1 || row > 1048576) return false;
    --row;
    return true;
}

QString IsoDateText(const QString& iso) {
    // A full ISO date-time becomes "yyyy-MM-dd", with " hh:mm:ss" added only when the time is not
    // midnight; milliseconds are dropped.
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // A value that is not a valid date-time falls back to its first ten characters read as a
        // date; if that also fails, the raw text is shown.
        const QDate d = QDate::fromString(iso.left(10), Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : iso;
    }
    const QTime t = dt.time();
    const QString date = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return t == QTime(0, 0) ? date : date + t.toString(QStringLiteral(" hh:mm:ss"));
}

struct TWorkbookInfo {
    QString sheetPart;
    QString stylesPart;
    QString stringsPart;
    bool date1904 = false;
};

TWorkbookInfo ReadWorkbook(const TZip& zip) {
    const QString& path = zip.Path();
    QString book = RelOfType(ReadRels(zip, QString()), QLatin1String("/officeDocument"));
    // The conventional location is used when the package relationships name no office document.
    if (book.isEmpty()) book = QStringLiteral("xl/workbook.xml");
    const QHash<QString, TRel> rels = ReadRels(zip, book);
    TWorkbookInfo info;
    info.stylesPart = RelOfType(rels, QLatin1String("/styles"));
    info.stringsPart = RelOfType(rels, QLatin1String("/sharedStrings"));
    const std::unique_ptr<QIODevice> device = zip.Open(book, kSmallPartLimit);
    QXmlStreamReader xml(device.get());
    QString firstHidden;
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("workbookPr")) {
            const auto v = a.value(QLatin1String("date1904"));
            // date1904 is an XML boolean, so both "1" and "true" mean the 1904 date system.
            info.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet")) {
            QString id;
            // Attributes are matched by local name, so the relationship id is found whatever
            // prefix its namespace uses.
            for (const QXmlStreamAttribute& attr : a)
                if (attr.name() == QLatin1String("id")) id = attr.value().toString();
            const TRel rel = rels.value(id);
            // An id missing from the relationships gives an empty TRel, whose type fails this
            // test, so the sheet is skipped.
            if (!rel.type.endsWith(QLatin1String("/worksheet"))) continue; // chart sheets hold no cells
            // The first sheet the user sees; a hidden one only when all are hidden. Defined names are not
            // tables here: a named range never takes the place of the first sheet, in either workbook format.
            if (a.value(QLatin1String("state")).isEmpty() ||
                a.value(QLatin1String("state")) == QLatin1String("visible")) {
                // Reading stops at the first visible sheet. Hidden sheets before it are only
                // remembered, the first of them as a fallback.
                info.sheetPart = rel.target;
                break;
            }
            if (firstHidden.isEmpty()) firstHidden = rel.target;
        }
    }
    zip.Check(xml, device.get(), book);
    if (info.sheetPart.isEmpty()) info.sheetPart = firstHidden;
    if (info.sheetPart.isEmpty()) throw EAppError(BadFile(path, QStringLiteral("工作簿中没有工作表")));
    return info;
}

} // namespace

TSheetTable ReadXlsxFile(const QString& path) {
    const TZip zip(path);
    const TWorkbookInfo info = ReadWorkbook(zip);
    const std::vector<TNumberFormat> styles = ReadStyles(zip, info.stylesPart);
    const TSharedStrings strings = ReadSharedStrings(zip, info.stringsPart);

    TSheetTable table;
    // The first row with any non-empty cell becomes the header. Earlier rows that are empty, or
    // that hold only empty texts, are discarded one by one as their end tag clears the header.
    bool headerDone = false;
    QStringList header;
    int nextColumn = 0;
    int rowIndex = -1;
    const std::unique_ptr<QIODevice> device = zip.Open(info.sheetPart, kLargePartLimit);
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("row")) {
            if (!headerDone) {
                // Trailing empty header cells are dropped. A row whose cells are all empty
                // therefore leaves the header empty and does not count as the header.
                while (!header.isEmpty() && header.last().isEmpty())
                    header.removeLast();
                if (!header.isEmpty()) {
                    table.Header = header;
                    headerDone = true;
                }
                header.clear();
            } else {
                // Rows after the header are added on their start tag and removed at their end tag
                // if they turned out empty, so blank rows never reach the table.
                table.DropEmptyLastRow();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("row")) {
            nextColumn = 0;
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            // A valid 1-based r attribute is converted to 0-based. A missing or out-of-range one
            // follows the previous row, so after row index 4 the next row gets index 5.
            rowIndex = ok && r >= 1 && r <= 1048576 ? r - 1 : rowIndex + 1;
            if (headerDone) table.AddRow();
            continue;
        }
        if (xml.name() != QLatin1String("c")) continue;
        const auto a = xml.attributes();
        const auto ref = a.value(QLatin1String("r"));
        // A cell without r takes the column after the previous cell in the same row; nextColumn is
        // reset to 0 at each row start.
        int column = nextColumn;
        // The parsed row is used only to name the cell in messages; the cell still goes into the
        // row currently being read.
        int refRow = rowIndex;
        if (!ref.isEmpty() && !ParseCellRef(ref, column, refRow))
            throw EAppError(
                BadFile(path, QStringLiteral("单元格引用“%1”无效，文件已损坏").arg(ref.toString())));
        // ParseCellRef caps columns at 16383, so this is reached only when cells without
        // references count past the last column.
        if (column >= 16384)
            throw EAppError(BadFile(path, QStringLiteral("一行的单元格多于 16384 个，文件已损坏")));
        nextColumn = column + 1;
        const QString type = a.value(QLatin1String("t")).toString();
        // A missing s attribute reads as 0, the first cell style.
        const int style = a.value(QLatin1String("s")).toInt();
        QString raw;
        bool haveValue = false;
        bool formula = false;
        // The cell's children: <f> (its result is in <v>), <v>, <is>.
        while (!xml.atEnd() && !xml.hasError()) {
            const auto t = xml.readNext();
            if (t == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("v")) {
                    raw = xml.readElementText();
                    haveValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    raw = ReadRichText(xml);
                    haveValue = true;
                } else {
                    // A formula's text is skipped; only its presence is recorded, to check the
                    // stored result below.
                    formula = formula || xml.name() == QLatin1String("f");
                    xml.skipCurrentElement();
                }
            } else if (t == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                break;
        }
        // A script writes formulas without results; only a text result may be empty.
        if (formula && (!haveValue || (raw.isEmpty() && type != QLatin1String("str") &&
                                       type != QLatin1String("inlineStr"))))
            throw EAppError(NoFormulaResultText(path, CellName(refRow, column)));
        // A cell with neither v nor is adds nothing, and its column is simply absent.
        if (!haveValue) continue;
        QString text;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = raw.toInt(&ok);
            // The index must name an existing shared string; At itself does not check.
            if (!ok || i < 0 || size_t(i) >= strings.Size())
                throw EAppError(BadFile(path, QStringLiteral("共享字符串 %1 不存在，文件已损坏").arg(raw)));
            text = strings.At(size_t(i));
        } else if (type == QLatin1String("str")) {
            text = DecodeEscapes(raw);
        } else if (type == QLatin1String("inlineStr") || type == QLatin1String("e")) {
            text = raw;
        } else if (type == QLatin1String("b")) {
            // Only "1", after trimming, is true; every other value reads as FALSE.
            text = raw.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type == QLatin1String("d")) {
            text = IsoDateText(raw.trimmed());
        } else {
            bool ok = false;
            const double v = raw.toDouble(&ok);
            if (!ok) {
                text = raw;
            } else {
                const TNumberFormat format =
                    style >= 0 && size_t(style) < styles.size() ? styles[size_t(style)] : TNumberFormat();
                text = FormattedNumber(v, format, info.date1904);
            }
        }
        if (!headerDone) {
            // Header cells are padded with empty texts up to the cell's column, so a header row
            // with gaps keeps each name in its column.
            while (header.size() <= column)
                header << QString();
            header[column] = text;
        } else {
            table.AddCell(column, text);
        }
    }
    zip.Check(xml, device.get(), info.sheetPart);
    table.DropEmptyLastRow();
    return table;
}
