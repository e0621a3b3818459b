/*
 * Drives the goods page. The constructor puts a TCardDBGrid into the page's grid panel and
 * connects the tree, search box, buttons and menu actions to their handlers. QueryGoods builds a
 * select from the titles, the tree's group and the search text, and opens it into the grid with
 * column 0, the record GUID, hidden. Every query and edit ends in ShowTotals. It re-reads the
 * file-wide figures (short goods, stock total and stock value) only when the connection's change
 * stamp moved. It then rebuilds the status bar. Record commands act on the current record through
 * CurrentRow.
 */
#include "goods/GoodsBrowser.h"

#include "common/StatusPanels.h"
#include "common/UException.h"
#include "common/UntPublic.h"
#include "controls/CardDBGrid.h"
#include "controls/GridExport.h"
#include "data/MD.h"
#include "fields/CustomerDIY.h"
#include "fields/UntTitle.h"
#include "goods/AddCustomer.h"
#include "goods/GoodsPage.h"
#include "goods/Labels.h"
#include "goods/ModCustomer.h"
#include "goods/UntCustomer.h"
#include "tree/UntTree.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

TGoodsBrowser::TGoodsBrowser(TGoodsPage* page, TCardTree* tree)
    : QObject(page), m_page(page), m_treeView(page->tv1()), m_tree(tree),
      m_grid(new TCardDBGrid(page->pnlGrid())) {
    setObjectName(QStringLiteral("GoodsBrowser"));
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setToolTip(QStringLiteral("点右键可以新建、修改、删除商品信息"));
    m_grid->SetGridEvenColor(QColor(255, 251, 240));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Several records at once get their labels; the current record stays the one the commands act on.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    page->pnlGrid()->layout()->addWidget(m_grid);
    // A row is marked when its column-0 GUID is among the short goods. The empty-set and row-count
    // checks keep rows from being read when nothing is short or the row lies past the data.
    m_grid->SetRowMark([this](int row) {
        const TResultSet* rows = m_grid->DataSet();
        return !m_short.isEmpty() && rows && row < rows->RecordCount() &&
               m_short.contains(rows->Text(row, 0));
    });

    // The signal gives the position in viewport coordinates, so it is mapped from the viewport to
    // place the menu.
    connect(m_grid, &QWidget::customContextMenuRequested, this, Guarded([this](const QPoint& pos) {
                m_page->pmCustomer()->popup(m_grid->viewport()->mapToGlobal(pos));
            }));
    connect(m_grid, &QAbstractItemView::doubleClicked, this, Guarded([this] { NModCustomerClick(); }));
    connect(page->tv1(), &QTreeWidget::itemClicked, this, Guarded([this] { tv1Click(); }));
    // Lets eventFilter see the tree view's key releases.
    m_treeView->installEventFilter(this);
    connect(page->btnQuery(), &QPushButton::clicked, this, Guarded([this] { btnQueryClick(); }));
    connect(page->edtQuery(), &QLineEdit::returnPressed, this, Guarded([this] { btnQueryClick(); }));
    connect(page->N9(), &QAction::triggered, this, Guarded([this] { N9Click(); }));
    connect(page->N5(), &QAction::triggered, this, Guarded([this] { NAddCustomerClick(); }));
    connect(page->NAddCustomer(), &QAction::triggered, this, Guarded([this] { NAddCustomerClick(); }));
    connect(page->NModCustomer(), &QAction::triggered, this, Guarded([this] { NModCustomerClick(); }));
    connect(page->N3(), &QAction::triggered, this, Guarded([this] { N3Click(); }));
    connect(page->Excel1(), &QAction::triggered, this, Guarded([this] { Excel1Click(); }));
    page->ToolButtonHY()->setEnabled(true);
    connect(page->ToolButtonHY(), &QToolButton::clicked, this, Guarded([this] { ToolButtonHYClick(); }));
    page->btnLabels()->setEnabled(true);
    connect(page->btnLabels(), &QToolButton::clicked, this, Guarded([this] { btnLabelsClick(); }));
}

void TGoodsBrowser::FillQueryItems() {
    QStringList items;
    gCustomer->FillQueryItems(items);
    QComboBox* cbb = m_page->cbbQuery();
    // Filled again after the fields changed: the chosen item stays chosen while it exists.
    const QString chosen = cbb->currentText();
    cbb->clear();
    cbb->addItems(items);
    // indexOf gives -1 when the chosen item is gone, so the clamp selects the first item instead.
    cbb->setCurrentIndex(std::max(0, int(items.indexOf(chosen))));
}

