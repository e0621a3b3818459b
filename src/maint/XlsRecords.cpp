// A compound file is a small file system of sectors; its "Workbook" stream holds BIFF8 records. Every value
// record is read here but the shared strings' (LABELSST), which freexl reads.
#include "maint/XlsRecords.h"

#include "maint/NumberFormats.h"
#include "maint/SheetTable.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

struct TBadFile : std::runtime_error {
    TBadFile() : std::runtime_error("xls") {}
};

class TBytes {
public:
    explicit TBytes(const QByteArray& data) : m_data(data) {}
    uint8_t U8(qsizetype at) const {
        Need(at, 1);
        return uint8_t(m_data[at]);
    }
    uint16_t U16(qsizetype at) const { return uint16_t(U8(at) | U8(at + 1) << 8); }
    uint32_t U32(qsizetype at) const { return uint32_t(U16(at)) | uint32_t(U16(at + 2)) << 16; }
    double F64(qsizetype at) const {
        const uint64_t bits = uint64_t(U32(at)) | uint64_t(U32(at + 4)) << 32;
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    QByteArray Mid(qsizetype at, qsizetype n) const {
        Need(at, n);
        return m_data.mid(at, n);
    }
    qsizetype Size() const { return m_data.size(); }

private:
    void Need(qsizetype at, qsizetype n) const {
        if (at < 0 || n < 0 || at + n > m_data.size()) throw TBadFile();
    }
    QByteArray m_data;
};

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;

// The "Workbook" stream of a compound file.
QByteArray WorkbookStream(const QByteArray& file) {
    const TBytes f(file);
    if (file.left(8) != QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) throw TBadFile();
    const int shift = f.U16(0x1E);
    if (shift != 9 && shift != 12) throw TBadFile();
    const qsizetype sector = qsizetype(1) << shift;
    const int miniShift = f.U16(0x20);
    if (miniShift != 6) throw TBadFile(); // small streams live in 64-byte pieces, in every version
    const uint32_t miniCutoff = f.U32(0x38);
    auto sectorAt = [&](uint32_t n) { return (qsizetype(n) + 1) * sector; };

    // The sector allocation table, from the sectors the header and the DIFAT chain list.
    std::vector<uint32_t> fatSectors;
    for (int i = 0; i < 109; ++i) {
        const uint32_t s = f.U32(0x4C + i * 4);
        if (s < 0xFFFFFFFA) fatSectors.push_back(s);
    }
    // A damaged file may chain its sectors in a circle: no chain is longer than the file has sectors.
    // Some writers leave the last sector short of its full size; it counts all the same.
    const uint64_t fileSectors = (uint64_t(file.size()) + uint64_t(sector) - 1) / uint64_t(sector);
    uint32_t difat = f.U32(0x44);
    for (uint64_t guard = 0; difat < 0xFFFFFFFA; ++guard) {
        if (guard >= fileSectors) throw TBadFile();
        const qsizetype at = sectorAt(difat);
        for (qsizetype i = 0; i < sector / 4 - 1; ++i) {
            const uint32_t s = f.U32(at + i * 4);
            if (s < 0xFFFFFFFA) fatSectors.push_back(s);
        }
        difat = f.U32(at + sector - 4);
    }
    if (fatSectors.size() > fileSectors) throw TBadFile();
    auto bigSector = [&](uint32_t n) {
        if (sectorAt(n) >= file.size()) throw TBadFile();
        return file.mid(sectorAt(n), sector); // the last one may be short
    };
    std::vector<uint32_t> fat;
    for (uint32_t s : fatSectors) {
        // Entries past a short last sector's end are free sectors.
        const TBytes entries(bigSector(s));
        for (qsizetype at = 0; at + 4 <= entries.Size(); at += 4)
            fat.push_back(entries.U32(at));
    }

    auto chain = [&](uint32_t start, const std::vector<uint32_t>& table, auto&& read) {
        QByteArray out;
        for (size_t guard = 0; start != kEndOfChain; ++guard) {
            if (start >= table.size() || guard > table.size() || out.size() > file.size()) throw TBadFile();
            out += read(start);
            start = table[start];
        }
        return out;
    };

    const TBytes dir(chain(f.U32(0x30), fat, bigSector));
    uint32_t rootStart = kEndOfChain, bookStart = kEndOfChain;
    uint64_t rootSize = 0, bookSize = 0;
    bool found = false;
    for (qsizetype at = 0; at + 128 <= dir.Size(); at += 128) {
        const int nameBytes = dir.U16(at + 0x40);
        const int type = dir.U8(at + 0x42);
        // A name holds at most 32 UTF-16 units with its terminator; freexl trusts this length and reads
        // past the name when it is larger, so such a file is damaged, not a name to skip.
        if (nameBytes > 64 || nameBytes % 2) throw TBadFile();
        if (nameBytes < 2) continue;
        const QByteArray raw = dir.Mid(at, nameBytes - 2);
        const QString name =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
        if (type == 5) {
            rootStart = dir.U32(at + 0x74);
            rootSize = dir.U32(at + 0x78);
        } else if (type == 2 && !found &&
                   (name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0 ||
                    name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0)) {
            bookStart = dir.U32(at + 0x74);
            bookSize = dir.U32(at + 0x78);
            found = true;
        }
    }
    if (!found) throw TBadFile();
    QByteArray stream;
    if (bookSize < miniCutoff) {
        // Small streams live in 64-byte pieces inside the root entry's stream.
        std::vector<uint32_t> miniFat;
        const QByteArray miniFatBytes =
            f.U32(0x3C) < 0xFFFFFFFA ? chain(f.U32(0x3C), fat, bigSector) : QByteArray();
        const TBytes mf(miniFatBytes);
        for (qsizetype i = 0; i + 4 <= mf.Size(); i += 4)
            miniFat.push_back(mf.U32(i));
        const TBytes mini(chain(rootStart, fat, bigSector).left(qsizetype(rootSize)));
        const qsizetype miniSector = qsizetype(1) << miniShift;
        stream = chain(bookStart, miniFat,
                       [&](uint32_t n) { return mini.Mid(qsizetype(n) * miniSector, miniSector); });
    } else {
        stream = chain(bookStart, fat, bigSector);
    }
    if (uint64_t(stream.size()) < bookSize) throw TBadFile();
    return stream.left(qsizetype(bookSize));
}

QString UnicodeString(const TBytes& b, qsizetype at, qsizetype end) {
    const int count = b.U16(at);
    const bool wide = b.U8(at + 2) & 1;
    const qsizetype n = std::min<qsizetype>(wide ? count * 2 : count, end - at - 3);
    const QByteArray raw = b.Mid(at + 3, n);
    return wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2)
                : QString::fromLatin1(raw);
}

