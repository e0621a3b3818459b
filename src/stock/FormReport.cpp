/*
 * A modal statistics window with four tabs (in/out, top shipments, stock value and margin, stock
 * trend of one goods record) for the period and group chosen in the top band. btnQueryClick builds
 * m_report once, and each Show method turns it into a TComputedTable kept in m_tables at its tab's
 * index, plus a chart where there is one. Excel export reads m_tables, and CurrentChart picks the
 * chart to save. The first real show sets the period to this month, fills the groups and runs the
 * query. The goods list for the trend tab is loaded on demand and reloaded only when the group
 * changes.
 */
#include "stock/FormReport.h"

#include "common/BaseDlg.h"
#include "common/Seams.h"
#include "common/UException.h"
#include "common/UntPublic.h"
#include "common/WindowMessages.h"
#include "controls/DateBox.h"
#include "controls/GridExport.h"
#include "data/MD.h"
#include "stock/ReportCharts.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <functional>

namespace {

// The minimum height keeps the chart readable, because the splitter never lets it collapse.
QChartView* NewChartView(QWidget* parent, const char* name) {
    auto* view = new QChartView(parent);
    view->setObjectName(QLatin1String(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(220);
    return view;
}

// Rows are read-only and are selected whole.
QTableWidget* NewTable(QWidget* parent, const char* name) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(QLatin1String(name));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    return table;
}

// clear() drops both the items and the header labels. Cells come from QStringList::value, so a row
// shorter than the titles gives empty cells instead of reading past its end. Only columns marked
// Number are right-aligned, and widths are fitted after all items are set.
void FillTable(QTableWidget* table, const TComputedTable& data) {
    table->clear();
    table->setColumnCount(int(data.Titles.size()));
    table->setHorizontalHeaderLabels(data.Titles);
    table->setRowCount(int(data.Rows.size()));
    for (int r = 0; r < int(data.Rows.size()); ++r)
        for (int c = 0; c < int(data.Titles.size()); ++c) {
            auto* item = new QTableWidgetItem(data.Rows[size_t(r)].value(c));
            if (size_t(c) < data.Kinds.size() && data.Kinds[size_t(c)] == TCellKind::Number)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    table->resizeColumnsToContents();
}

// The new chart is set before the old one is deleted, so the view never holds a freed chart.
void SetChart(QChartView* view, QChart* chart) {
    QChart* old = view->chart();
    view->setChart(chart);
    delete old; // the view gives up its old chart without freeing it
}

// The chart and the table share extra height 3 to 2, and neither can be collapsed away.
QSplitter* ChartOverTable(QWidget* parent, QChartView* chart, QTableWidget* table) {
    auto* split = new QSplitter(Qt::Vertical, parent);
    split->setChildrenCollapsible(false);
    split->addWidget(chart);
    split->addWidget(table);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({400, 220}); // the chart first: the table scrolls
    return split;
}

} // namespace

// Without a parent, the window falls back to the main window target, and qobject_cast of null
// gives null.
TFormReport::TFormReport(QWidget* parent)
    : QDialog(parent ? parent : qobject_cast<QWidget*>(MainWindowTarget()),
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                  Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TFormReport"));
    setWindowTitle(QStringLiteral("统计报表"));
    setModal(true);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    BuildTop();
    m_pgcReport = new QTabWidget(this);
    m_pgcReport->setObjectName(QStringLiteral("pgcReport"));
    m_pgcReport->addTab(BuildInOut(), QStringLiteral("进出货统计"));
    m_pgcReport->addTab(BuildTop10(), QStringLiteral("出货排行"));
    m_pgcReport->addTab(BuildValue(), QStringLiteral("库存金额与毛利"));
    m_pgcReport->addTab(BuildStock(), QStringLiteral("库存走势"));
    layout->addWidget(m_pgcReport, 1);
    resize(900, 640);
    connect(m_btnQuery, &QPushButton::clicked, this, Guarded([this] { btnQueryClick(); }));
    connect(m_btnSaveChart, &QPushButton::clicked, this, Guarded([this] { btnSaveChartClick(); }));
    connect(m_btnExcel, &QPushButton::clicked, this, Guarded([this] { btnExcelClick(); }));
    // Before the first show this handler loads no goods; the query run in showEvent loads them if
    // the trend tab is current by then.
    connect(m_pgcReport, &QTabWidget::currentChanged, this, Guarded([this](int page) {
                // The goods list is made when it is first wanted: a large catalogue would slow the opening.
                if (page == 3 && m_shown) FillGoods();
                m_btnSaveChart->setEnabled(CurrentChart() != nullptr);
            }));
    // activated fires only when the user picks an item, so FillGoods clearing the pick does not
    // land here; FillGoods redraws the line itself.
    connect(m_cbbGoods, qOverload<int>(&QComboBox::activated), this, Guarded([this] { ShowStockLine(); }));
}

// This calls layout(), so the constructor must create the dialog's QVBoxLayout first. The time
// boxes start at 00:00:00 and 23:59:59, so whole days are covered.
void TFormReport::BuildTop() {
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(4, 2, 4, 2);
    const auto dateBox = [top](const char* name) {
        auto* box = new TDateBox(top);
        box->setObjectName(QLatin1String(name));
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return box;
    };
    const auto timeBox = [top](const char* name, const QTime& start) {
        auto* box = new QTimeEdit(start, top);
        box->setObjectName(QLatin1String(name));
        box->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return box;
    };
    m_dtpBegin = dateBox("dtpBegin");
    m_dtpBeginTime = timeBox("dtpBeginTime", QTime(0, 0, 0));
    m_dtpEnd = dateBox("dtpEnd");
    m_dtpEndTime = timeBox("dtpEndTime", QTime(23, 59, 59));
    m_cbbGroup = new QComboBox(top);
    m_cbbGroup->setObjectName(QStringLiteral("cbbGroup"));
    m_cbbGroup->setMinimumWidth(140);
    const auto button = [top](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, top);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_btnQuery = button("btnQuery", QStringLiteral("统计"));
    m_btnSaveChart = button("btnSaveChart", QStringLiteral("保存图表"));
    m_btnExcel = button("btnExcel", QStringLiteral("导出Excel"));
    row->addWidget(new QLabel(QStringLiteral("起始时间"), top));
    row->addWidget(m_dtpBegin);
    row->addWidget(m_dtpBeginTime);
    row->addWidget(new QLabel(QStringLiteral("结束时间"), top));
    row->addWidget(m_dtpEnd);
    row->addWidget(m_dtpEndTime);
    row->addWidget(new QLabel(QStringLiteral("分组"), top));
    row->addWidget(m_cbbGroup);
    row->addWidget(m_btnQuery);
    row->addStretch(1);
    row->addWidget(m_btnSaveChart);
    row->addWidget(m_btnExcel);
    layout()->addWidget(top);
}

// Pages are made without a parent; addTab reparents them into the tab widget.
QWidget* TFormReport::BuildInOut() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsInOut"));
    auto* layout = new QVBoxLayout(page);
    m_chvInOut = NewChartView(page, "chvInOut");
    m_tblInOut = NewTable(page, "tblInOut");
    layout->addWidget(ChartOverTable(page, m_chvInOut, m_tblInOut));
    return page;
}

// The ranking tab has only a table, which is why CurrentChart has nothing for tab 1.
QWidget* TFormReport::BuildTop10() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsTop"));
    auto* layout = new QVBoxLayout(page);
    m_tblTop = NewTable(page, "tblTop");
    layout->addWidget(m_tblTop);
    return page;
}

