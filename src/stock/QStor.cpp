/*
 * Builds the movement history window, a fixed-size tabbed dialog with one TQStorPage per tab. Each
 * page has a period band, a search band, a group tree and a grid. Query builds the page's
 * statement and opens it into the grid. The stock pages then show the count and totals in their
 * status panels, and the document page gets bill actions instead. TFormQStor does the first-show
 * work once: it loads the trees, sets today's dates and fills the search fields. After that,
 * switching tabs queries the page shown.
 */
#include "stock/QStor.h"

#include "common/BaseDlg.h"
#include "common/Seams.h"
#include "common/StatusPanels.h"
#include "common/UException.h"
#include "common/UntPublic.h"
#include "common/WindowMessages.h"
#include "controls/CardDBGrid.h"
#include "controls/DateBox.h"
#include "controls/GridExport.h"
#include "controls/SearchBand.h"
#include "data/MD.h"
#include "goods/UntCustomer.h"
#include "stock/BillPage.h"
#include "stock/UntBillList.h"
#include "stock/UntStor.h"
#include "tree/UntTree.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Periods are read to the second, so the boxes show seconds.
QTimeEdit* TimeBox(QWidget* parent, const char* name, const QTime& start) {
    auto* box = new QTimeEdit(start, parent);
    box->setObjectName(QLatin1String(name));
    box->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return box;
}

QDateEdit* DateBox(QWidget* parent, const char* name) {
    auto* box = new TDateBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return box;
}

} // namespace

TQStorPage::TQStorPage(int page, QWidget* parent) : QWidget(parent), m_page(page) {
    // The object name is taken from the page index, so page must be a valid index into names.
    static const char* const names[] = {"tsStorIn", "tsStorOut", "tsStorOk", "tsBills"};
    setObjectName(QLatin1String(names[page]));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildTop();

    // 175 and 617 are the starting widths of the tree and the grid.
    layout->addWidget(BuildTreeAndGrid(this, m_tv1, m_grid, 175, 617), 1);
    m_grid->SetGridEvenColor(QColor(255, 251, 240));

    // Panels 1, 3 and 5 hold the count, quantity and amount. Panels 2 and 4 are titles, which
    // Query also uses as the names of the columns to total.
    if (page < kBillPage) {
        static const char* const quantityTitles[] = {"进货数量", "出货数量", "差异数量"};
        static const char* const amountTitles[] = {"金额", "金额", "差异金额"};
        m_stat1 = new TStatusPanels(this);
        m_stat1->setObjectName(QStringLiteral("stat1"));
        m_stat1->AddPanel(QStringLiteral("记录数"), 60);
        m_stat1->AddPanel(QStringLiteral("0"), 100);
        m_stat1->AddPanel(QString::fromUtf8(quantityTitles[page]), 80, Qt::AlignRight);
        m_stat1->AddPanel(QStringLiteral("0"), 100);
        m_stat1->AddPanel(QString::fromUtf8(amountTitles[page]), 80, Qt::AlignRight);
        m_stat1->AddPanel(QStringLiteral("0"), 120);
        layout->addWidget(m_stat1);
    }
    if (page == kBillPage) {
        // The bill actions get the page's grid and a callback that reruns Query.
        m_billActions = new TBillActions(
            m_grid, [this] { Query(); }, this);
        layout->addWidget(m_billActions);
    }

    m_tree = std::make_unique<TCardTree>(m_tv1, QStringLiteral("全部商品"), QStringLiteral("Customertype"));
    connect(m_tv1, &QTreeWidget::itemClicked, this, Guarded([this] { Query(); }));
    connect(m_btnQuery, &QPushButton::clicked, this, Guarded([this] { Query(); }));
    connect(m_edtQuery, &QLineEdit::returnPressed, this, Guarded([this] { Query(); }));
    connect(m_btnExcel, &QPushButton::clicked, this, Guarded([this] { btnExcelClick(); }));
}

TQStorPage::~TQStorPage() = default;

