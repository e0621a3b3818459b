/*
 * Keeps the label settings in the SysSet table, checks them against A4 and roll limits, and
 * fetches code, name and price of goods records as TLabel values to paint onto pages. The layout
 * drives everything after that. LabelPageLayout picks the paper, and LabelsPerPage and
 * LabelPageCount count the places. PaintLabels walks the labels through places row by row and
 * starts a page when a sheet is full, calling PaintLabel for each label. WriteLabelsPdf joins
 * these into a PDF. Sizes stay in millimetres until they are multiplied by the device's units per
 * millimetre.
 */
#include "goods/UntLabels.h"

#include "common/Currency.h"
#include "common/PaperPages.h"
#include "common/UException.h"
#include "data/MD.h"
#include "goods/BarCode.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

const double kA4Width = 210, kA4Height = 297;
const double kPaddingMm = 2;
// A little above the 0.33 mm of a standard EAN-13 symbol: easy to scan, and it fits a 70 mm label.
const double kMaxModuleMm = 0.4;
// A long selection of goods becomes several queries instead of one statement with thousands of
// placeholders.
constexpr int kChunk = 500; // bound values per statement

// Reads a column of the first row, keeping fallback (the struct's default) when the column is
// null.
double Number(const TResultSet& rs, int column, double fallback) {
    return rs.IsNull(0, column) ? fallback : rs.Value(0, column).toDouble();
}

QString PriceText(const QString& stored) {
    TCurrency price;
    if (!TCurrency::TryParse(stored, price) || price.Units() <= 0) return QString();
    const QString digits =
        price.Units() % 100 == 0 ? QString::number(price.ToDouble(), 'f', 2) : price.ToString();
    return QStringLiteral("¥") + digits;
}

// The column order is fixed by the readers: LabelsOfGoods keys by GUID at index 0, and LabelOfRow
// reads code, name and price at indexes 1 to 3.
QString LabelColumns() {
    return QStringLiteral("GUID,商品编号,商品名称,售价");
}

TLabel LabelOfRow(const TResultSet& rs, int row) {
    return {rs.Text(row, 1), rs.Text(row, 2), PriceText(rs.Text(row, 3))};
}

// The name on one or two lines; what does not fit ends in "…".
QStringList NameLines(const QString& name, const QFontMetricsF& fm, double width) {
    if (fm.horizontalAdvance(name) <= width) return {name};
    // cut ends as the longest prefix that fits, but never less than one character, even if that
    // one overflows. The rest goes on the second line, elided on the right when it is still too
    // wide.
    int cut = 1;
    while (cut < name.size() && fm.horizontalAdvance(name.left(cut + 1)) <= width)
        ++cut;
    return {name.left(cut), fm.elidedText(name.mid(cut), Qt::ElideRight, width)};
}

} // namespace

TLabelLayout LoadLabelLayout() {
    TLabelLayout l;
    TResultSet rs(gDbAccess->Connection);
    gDbAccess->OpenInto(&rs, QStringLiteral("select LabelRoll,LabelWidth,LabelHeight,LabelCols,LabelRows,"
                                            "RollWidth,RollHeight from SysSet"));
    if (rs.RecordCount() > 0) {
        // The flag is stored as an integer: any nonzero value means roll, and null means sheet.
        // LabelLayoutStatement writes true as -1.
        l.Roll = !rs.IsNull(0, 0) && rs.Value(0, 0).toInt() != 0;
        l.SheetWidth = Number(rs, 1, l.SheetWidth);
        l.SheetHeight = Number(rs, 2, l.SheetHeight);
        // Columns and rows come back as numbers and are truncated to int.
        l.Columns = int(Number(rs, 3, l.Columns));
        l.Rows = int(Number(rs, 4, l.Rows));
        l.RollWidth = Number(rs, 5, l.RollWidth);
        l.RollHeight = Number(rs, 6, l.RollHeight);
    }
    rs.Close();
    return l;
}

TBoundStatement LabelLayoutStatement(const TLabelLayout& l) {
    // There is no where clause, so the update sets every SysSet row, matching LoadLabelLayout's
    // reading of the first row as the settings.
    return {QStringLiteral("update SysSet set LabelRoll=?,LabelWidth=?,LabelHeight=?,LabelCols=?,LabelRows=?,"
                           "RollWidth=?,RollHeight=? "),
            {qlonglong(l.Roll ? -1 : 0), l.SheetWidth, l.SheetHeight, l.Columns, l.Rows, l.RollWidth,
             l.RollHeight}};
}