QWidget* TFormReport::BuildValue() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsValue"));
    auto* layout = new QVBoxLayout(page);
    m_lblMargin = new QLabel(page);
    m_lblMargin->setObjectName(QStringLiteral("lblMargin"));
    m_lblMargin->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_lblMargin);
    m_chvValue = NewChartView(page, "chvValue");
    m_tblValue = NewTable(page, "tblValue");
    layout->addWidget(ChartOverTable(page, m_chvValue, m_tblValue), 1);
    return page;
}

// The goods box is editable but NoInsert, so typed text never adds an item and the box's indexes
// stay in step with m_goodsGuids.
QWidget* TFormReport::BuildStock() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsStock"));
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    m_cbbGoods = new QComboBox(page);
    m_cbbGoods->setObjectName(QStringLiteral("cbbGoods"));
    m_cbbGoods->setEditable(true);
    m_cbbGoods->setInsertPolicy(QComboBox::NoInsert);
    m_cbbGoods->setMinimumWidth(320);
    m_cbbGoods->setToolTip(QStringLiteral("输入商品编号或名称的一部分可以查找"));
    row->addWidget(new QLabel(QStringLiteral("商品"), page));
    row->addWidget(m_cbbGoods);
    row->addStretch(1);
    layout->addLayout(row);
    m_chvStock = NewChartView(page, "chvStock");
    m_tblStock = NewTable(page, "tblStock");
    layout->addWidget(ChartOverTable(page, m_chvStock, m_tblStock), 1);
    return page;
}

