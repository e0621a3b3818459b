/*
 * Lays a TPaperTable out on paged paper and paints it. Measure turns millimetres and font heights
 * into device units. RowsPerPage and PaperPageStarts use those sizes to split the rows into pages.
 * PaintPaperTable paints each page as the heading, the column titles, that page's rows and the
 * footer, with the totals and signatures on the last page only. The heights Measure adds up must
 * match what PaintHeading and PaintRow draw, or rows would run into the footer.
 */
#include "stock/PaperTable.h"

#include "common/PaperPages.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

const double kCellPaddingMm = 1.5;
const double kFooterMm = 8;
const double kSignaturesMm = 14;

struct TMeasure {
    double Unit;    // device units per millimetre
    double Heading; // shop name, title and info lines
    double Row;     // one table row
    double Footer;  // page number band
    double Tail;    // totals and signatures after the last row
    double Body;    // the page's height
};

// The line height is measured against the paper device, so it is in the same units as the page
// height.
double LineHeight(const QFont& font, const QPagedPaintDevice& device) {
    return QFontMetricsF(font, &device).height();
}

TMeasure Measure(const QPagedPaintDevice& device, const TPaperTable& t) {
    TMeasure m{};
    m.Unit = MmToUnits(device, 1);
    // These steps follow PaintHeading: each part's line height plus its gap in millimetres. A
    // change in one must be made in the other.
    if (!t.ShopName.isEmpty()) m.Heading += LineHeight(PaperFont(16, true), device) + 1.5 * m.Unit;
    m.Heading += LineHeight(PaperFont(14, true), device) + 3 * m.Unit;
    m.Heading += double(t.Info.size()) * (LineHeight(PaperFont(10), device) + m.Unit) + 2 * m.Unit;
    // A row is never shorter than a text line plus one millimetre, even when RowHeightMm is
    // smaller.
    m.Row = std::max(t.RowHeightMm * m.Unit, LineHeight(PaperFont(10), device) + m.Unit);
    m.Footer = kFooterMm * m.Unit;
    m.Tail = (t.Totals.isEmpty() ? 0 : m.Row) + (t.Signatures.isEmpty() ? 0 : kSignaturesMm * m.Unit);
    m.Body = device.height();
    return m;
}

int RowsPerPage(const TMeasure& m) {
    // The column titles take one row of every page.
    return std::max(1, int(std::floor((m.Body - m.Heading - m.Footer) / m.Row)) - 1);
}

// With width 300 and shares 1 and 2, the edges are 0, 100 and 300. When every share is zero, all
// edges are 0.
std::vector<double> ColumnEdges(const TPaperTable& t, double width) {
    double shares = 0;
    for (const TPaperColumn& c : t.Columns)
        shares += c.Share;
    std::vector<double> edges{0};
    for (const TPaperColumn& c : t.Columns)
        edges.push_back(edges.back() + (shares > 0 ? width * c.Share / shares : 0));
    return edges;
}

void PaintRow(QPainter& p, const TPaperTable& t, const std::vector<double>& edges, double top, double height,
              const QStringList& cells, double pad) {
    // Every column gets a bordered cell. Missing cells stay blank and extra cells are ignored.
    for (size_t c = 0; c < t.Columns.size(); ++c) {
        const QRectF cell(edges[c], top, edges[c + 1] - edges[c], height);
        p.drawRect(cell);
        const QString text = int(c) < cells.size() ? cells[int(c)] : QString();
        if (text.isEmpty()) continue;
        const QRectF inner = cell.adjusted(pad, 0, -pad, 0);
        // The text is cut with an ellipsis to the cell's width less the padding on both sides, so
        // it never crosses a border.
        const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, int(inner.width()));
        p.drawText(inner, Qt::AlignVCenter | (t.Columns[c].AlignRight ? Qt::AlignRight : Qt::AlignLeft),
                   shown);
    }
}

