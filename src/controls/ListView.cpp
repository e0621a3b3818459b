/*
 * Fills a tree widget with the rows of a query and styles the lines between its cells.
 */
#include "controls/ListView.h"

#include "data/MD.h"

#include <QTreeWidget>

void FillListView(const QString& sql, QTreeWidget* listView) {
    // Earlier items are deleted before the shared query result is opened.
    listView->clear();
    gDbAccess->OpenQuery(sql);
    TResultSet* rs = gDbAccess->QueryData;
    // Updates are off while all items are built and added in one call, so the list repaints only
    // once.
    listView->setUpdatesEnabled(false);
    QList<QTreeWidgetItem*> items;
    items.reserve(rs->RecordCount());
    const int n = rs->FieldCount();
    for (int row = 0; row < rs->RecordCount(); ++row) {
        auto* item = new QTreeWidgetItem;
        for (int col = 0; col < n; ++col)
            item->setText(col, rs->Text(row, col));
        items << item;
    }
    listView->addTopLevelItems(items);
    rs->MoveTo(rs->RecordCount()); // walked to the end, as a loop over the rows leaves it
    listView->setUpdatesEnabled(true);
}

void SetListGridLines(QTreeWidget* listView, const QString& lineColour) {
    listView->setStyleSheet(
        QStringLiteral("QTreeView::item { border-right: 1px solid %1; border-bottom: 1px solid %1; }"
                       "QTreeView::item:selected { background: palette(highlight); "
                       "color: palette(highlighted-text); }")
            .arg(lineColour));
}
