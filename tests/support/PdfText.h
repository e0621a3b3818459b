#pragma once
// Reading back what the program printed: the text of a PDF's pages (pdftotext) and the bar codes on its
// pages (pdftoppm, then zbarimg), from poppler-utils and zbar-tools.
#include <QFile>
#include <QFont>
#include <QHash>
#include <QProcess>
#include <QRawFont>
#include <QString>
#include <QStringList>

// Qt's PDF writer maps each glyph back to the lowest code point the font gives it, and the CJK fonts share
// the glyph of an ideograph with its radical (小 and ⼩, 页 and ⻚): the text reads back with radicals. This
// turns each radical back into the ideograph whose glyph it borrows in the face the pages use.
inline QString UnifyRadicals(const QString& text) {
    static const QHash<quint32, QChar> ideographOf = [] {
        QHash<quint32, QChar> map;
        const QRawFont font = QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK SC")));
        QHash<quint32, QChar> byGlyph;
        for (char16_t c = 0x4E00; c <= 0x9FFF; ++c) {
            const QList<quint32> g = font.glyphIndexesForString(QString(QChar(c)));
            if (!g.isEmpty() && g[0] != 0 && !byGlyph.contains(g[0])) byGlyph.insert(g[0], QChar(c));
        }
        for (char16_t r = 0x2E80; r <= 0x2FDF; ++r) {
            const QList<quint32> g = font.glyphIndexesForString(QString(QChar(r)));
            if (!g.isEmpty() && byGlyph.contains(g[0])) map.insert(r, byGlyph.value(g[0]));
        }
        return map;
    }();
    QString out = text;
    for (QChar& c : out)
        if (const auto it = ideographOf.constFind(c.unicode()); it != ideographOf.constEnd()) c = *it;
    return out;
}

// Every page's text as pdftotext lays it out; pages in order.
inline QStringList PdfPages(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    QStringList pages = UnifyRadicals(QString::fromUtf8(p.readAllStandardOutput())).split(QLatin1Char('\f'));
    // pdftotext ends the last page with a form feed too.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The symbols zbarimg reads in an image, as "TYPE:data", one per symbol found.
inline QStringList ScanImage(const QString& image) {
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), image});
    p.waitForFinished(60000);
    QStringList found =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    found.sort();
    return found;
}

// Renders a PDF's pages at dpi to PNG files "<prefix>-<n>.png"; returns their names in page order.
inline QStringList RenderPdf(const QString& pdf, const QString& prefix, int dpi = 300) {
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf, prefix});
    p.waitForFinished(120000);
    QStringList pages;
    for (int n = 1;; ++n) {
        // pdftoppm numbers pages with as many digits as the last page needs.
        QString name;
        for (int digits = 1; digits <= 3 && name.isEmpty(); ++digits) {
            const QString candidate =
                QStringLiteral("%1-%2.png").arg(prefix).arg(n, digits, 10, QLatin1Char('0'));
            if (QFile::exists(candidate)) name = candidate;
        }
        if (name.isEmpty()) break;
        pages << name;
    }
    return pages;
}