void SaveLabelLayout(const TLabelLayout& layout) {
    ExecSql(std::vector<TBoundStatement>{LabelLayoutStatement(layout)});
}

void CheckLabelLayout(const TLabelLayout& l) {
    // Both sheet and roll sizes are checked whatever Roll says, so a bad roll size blocks saving a
    // sheet layout too.
    if (l.SheetWidth < 15 || l.SheetHeight < 10 || l.RollWidth < 15 || l.RollHeight < 10)
        throw EAppError(QStringLiteral("标签太小,宽度至少15毫米,高度至少10毫米!"));
    if (l.Columns < 1 || l.Rows < 1) throw EAppError(QStringLiteral("每张标签纸至少一行一列!"));
    // A hundredth of a millimetre of slack for sizes typed with decimals.
    if (l.Columns * l.SheetWidth > kA4Width + 0.01 || l.Rows * l.SheetHeight > kA4Height + 0.01)
        throw EAppError(QStringLiteral("%1列×%2行的标签放不进A4纸(210×297毫米),请减小标签尺寸或行列数!")
                            .arg(l.Columns)
                            .arg(l.Rows));
    if (l.RollWidth > 200 || l.RollHeight > 300) throw EAppError(QStringLiteral("卷筒标签的尺寸太大!"));
}

std::vector<TLabel> LabelsOfGoods(const QStringList& guids) {
    QHash<QString, TLabel> found;
    TResultSet rs(gDbAccess->Connection);
    // For example, 1200 GUIDs make three queries with 500, 500 and 200 placeholders. Rows from all
    // of them collect in found, keyed by GUID.
    for (int start = 0; start < guids.size(); start += kChunk) {
        const int end = std::min(int(guids.size()), start + kChunk);
        QString sql =
            QStringLiteral("select ") + LabelColumns() + QStringLiteral(" from Customer where GUID in (");
        QVariantList params;
        for (int k = start; k < end; ++k) {
            sql += k == start ? QStringLiteral("?") : QStringLiteral(",?");
            params << guids[k];
        }
        gDbAccess->OpenInto(&rs, sql + QLatin1Char(')'), params);
        for (int r = 0; r < rs.RecordCount(); ++r)
            found.insert(rs.Text(r, 0), LabelOfRow(rs, r));
        rs.Close();
    }
    std::vector<TLabel> labels;
    // The output follows the input order. A GUID with no row is skipped, and a GUID given twice
    // yields its label twice.
    for (const QString& guid : guids)
        if (const auto it = found.constFind(guid); it != found.constEnd()) labels.push_back(*it);
    return labels;
}

std::vector<TLabel> LabelsOfGroup(int groupIndex) {
    QString sql = QStringLiteral("select ") + LabelColumns() + QStringLiteral(" from Customer ");
    QVariantList params;
    // Group 0 adds no filter. Any other value matches TypeID exactly, so goods of subgroups are
    // not included.
    if (groupIndex != 0) {
        sql += QStringLiteral("where TypeID=? ");
        params << groupIndex;
    }
    TResultSet rs(gDbAccess->Connection);
    gDbAccess->OpenInto(&rs, sql + QStringLiteral("order by 商品编号"), params);
    std::vector<TLabel> labels;
    for (int r = 0; r < rs.RecordCount(); ++r)
        labels.push_back(LabelOfRow(rs, r));
    rs.Close();
    return labels;
}

