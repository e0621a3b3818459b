#include "common/PaperPages.h"

#include "common/Currency.h"
#include "common/UException.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

void PaintPages(QPagedPaintDevice& device, const TPagePainter& paint) {
    QPainter painter;
    if (!painter.begin(&device)) throw EAppError(QStringLiteral("无法开始打印,请检查打印机或文件是否可写。"));
    try {
        paint(device, painter);
    } catch (...) {
        painter.end();
        throw;
    }
    painter.end();
}

void WritePdfPages(const QString& path, const QString& title, const QPageLayout& layout,
                   const TPagePainter& paint) {
    // The writer only says that it could not begin; the user is told which file it was.
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) throw EAppError(QStringLiteral("无法写入文件") + path);
    }
    QPdfWriter writer(path);
    // 600 dpi: bar modules fall on whole device units, so bars keep their widths exactly.
    writer.setResolution(600);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("仓库管理软件"));
    writer.setPageLayout(layout);
    PaintPages(writer, paint);
}

double MmToUnits(const QPagedPaintDevice& device, double mm) {
    return mm * device.logicalDpiX() / 25.4;
}

QFont PaperFont(double pointSize, bool bold) {
    QFont font;
    // Whichever Chinese face the system has, for Chinese and Latin alike: a face of its own for the Latin
    // letters shows in the print preview otherwise than it prints.
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("SimHei")});
    // Shaping turns codes such as "A01" into glyphs that a PDF cannot map back to text.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QString PaperNumber(double value) {
    return TCurrency::FromDouble(value).ToString();
}
