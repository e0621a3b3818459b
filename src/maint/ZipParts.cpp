#include "maint/ZipParts.h"

#include "common/UException.h"

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <zip.h>

namespace {

// libzip's error codes as a shop owner can act on them.
QString ZipReason(int code) {
    switch (code) {
    case ZIP_ER_NOENT:
        return QStringLiteral("文件不存在");
    case ZIP_ER_OPEN:
        return QStringLiteral("无法打开文件");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return QStringLiteral("读取文件时出错");
    case ZIP_ER_NOZIP:
        return QStringLiteral("不是 Excel 工作簿，或文件已损坏");
    case ZIP_ER_EOF:
        return QStringLiteral("文件不完整，已损坏");
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_INCONS:
        return QStringLiteral("文件已损坏");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("工作簿使用了不支持的压缩方式");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("工作簿已加密");
    case ZIP_ER_MEMORY:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("文件已损坏或格式不受支持");
    }
}

QString ZipText(int code, const char* english) {
    return ZipReason(code) + QStringLiteral("。详细信息：") + QString::fromUtf8(english);
}

// One part of the zip, inflated as the XML reader asks for it, so that a large sheet is never held whole.
class TZipPartDevice : public QIODevice {
public:
    TZipPartDevice(zip_file_t* file, qint64 size) : m_file(file), m_left(size) { open(QIODevice::ReadOnly); }
    ~TZipPartDevice() override { zip_fclose(m_file); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_left + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return bytesAvailable() == 0; }
    const QString& ZipError() const { return m_zipError; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (m_left == 0) return -1;
        // QIODevice asks for nothing at times (a read that its buffer already served); that is no end.
        if (maxSize <= 0) return 0;
        const zip_int64_t got = zip_fread(m_file, data, zip_uint64_t(std::min(maxSize, m_left)));
        if (got <= 0) {
            // A damaged part ends here; its reason is told instead of what the XML reader then lacks.
            zip_error_t* e = zip_file_get_error(m_file);
            m_zipError = got < 0 ? ZipText(zip_error_code_zip(e), zip_error_strerror(e))
                                 : ZipText(ZIP_ER_EOF, "unexpected end of part");
            m_left = 0;
            return -1;
        }
        m_left -= got;
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* m_file;
    qint64 m_left;
    QString m_zipError;
};

} // namespace

QString BadWorkbookText(const QString& path, const QString& why) {
    return QStringLiteral("无法读取工作簿“%1”：%2").arg(path, why);
}

TZip::TZip(const QString& path) : m_path(path) {
    int error = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!m_zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString why = ZipText(error, zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw EAppError(BadWorkbookText(path, why));
    }
}

TZip::~TZip() {
    zip_discard(m_zip);
}

std::unique_ptr<QIODevice> TZip::Open(const QString& name, qint64 limit, bool optional) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(m_zip, name.toUtf8().constData(), 0, &st) != 0) {
        if (optional) return nullptr;
        throw EAppError(
            BadWorkbookText(m_path, QStringLiteral("缺少部件 %1，文件已损坏或不是 Excel 工作簿").arg(name)));
    }
    // The size the zip declares is all that is ever read of the part, so it bounds what the part unpacks to.
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(limit))
        throw EAppError(BadWorkbookText(
            m_path,
            QStringLiteral("部件 %1 展开后超过 %2 MB，远多于一份商品资料（文件可能已损坏或是恶意构造的）")
                .arg(name)
                .arg(limit >> 20)));
    zip_file_t* f = zip_fopen_index(m_zip, st.index, 0);
    if (!f) {
        zip_error_t* e = zip_get_error(m_zip);
        throw EAppError(BadWorkbookText(m_path, ZipText(zip_error_code_zip(e), zip_error_strerror(e))));
    }
    return std::make_unique<TZipPartDevice>(f, qint64(st.size));
}

void TZip::Check(const QXmlStreamReader& xml, const QIODevice* device, const QString& part) const {
    if (!xml.hasError()) return;
    const auto* zipPart = dynamic_cast<const TZipPartDevice*>(device);
    if (zipPart && !zipPart->ZipError().isEmpty())
        throw EAppError(BadWorkbookText(m_path, zipPart->ZipError()));
    throw EAppError(BadWorkbookText(
        m_path, QStringLiteral("部件 %1 的内容不是完好的 XML，文件已损坏。详细信息：%2（第 %3 行）")
                    .arg(part, xml.errorString())
                    .arg(xml.lineNumber())));
}
