#pragma once
// Bar-code labels of goods records: the label settings kept in SysSet, the labels' contents, and their pages
// (an A4 sheet of labels or a roll with one label per page).
#include "data/MD.h"

#include <QString>
#include <QStringList>
#include <vector>

class QPageLayout;
class QPagedPaintDevice;
class QPainter;
class QRectF;

// Sizes in millimetres.
struct TLabelLayout {
    bool Roll = false; // the layout chosen when labels are printed
    double SheetWidth = 70, SheetHeight = 37;
    int Columns = 3, Rows = 8;
    double RollWidth = 50, RollHeight = 30;
};

// The settings of the one SysSet row; the defaults where there is none.
TLabelLayout LoadLabelLayout();
void SaveLabelLayout(const TLabelLayout& layout);
// The update SaveLabelLayout runs, for a save of more settings in one transaction.
TBoundStatement LabelLayoutStatement(const TLabelLayout& layout);
// Refuses (EAppError) sizes a printer cannot make: a sheet larger than A4, a label of almost nothing.
void CheckLabelLayout(const TLabelLayout& layout);

struct TLabel {
    QString Code, Name;
    QString Price; // the sale price as printed; empty when the record has none
};

// The labels of these goods records, in this order; records gone since are left out.
std::vector<TLabel> LabelsOfGoods(const QStringList& guids);
// The labels of a group's own goods (0: every goods record), by code.
std::vector<TLabel> LabelsOfGroup(int groupIndex);

// The paper: A4 for a sheet, the label itself for a roll; the whole page is painted on.
QPageLayout LabelPageLayout(const TLabelLayout& layout);
int LabelsPerPage(const TLabelLayout& layout);
int LabelPageCount(const TLabelLayout& layout, int labels, int skip = 0);

// One label in rect (device units): name, sale price, the bar code and the code under it.
void PaintLabel(QPainter& painter, const QRectF& rect, const TLabel& label, double unitsPerMm);
// Every label in order; on a sheet the first skip places stay empty (labels already peeled off).
void PaintLabels(QPagedPaintDevice& device, QPainter& painter, const TLabelLayout& layout,
                 const std::vector<TLabel>& labels, int skip = 0);
void WriteLabelsPdf(const QString& path, const TLabelLayout& layout, const std::vector<TLabel>& labels,
                    int skip = 0);