QPageLayout LabelPageLayout(const TLabelLayout& l) {
    const QPageSize size = l.Roll ? QPageSize(QSizeF(l.RollWidth, l.RollHeight), QPageSize::Millimeter,
                                              QStringLiteral("标签"), QPageSize::ExactMatch)
                                  : QPageSize(QPageSize::A4);
    // A label's paper is upright however its sides compare: the printer feeds it as it comes.
    QPageLayout layout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
    // Coordinates start at the paper's corner rather than inside margins; PaintLabels centres the
    // sheet's grid itself.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

int LabelsPerPage(const TLabelLayout& l) {
    return l.Roll ? 1 : std::max(1, l.Columns * l.Rows);
}

int LabelPageCount(const TLabelLayout& l, int labels, int skip) {
    const int per = LabelsPerPage(l);
    // On a sheet, skip is clamped to 0 through per−1; on a roll it is ignored. For example, 24
    // places per page, skip 5 and 40 labels give 45 places, so (45+23)/24 = 2 pages. No labels
    // still counts one page.
    const int places = (l.Roll ? 0 : std::clamp(skip, 0, per - 1)) + labels;
    return std::max(1, (places + per - 1) / per);
}

void PaintLabel(QPainter& p, const QRectF& rect, const TLabel& label, double mm) {
    // Keeps a 2 mm padding on every side of the label's rect.
    const QRectF inner = rect.adjusted(kPaddingMm * mm, kPaddingMm * mm, -kPaddingMm * mm, -kPaddingMm * mm);
    p.setPen(Qt::black);
    double y = inner.top();
    const QFont nameFont = PaperFont(9, true);
    p.setFont(nameFont);
    const QFontMetricsF nameMetrics(nameFont, p.device());
    for (const QString& line : NameLines(label.Name, nameMetrics, inner.width())) {
        p.drawText(QRectF(inner.left(), y, inner.width(), nameMetrics.height()), Qt::AlignCenter, line);
        y += nameMetrics.height();
    }
    if (!label.Price.isEmpty()) {
        const QFont priceFont = PaperFont(11, true);
        p.setFont(priceFont);
        const double h = QFontMetricsF(priceFont, p.device()).height();
        p.drawText(QRectF(inner.left(), y, inner.width(), h), Qt::AlignCenter, label.Price);
        y += h;
    }
    const QFont codeFont = PaperFont(8);
    p.setFont(codeFont);
    const QFontMetricsF codeMetrics(codeFont, p.device());
    // The code text is pinned to the inner bottom. The bars fill what is left between the name and
    // price lines and the code text, starting 0.5 mm below the last line and ending 0.7 mm above
    // the code.
    const double codeTop = inner.bottom() - codeMetrics.height();
    const QRectF bars(inner.left(), y + 0.5 * mm, inner.width(), codeTop - y - 1.2 * mm);
    // A code no bar code can hold still reads on the label; the scanner then needs it typed.
    if (bars.height() >= 3 * mm) PaintBarCode(p, bars, EncodeBarCode(label.Code), kMaxModuleMm * mm);
    p.drawText(QRectF(inner.left(), codeTop, inner.width(), codeMetrics.height()), Qt::AlignCenter,
               codeMetrics.elidedText(label.Code, Qt::ElideMiddle, inner.width()));
}

void PaintLabels(QPagedPaintDevice& device, QPainter& p, const TLabelLayout& l,
                 const std::vector<TLabel>& labels, int skip) {
    // Device units per millimetre; every rect below is built in millimetres and scaled by it.
    const double mm = MmToUnits(device, 1);
    const int per = LabelsPerPage(l);
    // Filling starts at place skip, so the places before it stay blank.
    int place = l.Roll ? 0 : std::clamp(skip, 0, per - 1);
    // The sheet's labels sit in the middle of the page, as label sheets are cut.
    const double left = (kA4Width - l.Columns * l.SheetWidth) / 2;
    const double top = (kA4Height - l.Rows * l.SheetHeight) / 2;
    for (size_t i = 0; i < labels.size(); ++i, ++place) {
        // The page break comes only before a label that needs it, so a full last page is not
        // followed by a blank one.
        if (place == per) {
            device.newPage();
            place = 0;
        }
        QRectF rect;
        if (l.Roll) {
            rect = QRectF(0, 0, l.RollWidth * mm, l.RollHeight * mm);
        } else {
            // Places fill row by row: with 3 columns, place 4 is column 1 of row 1.
            const int column = place % l.Columns, row = place / l.Columns;
            rect = QRectF((left + column * l.SheetWidth) * mm, (top + row * l.SheetHeight) * mm,
                          l.SheetWidth * mm, l.SheetHeight * mm);
        }
        PaintLabel(p, rect, labels[i], mm);
    }
}

void WriteLabelsPdf(const QString& path, const TLabelLayout& layout, const std::vector<TLabel>& labels,
                    int skip) {
    WritePdfPages(path, QStringLiteral("商品标签"), LabelPageLayout(layout),
                  [&](QPagedPaintDevice& device, QPainter& painter) {
                      PaintLabels(device, painter, layout, labels, skip);
                  });
}