// Spontaneous shows, such as restoring from minimized, and any later show are skipped. The groups
// are filled before the query, because Query reads the selected group's data.
void TFormReport::showEvent(QShowEvent* event) {
    Guard([&] {
        QDialog::showEvent(event);
        if (event->spontaneous() || m_shown) return;
        m_shown = true;
        CenterOnMainWindow(this);
        // This month so far: what a shop owner looks at first.
        const QDate today = Now().date();
        m_dtpBegin->setDate(QDate(today.year(), today.month(), 1));
        m_dtpEnd->setDate(today);
        FillGroups();
        btnQueryClick();
    });
}

// Types whose SelfIndex is 0 are skipped. The rest are keyed by ParentIndex, and the walk starts
// at parent 0. Item data 0 means all goods.
void TFormReport::FillGroups() {
    TResultSet rs(gDbAccess->Connection);
    gDbAccess->OpenInto(&rs, QStringLiteral("select SelfIndex,ParentIndex,TypeName from CustomerType "));
    std::multimap<int, std::pair<int, QString>> children;
    for (int r = 0, n = rs.RecordCount(); r < n; ++r)
        if (rs.Value(r, 0).toInt() != 0)
            children.insert({rs.Value(r, 1).toInt(), {rs.Value(r, 0).toInt(), rs.Text(r, 2)}});
    m_cbbGroup->clear();
    m_cbbGroup->addItem(QStringLiteral("全部商品"), 0);
    // Each group under its parent, indented by its depth, as the tree shows them.
    std::function<void(int, int)> add = [&](int parent, int depth) {
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            m_cbbGroup->addItem(QString(depth * 2, QLatin1Char(' ')) + it->second.second, it->second.first);
            if (depth < 32) add(it->second.first, depth + 1);
        }
    };
    add(0, 1);
}

// Each date is combined with its time box; the group is the combo's item data, and 0 means all
// goods.
TReportQuery TFormReport::Query() const {
    return {QDateTime(m_dtpBegin->date(), m_dtpBeginTime->time()),
            QDateTime(m_dtpEnd->date(), m_dtpEndTime->time()), m_cbbGroup->currentData().toInt()};
}

// The waiting notice covers only the report build; the tables and charts are filled after it
// closes.
void TFormReport::btnQueryClick() {
    {
        TWaitingScope waiting(QStringLiteral("正在统计数据,请稍候..."));
        // The stock value is today's, whatever the period: counted again only for another group. The window
        // is modal, so the stock does not change while it is open.
        const TReportQuery q = Query();
        const bool sameGroup = q.GroupIndex == m_valueGroup;
        // The old stock value is moved out before m_report is replaced and moved back only for the
        // same group. The second argument asks BuildReport to count the value only when the group
        // changed.
        std::vector<TReportGroupValue> value = std::move(m_report.StockValue);
        m_report = BuildReport(q, !sameGroup);
        if (sameGroup) m_report.StockValue = std::move(value);
        m_valueGroup = q.GroupIndex;
    }
    ShowInOut();
    ShowTop();
    ShowValue();
    // The goods list is refreshed now only when the trend tab is showing; otherwise the tab change
    // does it. The line is redrawn in both cases for the new period.
    if (m_pgcReport->currentIndex() == 3) FillGoods();
    ShowStockLine();
    m_btnSaveChart->setEnabled(CurrentChart() != nullptr);
}

void TFormReport::ShowInOut() {
    m_tables[0] = InOutTable(m_report);
    FillTable(m_tblInOut, m_tables[0]);
    SetChart(m_chvInOut, InOutChart(m_report));
}

void TFormReport::ShowTop() {
    m_tables[1] = TopTable(m_report);
    FillTable(m_tblTop, m_tables[1]);
}

// The margin rate is Margin over OutAmount times 100; an out amount of 200.00 with a margin of
// 50.00 shows "25.00%". A zero out amount shows "-" rather than dividing by zero.
void TFormReport::ShowValue() {
    m_tables[2] = ValueTable(m_report);
    FillTable(m_tblValue, m_tables[2]);
    SetChart(m_chvValue, ValueChart(m_report));
    const TCurrency amount = m_report.OutAmount;
    QString rate = QStringLiteral("-");
    if (amount.Units() != 0)
        rate = QString::number(100.0 * double(m_report.Margin.Units()) / double(amount.Units()), 'f', 2) +
               QLatin1Char('%');
    m_lblMargin->setText(
        QStringLiteral("本期出货金额: %1    出货成本(按进价): %2    毛利: %3    毛利率: %4")
            .arg(amount.ToString(), m_report.OutCost.ToString(), m_report.Margin.ToString(), rate));
}