double PaintHeading(QPainter& p, const TPaperTable& t, const TMeasure& m, double width) {
    double y = 0;
    if (!t.ShopName.isEmpty()) {
        p.setFont(PaperFont(16, true));
        const double h = p.fontMetrics().height();
        p.drawText(QRectF(0, y, width, h), Qt::AlignCenter, t.ShopName);
        y += h + 1.5 * m.Unit;
    }
    p.setFont(PaperFont(14, true));
    const double h = p.fontMetrics().height();
    p.drawText(QRectF(0, y, width, h), Qt::AlignCenter, t.Title);
    y += h + 3 * m.Unit;
    p.setFont(PaperFont(10));
    const double line = p.fontMetrics().height();
    for (const QStringList& info : t.Info) {
        // A long remark ends in "…" at the edge, clear of the text at the right.
        const double right = info.size() > 1 ? p.fontMetrics().horizontalAdvance(info[1]) + 4 * m.Unit : 0;
        if (!info.isEmpty())
            p.drawText(QRectF(0, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(info[0], Qt::ElideRight, int(width - right)));
        if (info.size() > 1)
            p.drawText(QRectF(0, y, width, line), Qt::AlignRight | Qt::AlignVCenter, info[1]);
        y += line + m.Unit;
    }
    // The returned y is where the column titles start, and it matches m.Heading.
    return y + 2 * m.Unit;
}

} // namespace

std::vector<int> PaperPageStarts(const QPagedPaintDevice& device, const TPaperTable& table) {
    const TMeasure m = Measure(device, table);
    const int perPage = RowsPerPage(m);
    const int rows = int(table.Rows.size());
    // With 100 rows and 42 per page, the starts are 0, 42 and 84, so 16 rows are left for the last
    // page. For 84 rows the starts are 0 and 42, since a full last page stays as it is.
    std::vector<int> starts{0};
    while (rows - starts.back() > perPage)
        starts.push_back(starts.back() + perPage);
    // The rows of the last page and what follows them must fit above the footer.
    const int last = rows - starts.back();
    // If the titles, the last rows and the tail do not fit, a start equal to the row count adds a
    // page with no rows for the totals and signatures. An empty table keeps its single page even
    // when the tail overflows it.
    if (m.Tail > 0 && m.Heading + double(last + 1) * m.Row + m.Tail > m.Body - m.Footer && last > 0)
        starts.push_back(rows);
    return starts;
}

void PaintPaperTable(QPagedPaintDevice& device, QPainter& p, const TPaperTable& t) {
    const TMeasure m = Measure(device, t);
    const std::vector<int> starts = PaperPageStarts(device, t);
    const double width = device.width();
    const std::vector<double> edges = ColumnEdges(t, width);
    const double pad = kCellPaddingMm * m.Unit;
    QPen pen(Qt::black);
    // The pen is 0.2 mm wide whatever the device resolution.
    pen.setWidthF(0.2 * m.Unit);
    const int pages = int(starts.size());
    for (int page = 0; page < pages; ++page) {
        if (page > 0) device.newPage();
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        double y = PaintHeading(p, t, m, width);
        QStringList titles;
        for (const TPaperColumn& c : t.Columns)
            titles << c.Title;
        p.setFont(PaperFont(10, true));
        // The grey band is filled first, so the cell borders and titles are painted over it.
        p.fillRect(QRectF(0, y, width, m.Row), QColor(235, 235, 235));
        PaintRow(p, t, edges, y, m.Row, titles, pad);
        y += m.Row;
        p.setFont(PaperFont(10));
        // A page's rows run up to the next page's start. On the last page they run to the row
        // count, so a page started at the row count has none.
        const int end = page + 1 < pages ? starts[size_t(page) + 1] : int(t.Rows.size());
        for (int r = starts[size_t(page)]; r < end; ++r, y += m.Row)
            PaintRow(p, t, edges, y, m.Row, t.Rows[size_t(r)], pad);
        if (page + 1 == pages) {
            if (!t.Totals.isEmpty()) {
                p.setFont(PaperFont(10, true));
                PaintRow(p, t, edges, y, m.Row, t.Totals, pad);
                y += m.Row;
            }
            if (!t.Signatures.isEmpty()) {
                p.setFont(PaperFont(10));
                // The signatures start 4 mm below the last row, inside the band Measure reserved
                // for them.
                p.drawText(QRectF(0, y + 4 * m.Unit, width, kSignaturesMm * m.Unit - 4 * m.Unit),
                           Qt::AlignLeft | Qt::AlignTop, t.Signatures);
            }
        }
        p.setFont(PaperFont(9));
        // The footer is painted at the bottom of every page with the page number and the page
        // count.
        p.drawText(QRectF(0, m.Body - m.Footer, width, m.Footer), Qt::AlignCenter | Qt::AlignBottom,
                   QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(pages));
    }
}
