/*
 * Builds the modal window that lists the user-defined goods fields: a button bar above a
 * five-column tree filled from AppTitle, plus a context menu that repeats the bar's actions.
 * Buttons, menu actions and a row double-click all call the same four handlers, so new, change,
 * delete and preview behave the same from each. The list is filled on the first show and again
 * after each save that an editor reports. Every successful edit sets m_changed, and when the
 * dialog ends, done turns that flag into one refresh message to the main window.
 */
#include "fields/CustomerDIY.h"

#include "common/BaseDlg.h"
#include "common/NamedAction.h"
#include "common/UException.h"
#include "common/UntPublic.h"
#include "common/WindowMessages.h"
#include "controls/ListView.h"
#include "data/MD.h"
#include "data/TillBooking.h"
#include "fields/AddTitle.h"
#include "fields/BaseDIY.h"
#include "fields/ModTitle.h"
#include "fields/UntTitle.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Every bar button gets the same minimum size. autoDefault is off so that a focused button does
// not become the dialog's default button and fire on Enter.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(64, 27);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// With no parent given, the dialog attaches to the widget that MainWindowTarget returns. Its flags
// keep a title bar with a system menu and a close button.
TFormCustomerDIY::TFormCustomerDIY(QWidget* parent)
    : QDialog(parent ? parent : qobject_cast<QWidget*>(MainWindowTarget()),
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TFormCustomerDIY"));
    setWindowTitle(QStringLiteral("自定义商品资料"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pnlTop = new QFrame(this);
    m_pnlTop->setObjectName(QStringLiteral("pnlTop"));
    m_pnlTop->setFrameShape(QFrame::Panel);
    m_pnlTop->setFrameShadow(QFrame::Raised);
    m_pnlTop->setFixedHeight(41);
    auto* top = new QHBoxLayout(m_pnlTop);
    top->setContentsMargins(6, 6, 6, 6);
    m_btnNew = MakeButton(m_pnlTop, "btnNew", QStringLiteral("新建"));
    m_btnModify = MakeButton(m_pnlTop, "btnModify", QStringLiteral("修改"));
    m_btnDelete = MakeButton(m_pnlTop, "btnDelete", QStringLiteral("删除"));
    m_btnPreview = MakeButton(m_pnlTop, "btnPreview", QStringLiteral("预览"));
    m_btnExit = MakeButton(m_pnlTop, "btnExit", QStringLiteral("退出"));
    // New, change, delete and preview sit at the left, and the stretch pushes Exit to the right
    // edge.
    for (QPushButton* b : {m_btnNew, m_btnModify, m_btnDelete, m_btnPreview})
        top->addWidget(b);
    top->addStretch(1);
    top->addWidget(m_btnExit);
    layout->addWidget(m_pnlTop);

    m_lv1 = new QTreeWidget(this);
    m_lv1->setObjectName(QStringLiteral("lv1"));
    m_lv1->setRootIsDecorated(false);
    m_lv1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lv1->setUniformRowHeights(true);
    m_lv1->setAllColumnsShowFocus(true);
    SetListGridLines(m_lv1, QStringLiteral("#d0d0d0"));
    m_lv1->setHeaderLabels({QStringLiteral("标题名称"), QStringLiteral("类型"), QStringLiteral("默认值"),
                            QStringLiteral("必填"), QStringLiteral("是否唯一")});
    // Initial widths of the five columns, in header order.
    const int widths[] = {120, 80, 150, 60, 70};
    for (int i = 0; i < 5; ++i)
        m_lv1->header()->resizeSection(i, widths[i]);
    // The custom policy makes the tree emit customContextMenuRequested, and the connection below
    // turns that signal into the pm1 popup.
    m_lv1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_lv1, 1);

    m_pm1 = new QMenu(this);
    m_pm1->setObjectName(QStringLiteral("pm1"));
    m_actNew = AddNamedAction(m_pm1, "actNew", QStringLiteral("新建"));
    m_actModify = AddNamedAction(m_pm1, "actModify", QStringLiteral("修改"));
    m_actDelete = AddNamedAction(m_pm1, "actDelete", QStringLiteral("删除"));
    m_pm1->addSeparator();
    m_actPreview = AddNamedAction(m_pm1, "actPreview", QStringLiteral("预览"));

    connect(m_btnNew, &QPushButton::clicked, this, Guarded([this] { btnNewClick(); }));
    connect(m_btnModify, &QPushButton::clicked, this, Guarded([this] { btnModifyClick(); }));
    connect(m_btnDelete, &QPushButton::clicked, this, Guarded([this] { btnDeleteClick(); }));
    connect(m_btnPreview, &QPushButton::clicked, this, Guarded([this] { btnPreviewClick(); }));
    // Exit goes straight to reject, so it passes through done like any other way of closing.
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_actNew, &QAction::triggered, this, Guarded([this] { btnNewClick(); }));
    connect(m_actModify, &QAction::triggered, this, Guarded([this] { btnModifyClick(); }));
    connect(m_actDelete, &QAction::triggered, this, Guarded([this] { btnDeleteClick(); }));
    connect(m_actPreview, &QAction::triggered, this, Guarded([this] { btnPreviewClick(); }));
    // A double-click changes the current row through the same path as the change button, including
    // its selection check.
    connect(m_lv1, &QTreeWidget::itemDoubleClicked, this, Guarded([this] { btnModifyClick(); }));
    // The position arrives in viewport coordinates, so it is mapped through the viewport to place
    // the menu at the cursor.
    connect(m_lv1, &QWidget::customContextMenuRequested, this,
            Guarded([this](const QPoint& pos) { m_pm1->popup(m_lv1->viewport()->mapToGlobal(pos)); }));
    resize(532, 398);
}

