/*
 * Dialog for picking a preset reminder text from gAlamContext, where the user can also add, change
 * and delete presets. ShowAlamContext runs it modally and writes the chosen text to its parameter
 * only when the dialog is accepted. The list is filled on the first show the program makes. A 200
 * ms timer types a hint into the status panel one byte-width at a time, lets it stand, then clears
 * it and starts over.
 */
#include "reminders/AlamContext.h"

#include "common/NamedAction.h"
#include "common/StatusPanels.h"
#include "common/UException.h"
#include "common/UntPublic.h"
#include "controls/ListView.h"
#include "reminders/AddAlamContext.h"
#include "reminders/AlamLists.h"
#include "reminders/ModAlamContext.h"
#include "reminders/UntAlamContext.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormAlamContext::TFormAlamContext(QWidget* parent) : TFormBaseDlg(parent) {
    setObjectName(QStringLiteral("TFormAlamContext"));
    setWindowTitle(QStringLiteral("预设提醒内容"));
    auto* layout = new QVBoxLayout(pnlClient());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_lv1 = new QTreeWidget(pnlClient());
    m_lv1->setObjectName(QStringLiteral("lv1"));
    m_lv1->setRootIsDecorated(false);
    m_lv1->setItemsExpandable(false);
    m_lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lv1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lv1->setAllColumnsShowFocus(true);
    m_lv1->setToolTip(QStringLiteral("点右键可以新建、修改和是删除提醒内容"));
    SetListGridLines(m_lv1, QStringLiteral("#d8dce2"));
    m_lv1->setColumnCount(2);
    auto* header = new QTreeWidgetItem;
    header->setText(0, QStringLiteral("ID"));
    header->setText(1, QStringLiteral("预设提醒内容"));
    header->setTextAlignment(1, Qt::AlignHCenter | Qt::AlignVCenter);
    m_lv1->setHeaderItem(header);
    // A minimum section size of 0 lets column 0 be given width 0 below. That hides the ID column
    // from view while its text(0) is still read by change and delete.
    m_lv1->header()->setMinimumSectionSize(0);
    m_lv1->header()->setStretchLastSection(false);
    m_lv1->setColumnWidth(0, 0);
    m_lv1->setColumnWidth(1, 460);
    layout->addWidget(m_lv1, 1);

    m_statHint = new TStatusPanels(pnlClient());
    m_statHint->setObjectName(QStringLiteral("statHint"));
    m_statHint->AddPanel(QString(), 50);
    layout->addWidget(m_statHint);

    m_pmContext = new QMenu(this);
    m_pmContext->setObjectName(QStringLiteral("pmContext"));
    m_NAddContext = AddNamedAction(m_pmContext, "NAddContext", QStringLiteral("新建"));
    m_NModContext = AddNamedAction(m_pmContext, "NModContext", QStringLiteral("修改"));
    m_NDelContext = AddNamedAction(m_pmContext, "NDelContext", QStringLiteral("删除"));
    m_lv1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lv1, &QWidget::customContextMenuRequested, this,
            Guarded([this](const QPoint& pos) { m_pmContext->popup(m_lv1->viewport()->mapToGlobal(pos)); }));
    connect(m_NAddContext, &QAction::triggered, this, Guarded([this] { NAddContextClick(); }));
    connect(m_NModContext, &QAction::triggered, this, Guarded([this] { NModContextClick(); }));
    connect(m_NDelContext, &QAction::triggered, this, Guarded([this] { NDelContextClick(); }));
    connect(m_lv1, &QTreeWidget::itemDoubleClicked, this, Guarded([this] { lv1DblClick(); }));

    m_tmrHint = new QTimer(this);
    m_tmrHint->setObjectName(QStringLiteral("tmrHint"));
    m_tmrHint->setInterval(200);
    connect(m_tmrHint, &QTimer::timeout, this, Guarded([this] { tmrHintTimer(); }));
    // The timer starts with the form and ticks for as long as the form exists, visible or not.
    m_tmrHint->start();

    resize(480, 340);
}

