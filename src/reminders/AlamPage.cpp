/*
 * Builds the reminder page: a five-column report list, a row of seven radio buttons choosing which
 * reminders the list shows, and a right-click menu with three actions. ItemIndex and SetItemIndex
 * read and set the view through the button ids, which equal positions in kViews. No reminder data
 * is touched here. TAlamCommands connects the buttons and actions and enables the menu.
 */
#include "reminders/AlamPage.h"

#include "common/NamedAction.h"
#include "common/UException.h"
#include "controls/ListView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <iterator>

namespace {

// One list column: its header caption as UTF-8, its starting width in pixels and its header
// alignment.
struct TColumn {
    const char* caption;
    int width;
    Qt::Alignment alignment;
};

// The ID column is 1 pixel wide, which keeps it out of sight while commands can still read a row's
// ID from it. The minimum section size of 1 set below is what allows that width.
const TColumn kColumns[] = {
    {"ID", 1, Qt::AlignLeft},        {"重复频率", 100, Qt::AlignLeft}, {"提醒时间", 180, Qt::AlignHCenter},
    {"内容", 420, Qt::AlignHCenter}, {"状态", 80, Qt::AlignHCenter},
};

// The position of a view here is its button id, 0 to 6, and that id is what ItemIndex returns to
// the list filling.
const char* const kViews[] = {"全部提醒", "今天", "明天", "错过", "每天", "每周", "每月"};

} // namespace

TAlamPage::TAlamPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TAlamPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_lv1 = new QTreeWidget(this);
    m_lv1->setObjectName(QStringLiteral("lv1"));
    m_lv1->setRootIsDecorated(false);
    m_lv1->setItemsExpandable(false);
    m_lv1->setUniformRowHeights(true);
    m_lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lv1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lv1->setAllColumnsShowFocus(true);
    m_lv1->setToolTip(QStringLiteral("点右键可以新建、修改和删除提醒"));
    // Grid lines between the cells of the report.
    SetListGridLines(m_lv1, QStringLiteral("#d8dce2"));
    QFont listFont = m_lv1->font();
    listFont.setPixelSize(16);
    m_lv1->setFont(listFont);
    m_lv1->setColumnCount(int(std::size(kColumns)));
    auto* header = new QTreeWidgetItem;
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        header->setText(i, QString::fromUtf8(kColumns[i].caption));
        header->setTextAlignment(i, kColumns[i].alignment | Qt::AlignVCenter);
    }
    m_lv1->setHeaderItem(header);
    m_lv1->header()->setMinimumSectionSize(1);
    // With no stretching last column, the listed widths hold as given and a wide window leaves
    // space to the right of the last column.
    m_lv1->header()->setStretchLastSection(false);
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        m_lv1->setColumnWidth(i, kColumns[i].width);
    layout->addWidget(m_lv1, 1);

    m_rgAlam = new QGroupBox(this);
    m_rgAlam->setObjectName(QStringLiteral("rgAlam"));
    auto* grid = new QGridLayout(m_rgAlam);
    grid->setContentsMargins(8, 4, 8, 4);
    m_rgAlamItems = new QButtonGroup(m_rgAlam);
    m_rgAlamItems->setObjectName(QStringLiteral("rgAlamItems"));
    // Eight columns, so the seven items stand in one row.
    for (int i = 0; i < int(std::size(kViews)); ++i) {
        auto* item = new QRadioButton(QString::fromUtf8(kViews[i]), m_rgAlam);
        item->setObjectName(QStringLiteral("rgAlamItem%1").arg(i));
        m_rgAlamItems->addButton(item, i);
        grid->addWidget(item, i / 8, i % 8);
    }
    // For seven items, i / 8 is always 0 and i % 8 is i. Column 7 stays empty, and stretching it
    // keeps the seven buttons packed to the left.
    grid->setColumnStretch(7, 1);
    // A view is checked from the start, so ItemIndex never returns -1 before the user has clicked.
    m_rgAlamItems->button(0)->setChecked(true);
    layout->addWidget(m_rgAlam);

    m_pmAlam = new QMenu(this);
    m_pmAlam->setObjectName(QStringLiteral("pmAlam"));
    m_NAddAlam = AddNamedAction(m_pmAlam, "NAddAlam", QStringLiteral("新建提醒"));
    m_NModAlam = AddNamedAction(m_pmAlam, "NModAlam", QStringLiteral("修改"));
    m_NDelAlam = AddNamedAction(m_pmAlam, "NDelAlam", QStringLiteral("删除"));
    // Disabled until the page's behaviour is connected (TAlamCommands).
    for (QAction* action : m_pmAlam->actions())
        action->setEnabled(false);
    m_lv1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lv1, &QWidget::customContextMenuRequested, this,
            Guarded([this](const QPoint& pos) { m_pmAlam->popup(m_lv1->viewport()->mapToGlobal(pos)); }));
}

int TAlamPage::ItemIndex() const {
    // checkedId returns -1 only when no button is checked.
    return m_rgAlamItems->checkedId();
}

void TAlamPage::SetItemIndex(int index) {
    // An index with no button, such as 7 or -1, gives null and leaves the view unchanged. The
    // exclusive group unchecks the previous button itself.
    if (QAbstractButton* item = m_rgAlamItems->button(index)) item->setChecked(true);
}