void TGoodsBrowser::QueryGoods() {
    // Without a tree every query runs for group 0.
    const int group = m_tree ? m_tree->SelectedGroupIndex() : 0;
    const QString sql =
        GoodsSelectSql(TitleNameList(), group, m_page->cbbQuery()->currentText(), m_page->edtQuery()->text());
    gDbAccess->CheckStatement(sql);
    // eventFilter compares against this to skip re-listing the group already shown.
    m_queriedGroup = group;
    // The status bar's sums are taken in the pass that counts the goods.
    gDbAccess->GridData->TotalFields = NumberTitleNames();
    gDbAccess->OpenGrid(sql, m_grid);
    m_grid->setColumnHidden(0, true);
    ShowTotals();
}

void TGoodsBrowser::ShowCountAndStock() {
    TStatusPanels* bar = m_page->stat1();
    const TResultSet* rows = m_grid->DataSet();
    bar->AddPanel(QStringLiteral("商品数量："), 80, Qt::AlignRight);
    // Without a data set the count shows 0.
    bar->AddPanel(QString::number(rows ? rows->RecordCount() : 0), 80, Qt::AlignLeft);
    bar->AddPanel(QStringLiteral("库存："), 60, Qt::AlignRight);
    bar->AddPanel(m_stockTotal.ToString(), 80, Qt::AlignLeft);
}

void TGoodsBrowser::ShowLowStock() {
    // The GUIDs go into a local set that replaces m_short whole. The viewport update then repaints
    // the row marks against the new set.
    TResultSet rs(gDbAccess->Connection);
    gDbAccess->OpenInto(&rs, LowStockSql());
    QSet<QString> found;
    for (int r = 0, n = rs.RecordCount(); r < n; ++r)
        found.insert(rs.Text(r, 0));
    rs.Close();
    m_short = std::move(found);
    m_page->statLow()->setText(QStringLiteral("库存不足: %1").arg(m_short.size()));
    m_grid->viewport()->update();
}

void TGoodsBrowser::ShowTotals() {
    // Every query, booking and edit ends here, so the short goods and the file's stock and its value follow
    // them all; they are read again only when the file changed since (a search changes nothing).
    const uint64_t stamp = gDbAccess->Connection->ChangeStamp();
    // The first call always reads, since m_fileFigures starts false; later calls read only when
    // the stamp differs from the one stored.
    if (!m_fileFigures || stamp != m_fileStamp) {
        ShowLowStock();
        m_stockTotal = StockTotal();
        m_stockValue = StockValue();
        m_fileStamp = stamp;
        m_fileFigures = true;
    }
    TStatusPanels* bar = m_page->stat1();
    bar->ClearPanels();
    ShowCountAndStock();
    const QStringList numeric = NumberTitleNames();
    const TResultSet* rows = m_grid->DataSet();
    // Every total in one pass of the engine.
    std::vector<int> columns;
    for (const QString& name : numeric)
        columns.push_back(rows ? rows->FindField(name) : -1);
    // Without a data set, default TCurrency values fill one panel per title.
    const std::vector<TCurrency> sums = rows ? rows->Sums(columns) : std::vector<TCurrency>(columns.size());
    for (int i = 0; i < numeric.size(); ++i) {
        bar->AddPanel(numeric[i] + QStringLiteral("："), 80, Qt::AlignRight);
        bar->AddPanel(sums[size_t(i)].ToString(), 70, Qt::AlignLeft);
    }
    // Last, so that the user fields keep their places in the bar.
    bar->AddPanel(StockValueCaption(), 80, Qt::AlignRight);
    bar->AddPanel(m_stockValue.ToString(), 90, Qt::AlignLeft);
}

void TGoodsBrowser::ShowBookedStock() {
    TResultSet* rows = m_grid->DataSet();
    // Without an open, queried data set there is nothing to read again, so only the totals are
    // redrawn.
    if (!rows || !rows->Active() || rows->CommandText.isEmpty()) return ShowTotals();
    const int row = CurrentRow();
    // The key and both scroll positions are taken before Requery replaces the rows.
    const QString guid = row >= 0 ? rows->Text(row, 0) : QString();
    const int top = m_grid->verticalScrollBar()->value();
    const int left = m_grid->horizontalScrollBar()->value();
    rows->Requery(); // keeps the order the user clicked
    // The record most likely stays where it was; otherwise it is looked up by its key.
    int found = row >= 0 && row < rows->RecordCount() && rows->Text(row, 0) == guid ? row : -1;
    if (found < 0 && !guid.isEmpty())
        rows->Scan([&](int r) {
            if (rows->Text(r, 0) == guid) found = r;
            return found < 0;
        });
    if (found >= 0) {
        rows->MoveTo(found);
        m_grid->FollowDataSet();
    }
    // The saved scroll positions are set last, after the current record has been moved.
    m_grid->verticalScrollBar()->setValue(top);
    m_grid->horizontalScrollBar()->setValue(left);
    ShowTotals();
}