void TFormCustomerDIY::showEvent(QShowEvent* event) {
    Guard([&] {
        QDialog::showEvent(event);
        // The list is centred and filled only once, on the first show that the program itself
        // triggers. A spontaneous show, which the window system sends, neither centres nor refills
        // it.
        if (m_filled || event->spontaneous()) return;
        m_filled = true;
        CenterOnMainWindow(this);
        FillList();
    });
}

void TFormCustomerDIY::FillList() {
    FillListView(QStringLiteral("select TitleName,TitleType,TitleValues,iif(Titlebt,'是','否') ,  "
                                "iif(Titlewy,'是','否') from AppTitle  ") +
                     TitleOrderSql(),
                 m_lv1);
    // The kind is stored as its number; the list shows its name.
    for (int i = 0; i < m_lv1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_lv1->topLevelItem(i);
        bool ok = false;
        // Column 1 holds TitleType as text. Only the exact decimal text of a known kind is
        // replaced by its name: "3" becomes the date kind's name, while "03", "7" or a non-number
        // is shown as stored.
        const int kind = item->text(1).toInt(&ok);
        if (ok && kind >= 0 && kind < TitleKindCount && item->text(1) == QString::number(kind))
            item->setText(1, TitleKindName(kind));
    }
}

void TFormCustomerDIY::btnNewClick() {
    // The connection check runs before the editor opens. If ShowAddTitle returns false, the list
    // and m_changed stay as they were.
    RefuseUnlessAlone(*gDbAccess->Connection);
    if (!ShowAddTitle()) return;
    m_changed = true;
    FillList();
}

void TFormCustomerDIY::btnModifyClick() {
    QTreeWidgetItem* item = m_lv1->currentItem();
    // Nothing happens unless the current row is also selected, so a row that only has the focus is
    // not changed.
    if (!item || !item->isSelected()) return;
    RefuseUnlessAlone(*gDbAccess->Connection);
    // The row's first column, the field name, picks the definition that the editor loads.
    if (!ShowModTitle(item->text(0))) return;
    m_changed = true;
    FillList();
}

void TFormCustomerDIY::btnDeleteClick() {
    QTreeWidgetItem* item = m_lv1->currentItem();
    if (!item || !item->isSelected()) return;
    // The name is copied out before the question, because the item is deleted further down.
    const QString name = item->text(0);
    RefuseUnlessAlone(*gDbAccess->Connection);
    if (!AskYesNo(QStringLiteral("真的删除 %1 标题吗?你做的操作将无法还原！").arg(name))) return;
    RemoveTitle(name);
    // The row is removed from the tree directly instead of refilling the list from AppTitle.
    delete item;
    m_changed = true;
}

void TFormCustomerDIY::btnPreviewClick() {
    ShowBaseDIY();
}

void TFormCustomerDIY::done(int result) {
    Guard([&] {
        // m_posted keeps a second call to done from posting the refresh twice. Without a change,
        // nothing is posted.
        if (m_changed && !m_posted) {
            m_posted = true;
            PostToMainWindow(WM_REFRESHGOODS);
        }
        QDialog::done(result);
    });
}

void ShowCustomerDIY() {
    // The dialog lives on the stack and exec blocks until it closes, so the dialog is destroyed
    // when this function returns.
    TFormCustomerDIY dlg;
    dlg.exec();
}
