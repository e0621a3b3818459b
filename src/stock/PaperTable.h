#pragma once
// A list printed on paper: a heading repeated on every page, a table that breaks across pages, totals and
// signatures after the last row, and the page number at the foot of each page.
#include <QString>
#include <QStringList>
#include <vector>

class QPagedPaintDevice;
class QPainter;

struct TPaperColumn {
    QString Title;
    double Share = 1;        // of the table's width, relative to the other columns
    bool AlignRight = false; // numbers
};

struct TPaperTable {
    QString ShopName; // the first line, left out when empty
    QString Title;
    // Lines under the title: the first text of a line at the left, a second one at the right.
    std::vector<QStringList> Info;
    std::vector<TPaperColumn> Columns;
    std::vector<QStringList> Rows;
    QStringList Totals;     // the last row of the table, bold; none when empty
    QString Signatures;     // under the table on the last page
    double RowHeightMm = 7; // taller where a count is written in by hand
};

// Which rows go on which page: the first row of every page, then the number of rows. A table without rows
// still has its one page; the totals and signatures share the last page with the rows or get one of their
// own.
std::vector<int> PaperPageStarts(const QPagedPaintDevice& device, const TPaperTable& table);

// Paints the pages on a device whose page layout is set.
void PaintPaperTable(QPagedPaintDevice& device, QPainter& painter, const TPaperTable& table);
