/*
 * Connects the reminder page's controls to the reminder data in gAlam. Picking a view or using a
 * list command refills or edits the list, and each command finds its record through the ID kept in
 * column acID of the row. The main window's timer drives the due check through m_minutes and hands
 * each due reminder to ShowPopup. Messages posted back by the popups delete a reminder, mark it
 * seen or snooze it, and then bring the list in line. FollowOthers does the same for changes made
 * at another till.
 */
#include "reminders/AlamCommands.h"

#include "common/Seams.h"
#include "common/UException.h"
#include "common/UntPublic.h"
#include "common/WindowMessages.h"
#include "data/MD.h"
#include "reminders/AddAlam.h"
#include "reminders/AlamLists.h"
#include "reminders/AlamPage.h"
#include "reminders/ModAlam.h"
#include "reminders/ShowAlam.h"
#include "reminders/UntAlam.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QHash>
#include <QTreeWidget>

TAlamCommands::TAlamCommands(TAlamPage* page) : QObject(page), m_page(page), m_minutes(Now()) {
    setObjectName(QStringLiteral("AlamCommands"));
    ShowPopup = [](const QString& id, const QString& text, bool repeating) {
        ShowAlamPopup(id, text, repeating);
    };
    connect(m_page->rgAlamItems(), &QButtonGroup::idClicked, this, Guarded([this] { rgAlamClick(); }));
    connect(m_page->NAddAlam(), &QAction::triggered, this, Guarded([this] { NAddAlamClick(); }));
    connect(m_page->NModAlam(), &QAction::triggered, this, Guarded([this] { NModAlamClick(); }));
    connect(m_page->NDelAlam(), &QAction::triggered, this, Guarded([this] { NDelAlamClick(); }));
    connect(m_page->lv1(), &QTreeWidget::itemDoubleClicked, this, Guarded([this] { lv1DblClick(); }));
    // The page creates these actions disabled; they are enabled only here, once their handlers are
    // connected.
    for (QAction* action : {m_page->NAddAlam(), m_page->NModAlam(), m_page->NDelAlam()})
        action->setEnabled(true);
}

void TAlamCommands::FillList(int view) {
    ::FillList(*gAlam, m_page->lv1(), view);
}

void TAlamCommands::Refill() {
    // The view is the checked button's id, 0 to 6. It would be -1 only if no button were checked,
    // and the page checks button 0 from the start.
    FillList(m_page->ItemIndex());
}

void TAlamCommands::rgAlamClick() {
    Refill();
}

void TAlamCommands::NAddAlamClick() {
    if (ShowAddAlam() == QDialog::Accepted) Refill();
}

void TAlamCommands::NModAlamClick() {
    // value(0) gives null on an empty selection, so with no row chosen the command does nothing
    // instead of reading out of range.
    QTreeWidgetItem* item = m_page->lv1()->selectedItems().value(0);
    if (!item) return;
    if (ShowModAlam(item->text(acID)) == QDialog::Accepted) Refill();
}

void TAlamCommands::lv1DblClick() {
    NModAlamClick();
}

void TAlamCommands::NDelAlamClick() {
    QTreeWidgetItem* item = m_page->lv1()->selectedItems().value(0);
    if (!item) return;
    if (!AskYesNo(QStringLiteral("确实要删除 ") + item->text(acTime) + QStringLiteral(" 的提醒吗？"))) return;
    // The record is deleted before its row. If the delete throws, the row stays and the list still
    // matches the data.
    gAlam->Delete(item->text(acID));
    // The other rows keep what the last fill gave them.
    delete item;
}

void TAlamCommands::tmr1Timer() {
    // Every minute owed is marked checked before its query runs: a failing query is reported once and
    // tried again when the next minute begins, not on every tick.
    for (const QDateTime& minute : m_minutes.Take(Now()))
        for (const TDueAlam& due : gAlam->DueAt(minute))
            ShowPopup(due.ID, due.ReMark, due.ReDay != akOnce);
}

void TAlamCommands::FollowOthers() {
    TResultSet rs(gDbAccess->Connection);
    // Every reminder's ID and seen flag is read in one query and kept in a hash, so each row costs
    // a lookup instead of a query.
    gDbAccess->OpenInto(&rs, QStringLiteral("select ID,bLook from Alam"));
    QHash<QString, bool> seen;
    for (rs.First(); !rs.Eof(); rs.Next())
        seen.insert(rs.Fields(0).AsString(), rs.Fields(1).AsBoolean());
    QTreeWidget* lv = m_page->lv1();
    // The loop runs backwards because taking a row shifts the rows after it. For example, removing
    // row 2 of 5 moves rows 3 and 4 down to 2 and 3, and a forward loop would skip one of them.
    for (int i = lv->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = lv->topLevelItem(i);
        const auto it = seen.constFind(item->text(acID));
        // An ID no longer in the table was deleted at another till, so its row goes.
        if (it == seen.cend())
            delete lv->takeTopLevelItem(i);
        else if (*it)
            item->setText(acStatus, QStringLiteral("看过的"));
    }
    // A repeating reminder's popup answers nothing, so it stays for this till's user.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* popup = qobject_cast<TFormShowAlam*>(w);
        if (!popup || popup->Repeating || !popup->isVisible()) continue;
        const auto it = seen.constFind(popup->AlamId);
        // A one-time popup closes when its reminder is gone or was already seen elsewhere.
        if (it == seen.cend() || *it) popup->close();
    }
}

void TAlamCommands::WMAlamDelete(const QString& id) {
    gAlam->Delete(id);
    QTreeWidget* lv = m_page->lv1();
    // Every row with the ID is removed, duplicates included, again walking backwards.
    for (int i = lv->topLevelItemCount() - 1; i >= 0; --i)
        if (lv->topLevelItem(i)->text(acID) == id) delete lv->takeTopLevelItem(i);
}

void TAlamCommands::WMAlamSeen(const QString& id) {
    gAlam->MarkSeen(id);
    QTreeWidget* lv = m_page->lv1();
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        if (lv->topLevelItem(i)->text(acID) == id)
            lv->topLevelItem(i)->setText(acStatus, QStringLiteral("看过的"));
}

void TAlamCommands::WMAlamSnooze(const QString& id, int choice) {
    gAlam->Snooze(id, choice);
    // A snooze moves the reminder's time, which can change both its row and which view it belongs
    // to, so the whole view is filled again.
    Refill();
}

bool TAlamCommands::HandleMessage(int message, qintptr wParam, qintptr lParam) {
    // The ID travels as a number in wParam and becomes text in the form the list stores it, e.g.
    // 42 becomes "42". Only a snooze uses lParam, as the choice.
    const QString id = QString::number(qlonglong(wParam));
    switch (message) {
    case WM_ALAMDELETE:
        WMAlamDelete(id);
        return true;
    case WM_ALAMSEEN:
        WMAlamSeen(id);
        return true;
    case WM_ALAMSNOOZE:
        WMAlamSnooze(id, int(lParam));
        return true;
    default:
        // False leaves the message to the caller's other handling.
        return false;
    }
}
