#pragma once
// Report-style lists: filling one from a query, and the look of its cells.
#include <QString>

class QTreeWidget;

// Fills a report-style list with the rows of a query: field 0 is the item's caption, the rest its columns.
void FillListView(const QString& sql, QTreeWidget* listView);

// Grid lines of the given colour between a report list's cells. A style sheet on the items takes the painting
// of the selected row over from the style, so the selection's colours are given with them.
void SetListGridLines(QTreeWidget* listView, const QString& lineColour);
