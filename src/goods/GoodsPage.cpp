/*
 * Builds the goods page's widget tree in the constructor: a fixed toolbar of eight disabled tool
 * buttons on top, then a horizontal splitter whose left pane holds the group tree and a hint bar,
 * and whose right pane holds the empty grid container, the totals bar with the low-stock label,
 * and the quick-search group. BuildLeft and BuildRight run after the splitter exists and in that
 * order, because the stretch factors and sizes address pane 0 and pane 1. BuildMenus runs last
 * since it wires the tree's context menu and needs m_tv1. Every widget and menu has the page or
 * one of its children as Qt parent, so all are deleted with the page.
 */
#include "goods/GoodsPage.h"

#include "common/NamedAction.h"
#include "common/StatusPanels.h"
#include "common/UException.h"
#include "controls/SearchBand.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TGoodsPage::TGoodsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TGoodsPage"));
    // Zero margins and spacing here and in each pane let toolbar, splitter and panels sit edge to
    // edge.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolBar1 = new QToolBar(this);
    m_toolBar1->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar1->setIconSize(QSize(32, 32));
    m_toolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A fixed toolbar cannot be dragged off the page.
    m_toolBar1->setMovable(false);
    m_toolButtonHY =
        AddToolButton("ToolButtonHY", QStringLiteral("自定义商品资料"), QStyle::SP_FileDialogDetailedView);
    // A separator follows each button up to the label button; btnLabels and btnReport are added
    // back to back, so those two sit together.
    m_toolBar1->addSeparator();
    m_toolButtonCZ = AddToolButton("ToolButtonCZ", QStringLiteral("商品进货"), QStyle::SP_ArrowDown);
    m_toolBar1->addSeparator();
    m_btn4 = AddToolButton("btn4", QStringLiteral("商品出货"), QStyle::SP_ArrowUp);
    m_toolBar1->addSeparator();
    m_btn6 = AddToolButton("btn6", QStringLiteral("商品盘点"), QStyle::SP_DialogApplyButton);
    m_toolBar1->addSeparator();
    m_btn8 = AddToolButton("btn8", QStringLiteral("进出货查询"), QStyle::SP_FileDialogContentsView);
    m_toolBar1->addSeparator();
    m_btnLowStock = AddToolButton("btnLowStock", QStringLiteral("库存预警"), QStyle::SP_MessageBoxWarning);
    m_toolBar1->addSeparator();
    m_btnLabels = AddToolButton("btnLabels", QStringLiteral("打印标签"), QStyle::SP_FileDialogListView);
    m_btnReport = AddToolButton("btnReport", QStringLiteral("统计报表"), QStyle::SP_FileDialogInfoView);
    layout->addWidget(m_toolBar1);

    m_splitter1 = new QSplitter(Qt::Horizontal, this);
    m_splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Neither pane can be dragged to zero width; the tree also keeps at least 80 pixels.
    m_splitter1->setChildrenCollapsible(false);
    // Stretch 1 gives the splitter all the height the toolbar leaves.
    layout->addWidget(m_splitter1, 1);
    BuildLeft();
    BuildRight();
    // The tree pane keeps its width when the page grows and the right pane takes the extra space.
    m_splitter1->setStretchFactor(0, 0);
    m_splitter1->setStretchFactor(1, 1);
    // The 217/583 split is a proportion of 800; Qt scales it to the splitter's real width.
    m_splitter1->setSizes({217, 583});
    BuildMenus();
}

