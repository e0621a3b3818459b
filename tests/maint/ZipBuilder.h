/*
 * Writes zip packages whose parts are a head, a unit repeated count times, and a tail. Each part
 * becomes a libzip function source whose callback produces bytes on demand through a TRepeat
 * cursor, so the repeated body is never built in memory. libzip reads the sources during
 * zip_close, so the parts vector must stay alive until WriteZip returns. WorkbookParts supplies
 * the four parts of a one-sheet spreadsheet package, and adds relationships to shared strings and
 * styles when asked.
 */
#pragma once
// Workbooks built part by part for the tests of damaged and hostile files: parts given whole, or repeated
// pieces produced as libzip asks for them, so that a part of a gigabyte never lives in the test's memory.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include <zip.h>

struct TZipPart {
    QString name;
    QByteArray head;
    QByteArray unit; // repeated count times between head and tail
    qint64 count = 0;
    QByteArray tail;
};

namespace zip_builder {

// Read cursor over one part. For example, head 10, unit 3, count 4 and tail 2 give a Size of 10 +
// 12 + 2 = 24.
struct TRepeat {
    const TZipPart* part;
    qint64 pos = 0;
    qint64 Size() const { return part->head.size() + part->unit.size() * part->count + part->tail.size(); }
    // With the same example, i = 15 falls 5 bytes into the body, so it returns unit[5 % 3], which
    // is unit[2]. i = 22 returns tail[0].
    char At(qint64 i) const {
        if (i < part->head.size()) return part->head[i];
        i -= part->head.size();
        if (i < part->unit.size() * part->count) return part->unit[i % part->unit.size()];
        return part->tail[i - part->unit.size() * part->count];
    }
};

inline zip_int64_t Produce(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* r = static_cast<TRepeat*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // Reset on every open, so libzip can read a part again from the start.
        r->pos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Clamps the read to what is left. At the end n is 0, and returning 0 tells libzip the
        // data is done.
        const qint64 n = std::min<qint64>(qint64(len), r->Size() - r->pos);
        char* out = static_cast<char*>(data);
        const TZipPart& p = *r->part;
        const qint64 body = p.unit.size() * p.count;
        for (qint64 i = 0; i < n;) {
            const qint64 at = r->pos + i;
            if (at >= p.head.size() && at - p.head.size() < body) {
                // Whole runs of the repeated piece at once: the parts are hundreds of megabytes.
                const qint64 in = (at - p.head.size()) % p.unit.size();
                const qint64 take =
                    std::min({qint64(p.unit.size()) - in, n - i, body - (at - p.head.size())});
                std::memcpy(out + i, p.unit.constData() + in, size_t(take));
                i += take;
            } else {
                // Head and tail bytes are produced one at a time through At.
                out[i++] = r->At(at);
            }
        }
        r->pos += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // Only the size is reported, so libzip works out the compressed size itself.
        st->size = zip_uint64_t(r->Size());
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        // The source owns the cursor allocated in WriteZip and deletes it when libzip frees the
        // source.
        delete r;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

} // namespace zip_builder

// Writes the parts as a zip at path; false when libzip refuses.
inline bool WriteZip(const QString& path, const std::vector<TZipPart>& parts) {
    int error = 0;
    // ZIP_TRUNCATE replaces any existing file at path.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return false;
    for (const TZipPart& p : parts) {
        zip_source_t* src = zip_source_function(z, zip_builder::Produce, new zip_builder::TRepeat{&p});
        const zip_int64_t index = zip_file_add(z, p.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        // libzip does not take over a source whose add failed, so it is freed here before the
        // archive is discarded.
        if (index < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    }
    // Compression and writing happen here, while the parts are still reachable through the
    // cursors.
    return zip_close(z) == 0;
}

// The parts of a one-sheet workbook around the given sheet data (the rows' XML) and extra parts.
inline std::vector<TZipPart> WorkbookParts(const QByteArray& sheetData, bool withStrings, bool withStyles) {
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray bookRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    // The relationship ids are fixed: rId1 is the sheet, rId2 the shared strings and rId3 the
    // styles.
    if (withStrings)
        bookRels +=
            "<Relationship Id=\"rId2\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (withStyles)
        bookRels += "<Relationship Id=\"rId3\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>";
    bookRels += "</Relationships>";
    // All four parts are given whole, with an empty unit and a count of 0. The sheet rows go
    // inside sheetData as they are given.
    return {
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>",
         {},
         0,
         {}},
        {"xl/workbook.xml",
         "<workbook " + ns + " xmlns:r=\"" + rel +
             "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
         {},
         0,
         {}},
        {"xl/_rels/workbook.xml.rels", bookRels, {}, 0, {}},
        {"xl/worksheets/sheet1.xml",
         "<worksheet " + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>",
         {},
         0,
         {}},
    };
}