void TGoodsBrowser::tv1Click() {
    QueryGoods();
}
void TGoodsBrowser::btnQueryClick() {
    QueryGoods();
}
void TGoodsBrowser::N9Click() {
    QueryGoods();
}

bool TGoodsBrowser::eventFilter(QObject* watched, QEvent* event) {
    // Moving through the groups with the keyboard lists them as a click does.
    bool filtered = false;
    Guard([&] {
        if (watched == m_treeView && event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Only real releases count, not auto-repeats. The selected group must also differ from
            // the one last queried, so holding an arrow key does not query on every repeat.
            if (!key->isAutoRepeat() && m_tree && m_tree->Selected() &&
                m_tree->SelectedGroupIndex() != m_queriedGroup)
                QueryGoods();
        }
        // QObject::eventFilter returns false, so the tree still receives the key.
        filtered = QObject::eventFilter(watched, event);
    });
    return filtered;
}

void TGoodsBrowser::NAddCustomerClick() {
    const QTreeWidgetItem* node = m_tree ? m_tree->Selected() : nullptr;
    const int group = m_tree ? m_tree->SelectedGroupIndex() : 0;
    // A missing node or group 0 shows as 未分组.
    const QString text = !node || group == 0 ? QStringLiteral("未分组") : node->text(0);
    if (ShowAddGoods(group, text) == QDialog::Accepted) QueryGoods();
}

int TGoodsBrowser::CurrentRow() const {
    const TResultSet* rows = m_grid->DataSet();
    if (!rows || !rows->Active() || rows->RecordCount() == 0) return -1;
    // RecNo counts from 1, so RecNo 3 is row 2; a RecNo of 0 or less falls back to row 0.
    return rows->RecNo() > 0 ? rows->RecNo() - 1 : 0;
}

void TGoodsBrowser::NModCustomerClick() {
    const int row = CurrentRow();
    if (row < 0) return;
    const TResultSet* rows = m_grid->DataSet();
    // Column 0 holds the record's GUID, the key the dialog loads.
    if (ShowModifyGoods(rows->Text(row, 0)) == QDialog::Accepted) {
        gDbAccess->RefreshGrid();
        // A changed number changes its sum.
        ShowTotals();
    }
}

void TGoodsBrowser::N3Click() {
    const int row = CurrentRow();
    if (row < 0) return;
    const TResultSet* rows = m_grid->DataSet();
    const QString guid = rows->Text(row, 0);
    // Column 2 supplies the text named in the confirmation.
    const QString code = rows->Text(row, 2);
    if (!AskYesNo(QStringLiteral("确实要删除：＂") + code + QStringLiteral("＂吗?"))) return;
    gCustomer->DeleteGoods(guid);
    // The count and the sums follow the rows that are left.
    ShowTotals();
}

void TGoodsBrowser::Excel1Click() {
    ExportGridToExcel(m_grid, TitleCellKinds());
}

// The window posts WM_REFRESHGOODS on closing after a change; the main window then runs the query again.
void TGoodsBrowser::ToolButtonHYClick() {
    ShowCustomerDIY();
}

QStringList TGoodsBrowser::SelectedGuids() const {
    const TResultSet* rows = m_grid->DataSet();
    QStringList guids;
    if (!rows || !rows->Active()) return guids;
    QList<int> picked;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        picked << index.row();
    // Nothing selected: the current record, as the other commands take it.
    if (picked.isEmpty() && CurrentRow() >= 0) picked << CurrentRow();
    // Sorting makes the GUIDs follow grid order, not the order of selection; rows past the record
    // count are dropped.
    std::sort(picked.begin(), picked.end());
    for (int row : picked)
        if (row < rows->RecordCount()) guids << rows->Text(row, 0);
    return guids;
}

void TGoodsBrowser::btnLabelsClick() {
    const QTreeWidgetItem* node = m_tree ? m_tree->Selected() : nullptr;
    const int group = m_tree ? m_tree->SelectedGroupIndex() : 0;
    // Without a selected node the labels are titled 全部商品.
    ShowLabels(SelectedGuids(), group, node ? node->text(0) : QStringLiteral("全部商品"));
}