// BuildTop is called after the page's layout is set. It appends its band there, so the band sits
// above the splitter.
void TQStorPage::BuildTop() {
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    // Two lines: the fixed-size window is too narrow for the period and the search side by side without
    // cutting the dates and covering the labels.
    auto* band = new QVBoxLayout(top);
    band->setContentsMargins(6, 4, 6, 4);
    band->setSpacing(4);
    auto* period = new QHBoxLayout;
    period->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    band->addLayout(period);
    band->addLayout(row);
    m_dtpBegin = DateBox(top, "dtpBegin");
    m_dtpBeginTime = TimeBox(top, "dtpBeginTime", QTime(0, 0, 0));
    m_dtpEnd = DateBox(top, "dtpEnd");
    // The end time defaults to 23:59:59, so the whole end day falls inside the period.
    m_dtpEndTime = TimeBox(top, "dtpEndTime", QTime(23, 59, 59));
    m_btnExcel = new QPushButton(QStringLiteral("导出Excel"), top);
    m_btnExcel->setObjectName(QStringLiteral("btnExcel"));
    // Turning off auto-default keeps this button from becoming the dialog's default button, which
    // Return would press.
    m_btnExcel->setAutoDefault(false);
    period->addWidget(new QLabel(QStringLiteral("起始时间"), top));
    period->addWidget(m_dtpBegin);
    period->addWidget(m_dtpBeginTime);
    period->addSpacing(12);
    period->addWidget(new QLabel(QStringLiteral("结束时间"), top));
    period->addWidget(m_dtpEnd);
    period->addWidget(m_dtpEndTime);
    period->addStretch(1);
    const TSearchBand search = AddSearchBand(top, row, {QStringLiteral("查询内容"), 140, 180, 12, 1, false});
    m_cbbQuery = search.cbbQuery;
    m_edtQuery = search.edtQuery;
    m_btnQuery = search.btnQuery;
    m_btnQuery->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    row->addWidget(m_btnExcel);
    static_cast<QVBoxLayout*>(layout())->addWidget(top);
}

void TQStorPage::Query() {
    // Each bound combines its date box with its time box. For example, today with 00:00:00 and
    // today with 23:59:59 cover one day.
    const QDateTime begin(m_dtpBegin->date(), m_dtpBeginTime->time());
    const QDateTime end(m_dtpEnd->date(), m_dtpEndTime->time());
    // The document page lists bills. The other pages list the movements of their own table, chosen
    // by the page index.
    const QString sql = m_page == kBillPage ? BillListSql(begin, end, m_tree->SelectedGroupIndex(),
                                                          m_cbbQuery->currentText(), m_edtQuery->text())
                                            : HistorySql(m_page, begin, end, m_tree->SelectedGroupIndex(),
                                                         m_cbbQuery->currentText(), m_edtQuery->text());
    {
        // The waiting scope ends with this block, before the totals are shown.
        TWaitingScope waiting(QStringLiteral("正在查询数据,请稍候..."));
        // The totals the status bar shows are summed in the pass that counts the rows (the quantity and
        // amount columns are named as their panels).
        gDbAccess->HistoryData->TotalFields =
            m_stat1 ? QStringList{m_stat1->PanelText(2), m_stat1->PanelText(4)} : QStringList();
        // Movements are ordered by time and key (HistorySql), so the last ones are read from the end.
        gDbAccess->HistoryData->OrderIsTotal = m_page != kBillPage;
        gDbAccess->OpenHistoryGrid(sql, m_grid);
    }
    ShowTotals();
}

void TQStorPage::ShowTotals() {
    if (!m_stat1) return; // the document page counts its own way
    TResultSet* rows = m_grid->DataSet();
    // With no data set bound, the panels show the totals of an empty THistoryTotals.
    const THistoryTotals totals = rows ? HistoryTotals(*rows, m_page) : THistoryTotals();
    const int count = totals.Count;
    m_stat1->SetPanelText(1, QString::number(count));
    m_stat1->SetPanelText(3, totals.Quantity.ToString());
    m_stat1->SetPanelText(5, totals.Amount.ToString());
    // The current row ends on the last one, as a walk over the rows would leave it.
    if (rows && count > 0) {
        rows->Last();
        m_grid->FollowDataSet();
    }
}