QString ErrorText(int code) {
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    default:
        return QStringLiteral("#N/A");
    }
}

double RkValue(uint32_t rk) {
    double v;
    if (rk & 2) {
        v = double(int32_t(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return rk & 1 ? v / 100 : v;
}

// Whether a formula's parsed expression (reverse Polish tokens) cannot give an empty text: its last
// operation is arithmetic, a comparison, a number or a numeric function, or it joins a non-empty text. A
// script that writes formulas stores "empty text" as the result of every one of them; such a result of
// such a formula was never calculated.
bool NeverEmptyText(const TBytes& b, qsizetype at, qsizetype end) {
    static const std::vector<int> numericFunctions{0, 4, 5, 6, 7, 8, 9, 24, 25, 27, 39, 169, 183, 228};
    int last = -1;
    bool nonEmptyText = false;
    while (at < end) {
        const int id = b.U8(at);
        const int base = id < 0x20 ? id : (id & 0x1F) | 0x20;
        qsizetype size = -1;
        if (base == 0x01 || base == 0x02 || base == 0x23 || base == 0x24 || base == 0x2A || base == 0x2C)
            size = 4;
        else if (base >= 0x03 && base <= 0x16)
            size = 0;
        else if (base == 0x17) {
            const int count = b.U8(at + 1);
            nonEmptyText = nonEmptyText || count > 0;
            size = 2 + qsizetype(count) * (b.U8(at + 2) & 1 ? 2 : 1);
        } else if (base == 0x19) {
            const int kind = b.U8(at + 1);
            size = kind & 0x04 ? 3 + 2 * (qsizetype(b.U16(at + 2)) + 1) : 3;
            if (kind & 0x10) last = 0x100; // a SUM of one argument
            at += 1 + size;
            continue; // jumps and spaces do not change the result
        } else if (base == 0x1C || base == 0x1D)
            size = 1;
        else if (base == 0x1E || base == 0x21 || base == 0x29)
            size = 2;
        else if (base == 0x1F || base == 0x25 || base == 0x2B || base == 0x2D)
            size = 8;
        else if (base == 0x20)
            size = 7;
        else if (base == 0x22)
            size = 3;
        else if (base == 0x26 || base == 0x27 || base == 0x28 || base == 0x39 || base == 0x3A || base == 0x3C)
            size = 6;
        else if (base == 0x3B || base == 0x3D)
            size = 10;
        if (size < 0) return false; // a token not known here: the stored result stands
        if (base == 0x21 || base == 0x22) {
            const int function = b.U16(at + (base == 0x21 ? 1 : 2)) & 0x7FFF;
            last = std::find(numericFunctions.begin(), numericFunctions.end(), function) !=
                           numericFunctions.end()
                       ? 0x100
                       : 0x21;
        } else if (base != 0x15) { // parentheses do not change the result either
            last = base;
        }
        at += 1 + size;
    }
    const bool arithmetic = (last >= 0x03 && last <= 0x07) || (last >= 0x09 && last <= 0x0E) ||
                            (last >= 0x12 && last <= 0x14) || (last >= 0x1D && last <= 0x1F);
    return arithmetic || last == 0x100 || (last == 0x08 && nonEmptyText);
}

struct TSheetEntry {
    uint32_t at;
    QString name;
};

TXlsSheetRecords Scan(const QByteArray& streamBytes) {
    const TBytes b(streamBytes);
    // The globals: number formats, cell styles, the date system and where the first visible worksheet
    // starts (a hidden one only when all are hidden).
    QHash<int, TNumberFormat> formats;
    std::vector<TNumberFormat> styles;
    bool date1904 = false;
    std::optional<TSheetEntry> visible, hidden;
    qsizetype at = 0;
    if (b.U16(0) != 0x0809 || b.U16(4) != 0x0600) throw TBadFile(); // BIFF8 only
    while (at + 4 <= b.Size()) {
        const int type = b.U16(at), len = b.U16(at + 2);
        const qsizetype body = at + 4;
        if (type == 0x000A) break;
        if (type == 0x041E) {
            formats.insert(b.U16(body), ParseNumberFormat(UnicodeString(b, body + 2, body + len)));
        } else if (type == 0x00E0) {
            const int id = b.U16(body + 2);
            styles.push_back(formats.contains(id) ? formats.value(id) : BuiltInFormat(id));
        } else if (type == 0x0022) {
            date1904 = b.U16(body) == 1;
        } else if (type == 0x0085 && b.U8(body + 5) == 0) {
            // The name is a short string: a one-byte length, then its flags and characters.
            const int count = b.U8(body + 6);
            const bool wide = b.U8(body + 7) & 1;
            const QByteArray raw = b.Mid(body + 8, wide ? count * 2 : count);
            const QString name =
                wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2)
                     : QString::fromLatin1(raw);
            std::optional<TSheetEntry>& slot = (b.U8(body + 4) & 3) == 0 ? visible : hidden;
            if (!slot) slot = TSheetEntry{b.U32(body), name};
        }
        at = body + len;
    }
    if (!visible) visible = hidden;
    if (!visible) throw TBadFile();

    TXlsSheetRecords sheet;
    sheet.sheetName = visible->name;
    std::vector<TXlsCellText>& cells = sheet.cells;
    size_t held = 0;
    auto add = [&](uint32_t row, uint16_t column, QString text, bool computed) {
        held += sizeof(TXlsCellText) + 32 + size_t(text.size()) * 2;
        if (held > kSheetHeldLimit) throw ESheetTooLarge();
        cells.push_back({row, column, std::move(text), computed});
    };
    auto number = [&](int style, double v) {
        return FormattedNumber(v, style < int(styles.size()) ? styles[size_t(style)] : TNumberFormat(),
                               date1904);
    };
    at = qsizetype(visible->at);
    bool pendingString = false;
    while (at + 4 <= b.Size()) {
        const int type = b.U16(at), len = b.U16(at + 2);
        const qsizetype body = at + 4;
        if (type == 0x000A) break;
        const uint16_t row = len >= 4 ? b.U16(body) : 0, column = len >= 4 ? b.U16(body + 2) : 0;
        if (type == 0x0006 && len >= 20) {
            pendingString = false;
            QString text;
            if (b.U16(body + 12) == 0xFFFF) {
                const int kind = b.U8(body + 6);
                if (kind == 0)
                    pendingString = true; // the text follows in a STRING record
                else if (kind == 1)
                    text = b.U8(body + 8) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                else if (kind == 2)
                    text = ErrorText(b.U8(body + 8));
                else if (kind == 3 && sheet.missingResult.isEmpty() && len >= 22 &&
                         NeverEmptyText(b, body + 22,
                                        std::min<qsizetype>(body + 22 + b.U16(body + 20), body + len)))
                    sheet.missingResult = CellName(row, column);
            } else {
                text = number(b.U16(body + 4), b.F64(body + 6));
            }
            add(row, column, text, true);
        } else if (type == 0x0207 && pendingString && !cells.empty()) {
            cells.back().text = UnicodeString(b, body, body + len);
            pendingString = false;
        } else if (type == 0x0205 && len >= 8) {
            const bool error = b.U8(body + 7);
            const int value = b.U8(body + 6);
            add(row, column,
                error   ? ErrorText(value)
                : value ? QStringLiteral("TRUE")
                        : QStringLiteral("FALSE"),
                true);
        } else if (type == 0x0203 && len >= 14) {
            add(row, column, number(b.U16(body + 4), b.F64(body + 6)), false);
        } else if (type == 0x027E && len >= 10) {
            add(row, column, number(b.U16(body + 4), RkValue(b.U32(body + 6))), false);
        } else if (type == 0x00BD && len >= 6) {
            for (qsizetype i = 0; 4 + i * 6 + 6 <= len - 2; ++i)
                add(row, uint16_t(column + i),
                    number(b.U16(body + 4 + i * 6), RkValue(b.U32(body + 6 + i * 6))), false);
        } else if ((type == 0x0204 || type == 0x00D6) && len >= 8) {
            // Text cells: plain, and with formatting runs (which Gnumeric and older Excel versions write).
            add(row, column, UnicodeString(b, body + 6, body + len), false);
        }
        at = body + len;
    }
    std::stable_sort(cells.begin(), cells.end(), [](const TXlsCellText& x, const TXlsCellText& y) {
        return x.row != y.row ? x.row < y.row : x.column < y.column;
    });
    return sheet;
}

} // namespace

std::optional<TXlsSheetRecords> ReadXlsSheetRecords(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // A binary workbook is not compressed: one far larger than a goods list is refused before it is held.
    if (file.size() > qint64(kSheetHeldLimit)) throw ESheetTooLarge();
    QByteArray stream;
    try {
        stream = WorkbookStream(file.readAll());
    } catch (const TBadFile&) {
        return std::nullopt;
    }
    // Records that cannot be followed give no cells; freexl's values stand for them.
    try {
        return Scan(stream);
    } catch (const TBadFile&) {
        return TXlsSheetRecords();
    }
}

std::optional<std::vector<TXlsCellText>> ReadXlsFormulaCells(const QString& path) {
    std::optional<TXlsSheetRecords> sheet = ReadXlsSheetRecords(path);
    if (!sheet) return std::nullopt;
    std::vector<TXlsCellText> computed;
    for (TXlsCellText& c : sheet->cells)
        if (c.computed) computed.push_back(std::move(c));
    return computed;
}
