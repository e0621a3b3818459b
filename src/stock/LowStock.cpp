/*
 * Shows the goods of a chosen group that are short of stock and exports that grid to a workbook.
 * The window has a group tree beside a grid, filled through a result set and data source of its
 * own. The first non-spontaneous show loads the groups and runs the list once. Each later click in
 * the tree reruns the list for the selected group.
 */
#include "stock/LowStock.h"

#include "common/BaseDlg.h"
#include "common/UException.h"
#include "controls/CardDBGrid.h"
#include "controls/GridExport.h"
#include "data/MD.h"
#include "stock/QStor.h"
#include "stock/UntStockRules.h"
#include "tree/UntTree.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

// The result set runs on the shared connection but belongs to this window. The data source is a
// child of the window, so Qt deletes it.
TFormLowStock::TFormLowStock(QWidget* parent)
    : QDialog(parent), m_rows(std::make_unique<TResultSet>(gDbAccess->Connection)),
      m_source(new TDataSource(this)) {
    setObjectName(QStringLiteral("TFormLowStock"));
    setWindowTitle(QStringLiteral("库存预警"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    // 172 and 628 are the starting widths of the tree and the grid in the splitter.
    layout->addWidget(BuildTreeAndGrid(this, m_tv1, m_grid, 172, 628), 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btnExcel = new QPushButton(QStringLiteral("导出Excel"), this);
    m_btnExcel->setObjectName(QStringLiteral("btnExcel"));
    m_btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(m_btnExcel);
    buttons->addWidget(m_btnClose);
    layout->addLayout(buttons);

    m_tree = std::make_unique<TCardTree>(m_tv1, QStringLiteral("全部商品"), QStringLiteral("Customertype"));
    // Guarded wraps each handler, so an error in a query goes to the guard and does not leave the
    // slot.
    connect(m_tv1, &QTreeWidget::itemClicked, this, Guarded([this] { Query(); }));
    connect(m_btnExcel, &QPushButton::clicked, this, Guarded([this] { btnExcelClick(); }));
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(800, 520);
}

TFormLowStock::~TFormLowStock() {
    // The grid lets go of the rows before they go.
    m_grid->SetDataSource(nullptr);
    m_source->SetDataSet(nullptr);
}

void TFormLowStock::showEvent(QShowEvent* event) {
    Guard([&] {
        QDialog::showEvent(event);
        // Spontaneous shows, such as a restore from minimised, and any show after the first do
        // none of the first-show work.
        if (event->spontaneous() || m_shown) return;
        m_shown = true;
        CenterOnMainWindow(this);
        FormShow();
    });
}

void TFormLowStock::FormShow() {
    m_tree->LoadGroups();
    Query();
}

void TFormLowStock::Query() {
    const QString sql = LowStockListSql(m_tree->SelectedGroupIndex());
    // The old rows are closed and the command text is emptied before the rows are bound again.
    // OpenInto then fills them with the new statement.
    m_rows->Close();
    m_rows->CommandText.clear();
    m_source->SetDataSet(m_rows.get());
    m_grid->SetDataSource(m_source);
    gDbAccess->OpenInto(m_rows.get(), sql);
    // Columns are sized after the open, so the widths follow the rows just read.
    m_grid->FitColumnWidths();
}

void TFormLowStock::btnExcelClick() {
    ExportGridToExcel(m_grid);
}

void ShowLowStock() {
    // The form lives on the stack, so exec blocks until it closes and the destructor then unbinds
    // the grid.
    TFormLowStock form;
    form.exec();
}