void TQStorPage::btnExcelClick() {
    // Computed columns are numbers even where a row has no price.
    ExportGridToExcel(m_grid, {{QStringLiteral("单价"), TCellKind::Number},
                               {QStringLiteral("金额"), TCellKind::Number},
                               {QStringLiteral("差异数量"), TCellKind::Number},
                               {QStringLiteral("差异金额"), TCellKind::Number}});
}

TFormQStor::TFormQStor(QWidget* parent)
    : QDialog(parent ? parent : qobject_cast<QWidget*>(MainWindowTarget()),
              // Customized, so that the window manager offers no minimise or maximise on a fixed size.
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_pgc1(new QTabWidget(this)) {
    setObjectName(QStringLiteral("TFormQStor"));
    setWindowTitle(QStringLiteral("进出货查询"));
    // The window is modal even when shown without exec.
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pgc1->setObjectName(QStringLiteral("pgc1"));
    static const char* const captions[] = {"商品进货查询", "商品出货查询", "商品盘点查询", "单据"};
    for (int i = 0; i < 4; ++i) {
        m_pages[i] = new TQStorPage(i, m_pgc1);
        m_pgc1->addTab(m_pages[i], QString::fromUtf8(captions[i]));
    }
    layout->addWidget(m_pgc1);
    // The size is fixed, which is why BuildTop puts the period and the search on two lines.
    setFixedSize(792, 476);
    // addTab can emit currentChanged while the window is built. The m_shown check keeps those
    // calls from querying before the trees are loaded.
    connect(m_pgc1, &QTabWidget::currentChanged, this, Guarded([this](int index) {
                if (m_shown && index >= 0 && index < 4) m_pages[index]->Query();
            }));
}

void TFormQStor::showEvent(QShowEvent* event) {
    Guard([&] {
        QDialog::showEvent(event);
        // Only the first non-spontaneous show does the work, because FormShow returns once m_shown
        // is set.
        if (event->spontaneous()) return;
        CenterOnMainWindow(this);
        FormShow();
    });
}

void TFormQStor::FormShow() {
    if (m_shown) return;
    m_shown = true;
    QStringList items;
    // The search fields are read once and the same list goes to every page.
    gCustomer->FillQueryItems(items);
    const QDate today = Now().date();
    for (TQStorPage* page : m_pages) {
        page->Tree()->LoadGroups();
        page->dtpBegin()->setDate(today);
        page->dtpEnd()->setDate(today);
        page->cbbQuery()->clear();
        page->cbbQuery()->addItems(items);
        page->cbbQuery()->setCurrentIndex(0);
    }
    // Setting an index that is already current emits no change, so page 0 is also queried
    // directly.
    m_pgc1->setCurrentIndex(0);
    m_pages[0]->Query();
}

// Shared by the history pages and the reorder list. The tree and the grid take the given starting
// widths, cannot be collapsed, and any extra width goes to the grid.
QSplitter* BuildTreeAndGrid(QWidget* parent, QTreeWidget*& tree, TCardDBGrid*& grid, int treeWidth,
                            int gridWidth) {
    auto* splitter = new QSplitter(Qt::Horizontal, parent);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setChildrenCollapsible(false);
    tree = new QTreeWidget(splitter);
    tree->setObjectName(QStringLiteral("tv1"));
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid = new TCardDBGrid(splitter);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    splitter->addWidget(tree);
    splitter->addWidget(grid);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({treeWidth, gridWidth});
    return splitter;
}

void ShowQStor() {
    // The form lives on the stack, so exec blocks and the form is destroyed when it closes.
    TFormQStor form;
    form.exec();
}
