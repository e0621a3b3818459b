#pragma once
// The parts of an Office Open XML workbook: a zip read with libzip, each part inflated as it is read and
// never beyond the size a part may have, every failure told in Chinese with libzip's words after it.
#include <QIODevice>
#include <QString>
#include <memory>

struct zip;
class QXmlStreamReader;

// "无法读取工作簿“path”：why".
QString BadWorkbookText(const QString& path, const QString& why);

class TZip {
public:
    explicit TZip(const QString& path);
    ~TZip();
    TZip(const TZip&) = delete;
    TZip& operator=(const TZip&) = delete;

    const QString& Path() const { return m_path; }
    // The part as a stream, refused when it would unpack to more than limit bytes; nullptr for a missing
    // optional part.
    std::unique_ptr<QIODevice> Open(const QString& name, qint64 limit, bool optional = false) const;
    // The reader's failure on the part, or a failure of the zip beneath it, as the reason of a refusal.
    void Check(const QXmlStreamReader& xml, const QIODevice* device, const QString& part) const;

private:
    QString m_path;
    zip* m_zip;
};

// What a part may unpack to: the small parts (relationships, workbook, styles) hold names and formats
// only; a worksheet or its shared strings of 100,000 goods is well under the larger limit.
constexpr qint64 kSmallPartLimit = qint64(64) << 20;
constexpr qint64 kLargePartLimit = qint64(1) << 30;