// Creates one button owned by the toolbar in the toolbar's 32-pixel text-beside-icon look, appends
// it after whatever was added last and returns it, so the constructor's call order is the order on
// screen.
QToolButton* TGoodsPage::AddToolButton(const char* name, const QString& caption,
                                       QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(m_toolBar1);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    // The icon comes from the current style's standard set, so it follows the platform's theme.
    button->setIcon(style()->standardIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    // The windows these buttons open come separately; whoever connects a button enables it.
    button->setEnabled(false);
    m_toolBar1->addWidget(button);
    return button;
}

// Left pane: the group tree filling the height with the hint bar under it.
void TGoodsPage::BuildLeft() {
    auto* left = new QWidget(m_splitter1);
    left->setObjectName(QStringLiteral("pnlGoodsTree"));
    auto* layout = new QVBoxLayout(left);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_tv1 = new QTreeWidget(left);
    m_tv1->setObjectName(QStringLiteral("tv1"));
    m_tv1->setHeaderHidden(true);
    m_tv1->setColumnCount(1);
    // Groups cannot be renamed in place; the tooltip points to the right-click menu for creating,
    // renaming and deleting groups.
    m_tv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // At most one group is current at a time.
    m_tv1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tv1->setAllColumnsShowFocus(true);
    m_tv1->setToolTip(QStringLiteral("点右键可以新建、修改和删除分组"));
    m_tv1->setMinimumWidth(80);
    layout->addWidget(m_tv1, 1);

    m_statHint = new TStatusPanels(left);
    m_statHint->setObjectName(QStringLiteral("statHint"));
    // The hint bar starts with a single empty panel; its text is set from outside the page.
    m_statHint->AddPanel(QString(), 50);
    layout->addWidget(m_statHint);
    // Adding the pane explicitly fixes it as index 0, which the constructor's stretch factors rely
    // on.
    m_splitter1->addWidget(left);
}

// Right pane: grid container, totals bar and quick-search group, top to bottom.
void TGoodsPage::BuildRight() {
    auto* right = new QWidget(m_splitter1);
    right->setObjectName(QStringLiteral("pnlGoods"));
    auto* layout = new QVBoxLayout(right);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pnlGrid = new QWidget(right);
    m_pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    // The layout lets the grid placed in pnlGrid fill it without margins.
    auto* gridLayout = new QVBoxLayout(m_pnlGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the grid area all spare height; the totals bar and search group keep their
    // own height.
    layout->addWidget(m_pnlGrid, 1);

    m_stat1 = new TStatusPanels(right);
    m_stat1->setObjectName(QStringLiteral("stat1"));
    // Without auto-fill the Window colour of the palette is not painted, and the bar would show
    // the parent's background.
    m_stat1->setAutoFillBackground(true);
    QPalette cream = m_stat1->palette();
    cream.setColor(QPalette::Window, QColor(255, 251, 240));
    m_stat1->setPalette(cream);
    // The count shows 0 until the page's driver sets it.
    m_statLow = new QLabel(QStringLiteral("库存不足: 0"), right);
    m_statLow->setObjectName(QStringLiteral("statLow"));
    m_statLow->setAutoFillBackground(true);
    // The low-stock label gets the same cream palette so the two read as one bar.
    m_statLow->setPalette(cream);
    m_statLow->setFrameShape(QFrame::Panel);
    m_statLow->setFrameShadow(QFrame::Sunken);
    m_statLow->setMinimumWidth(100);
    // The bar layout has no parent yet; addLayout below reparents it into the pane's layout.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addWidget(m_stat1, 1);
    bar->addWidget(m_statLow);
    layout->addLayout(bar);

    m_grp1 = new QGroupBox(QStringLiteral("快速查找"), right);
    m_grp1->setObjectName(QStringLiteral("grp1"));
    auto* search = new QHBoxLayout(m_grp1);
    // The band's three controls are copied into members so the header's accessors can return them.
    const TSearchBand band = AddSearchBand(m_grp1, search, {QStringLiteral("查找内容")});
    m_cbbQuery = band.cbbQuery;
    m_edtQuery = band.edtQuery;
    m_btnQuery = band.btnQuery;
    layout->addWidget(m_grp1);
    m_splitter1->addWidget(right);
}

// Two popup menus owned by the page; only the tree's menu is attached to a widget here, pmCustomer
// is built but not shown by this class.
void TGoodsPage::BuildMenus() {
    m_pmCustomerType = new QMenu(this);
    m_pmCustomerType->setObjectName(QStringLiteral("pmCustomerType"));
    m_NAddIEType = AddNamedAction(m_pmCustomerType, "NAddIEType", QStringLiteral("新建组"));
    m_NModIeType = AddNamedAction(m_pmCustomerType, "NModIeType", QStringLiteral("重命名组"));
    m_NDelIEType = AddNamedAction(m_pmCustomerType, "NDelIEType", QStringLiteral("删除组"));
    m_pmCustomerType->addSeparator();
    m_N5 = AddNamedAction(m_pmCustomerType, "N5", QStringLiteral("新建商品"));

    m_pmCustomer = new QMenu(this);
    m_pmCustomer->setObjectName(QStringLiteral("pmCustomer"));
    m_NAddCustomer = AddNamedAction(m_pmCustomer, "NAddCustomer", QStringLiteral("新建商品"));
    m_NModCustomer = AddNamedAction(m_pmCustomer, "NModCustomer", QStringLiteral("修改"));
    m_N3 = AddNamedAction(m_pmCustomer, "N3", QStringLiteral("删除"));
    m_pmCustomer->addSeparator();
    m_N9 = AddNamedAction(m_pmCustomer, "N9", QStringLiteral("刷新"));
    m_pmCustomer->addSeparator();
    m_Excel1 = AddNamedAction(m_pmCustomer, "Excel1", QStringLiteral("导出Excel"));

    // CustomContextMenu makes a right click emit customContextMenuRequested instead of showing a
    // default menu.
    m_tv1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tv1, &QWidget::customContextMenuRequested, this, Guarded([this](const QPoint& pos) {
                // pos is in viewport coordinates, so it is mapped through the viewport, not the
                // tree, to place the menu at the cursor.
                m_pmCustomerType->popup(m_tv1->viewport()->mapToGlobal(pos));
            }));
}