// m_goodsGroup remembers which group the list was loaded for, so the same group returns without a
// query. The group id is an integer from the combo's data. m_goodsGuids is filled in the same
// order as names, so a combo index is also an index into it.
void TFormReport::FillGoods() {
    const int group = m_cbbGroup->currentData().toInt();
    if (group == m_goodsGroup) return;
    TResultSet rs(gDbAccess->Connection);
    QString sql = QStringLiteral("select GUID,商品编号,商品名称 from Customer ");
    if (group != 0) sql += QStringLiteral("where TypeID=%1 ").arg(group);
    gDbAccess->OpenInto(&rs, sql + QStringLiteral("order by 商品编号"));
    QStringList names;
    m_goodsGuids.clear();
    for (int r = 0, n = rs.RecordCount(); r < n; ++r) {
        m_goodsGuids.push_back(rs.Text(r, 0));
        names << rs.Text(r, 1) + QLatin1Char(' ') + rs.Text(r, 2);
    }
    // A list model, not one item per goods record: the catalogue may be large.
    auto* model = new QStringListModel(names, m_cbbGoods);
    m_cbbGoods->setModel(model);
    delete m_goodsModel;
    m_goodsModel = model;
    // Typing part of a code or name finds the goods record.
    auto* completer = new QCompleter(model, m_cbbGoods);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    m_cbbGoods->setCompleter(completer);
    delete m_goodsCompleter;
    m_goodsCompleter = completer;
    // Nothing picked: a line is read only for the record the owner picks.
    m_cbbGoods->setCurrentIndex(-1);
    m_goodsGroup = group;
    // With nothing picked, this shows an empty line titled with the "please choose" text.
    ShowStockLine();
}

// Typed text that matches no item leaves the index at -1, which counts as not picked. The line
// covers the period of the current query.
void TFormReport::ShowStockLine() {
    const int row = m_cbbGoods->currentIndex();
    const bool picked = row >= 0 && row < int(m_goodsGuids.size());
    const TReportQuery q = Query();
    const std::vector<TStockPoint> line =
        picked ? StockLine(m_goodsGuids[size_t(row)], q.Begin, q.End) : std::vector<TStockPoint>();
    m_tables[3] = StockTable(line);
    FillTable(m_tblStock, m_tables[3]);
    SetChart(m_chvStock, StockChart(line, picked ? m_cbbGoods->itemText(row) : QStringLiteral("请选择商品")));
}

// These cases follow the tab order set in the constructor; the ranking tab and no tab give null,
// which keeps the save button disabled.
QChartView* TFormReport::CurrentChart() const {
    switch (m_pgcReport->currentIndex()) {
    case 0:
        return m_chvInOut;
    case 2:
        return m_chvValue;
    case 3:
        return m_chvStock;
    default:
        return nullptr;
    }
}

// The view is grabbed as it is shown, at its current size. A null view or a failed write throws
// EAppError naming the file.
void TFormReport::SaveChart(QChartView* view, const QString& fileName) {
    if (!view || !view->grab().save(fileName, "PNG"))
        throw EAppError(QStringLiteral("图表保存失败: %1").arg(fileName));
}

// An empty name means the dialog was cancelled. ".png" is added only when missing, and the check
// ignores case, so "a.PNG" is kept as it is.
void TFormReport::btnSaveChartClick() {
    QChartView* view = CurrentChart();
    if (!view) return;
    QString name = PromptSaveFileName(QStringLiteral("保存图表"), QStringLiteral("PNG图片 (*.png)"),
                                      QStringLiteral("png"));
    if (name.isEmpty()) return;
    if (!name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) name += QStringLiteral(".png");
    SaveChart(view, name);
    ShowPlain(QStringLiteral("图表已保存到") + name);
}

// m_tables is indexed by tab, and max(0, ...) turns the -1 of no current tab into the first table.
void TFormReport::btnExcelClick() {
    ExportTableToExcel(m_tables[size_t(std::max(0, m_pgcReport->currentIndex()))]);
}

// The window lives on the stack and its parent is the main window target; exec blocks until it
// closes.
void ShowReport() {
    TFormReport form;
    form.exec();
}