void TFormAlamContext::showEvent(QShowEvent* e) {
    Guard([&] {
        TFormBaseDlg::showEvent(e);
        // Spontaneous shows come from the window system, such as a restore after minimizing. Only
        // the first show made by the program fills the list, so showing the form again never
        // refills it or loses the selection.
        if (m_filled || e->spontaneous()) return;
        m_filled = true;
        FillList(*gAlamContext, m_lv1);
    });
}

namespace {

// Each character of this hint lies outside ASCII, so each one counts as two in TypedHint.
const char* const kHint = "点右键可以新建、修改和删除预设提醒内容";

// The hint counts a character beyond ASCII as two bytes, as the status bars' tickers do; only whole
// characters show.
QString TypedHint(int bytes, bool* whole) {
    // Characters are counted while their running width fits the budget. For example, with bytes =
    // 3 the first character ends at 2 and shows; the second would end at 4, so the loop stops and
    // only one character is returned. whole is true only when every character fitted.
    const QString hint = QString::fromUtf8(kHint);
    int end = 0;
    int shown = 0;
    for (QChar c : hint) {
        end += c.unicode() < 0x80 ? 1 : 2;
        if (end > bytes) break;
        ++shown;
    }
    *whole = shown == int(hint.size());
    return hint.left(shown);
}

} // namespace

void TFormAlamContext::tmrHintTimer() {
    bool whole = false;
    // The first call only asks whether the current count already shows the whole hint. That is how
    // the full hint stands for one tick before it is cleared.
    TypedHint(m_hintBytes, &whole);
    if (whole) {
        // The whole hint has stood for one tick: empty the panel and start again.
        m_hintBytes = 0;
        m_statHint->SetPanelText(0, QString());
        return;
    }
    // Since each character is two wide, an odd count adds nothing visible, so the hint grows by
    // one character every two ticks, 400 ms.
    ++m_hintBytes;
    m_statHint->SetPanelText(0, TypedHint(m_hintBytes, &whole));
}

void TFormAlamContext::NAddContextClick() {
    if (ShowAddAlamContext() == QDialog::Accepted) FillList(*gAlamContext, m_lv1);
}

void TFormAlamContext::NModContextClick() {
    QTreeWidgetItem* item = m_lv1->selectedItems().value(0);
    if (!item) return;
    // The change dialog gets the row's hidden ID and its current text. The list is filled again
    // only when that dialog is accepted.
    if (ShowModAlamContext(item->text(0), item->text(1)) == QDialog::Accepted) FillList(*gAlamContext, m_lv1);
}

void TFormAlamContext::NDelContextClick() {
    QTreeWidgetItem* item = m_lv1->selectedItems().value(0);
    if (!item) return;
    if (!AskYesNo(QStringLiteral("你确定要删除你选择的内容吗?"))) return;
    // The preset is deleted from the store before its row is removed, so a throwing delete leaves
    // the row in place. The other rows are not refilled.
    gAlamContext->Delete(item->text(0));
    delete item;
}

void TFormAlamContext::btnOKClick() {
    QTreeWidgetItem* item = m_lv1->selectedItems().value(0);
    if (!item) {
        // Without a selection the dialog stays open and says so, so an accepted result always
        // carries a chosen text.
        ShowInfo(QStringLiteral("请先选择一条预设提醒内容!"));
        return;
    }
    ChosenText = item->text(1);
    accept();
}

void TFormAlamContext::lv1DblClick() {
    btnOKClick();
}

int ShowAlamContext(QString& text) {
    // The form lives on the stack for the one modal run, and ChosenText is read after exec
    // returns.
    TFormAlamContext form;
    const int result = form.exec();
    if (result == QDialog::Accepted) text = form.ChosenText;
    return result;
}
