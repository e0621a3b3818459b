// The main window's handlers: first show, closing, the system menu, the ticker and the posted messages.
#include "app/FormMain.h"

#include "app/OpenDocument.h"
#include "app/Startup.h"
#include "common/StatusPanels.h"
#include "common/UException.h"
#include "common/UntPublic.h"
#include "common/WindowMessages.h"
#include "data/MD.h"
#include "goods/GoodsBrowser.h"
#include "goods/GoodsGroups.h"
#include "goods/GoodsPage.h"
#include "goods/UntCustomer.h"
#include "maint/AutoStart.h"
#include "maint/Config.h"
#include "maint/DataMgr.h"
#include "maint/DbConnection.h"
#include "maint/Pass.h"
#include "maint/UntCompactDatabase.h"
#include "maint/UntConfig.h"
#include "notes/NotePad.h"
#include "notes/NotePage.h"
#include "reminders/AlamCommands.h"
#include "tree/UntTree.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

void TFormMain::showEvent(QShowEvent* e) {
    Guard([&] {
        QWidget::showEvent(e);
        if (!m_shown && !e->spontaneous()) {
            m_shown = true;
            m_shownLoopLevel = QThread::currentThread()->loopLevel();
            FormShow();
        }
    });
}

// The first show: settings and login, then each page's contents in the order they depend on one another
// (trees, quick-search items, goods, reminders), the start-at-login box, the bottom bar and the first note.
void TFormMain::FormShow() {
    Guard([this] {
        gConfig->Load();
        // Anything but OK at the login ends the program without compacting the file. The window closes from
        // the loop, once this show is over: nothing else of the first show runs.
        if (gConfig->bPass && ShowPasswordDialog(gConfig->PassWord, QStringLiteral("先输入密码登录软件")) !=
                                  QDialog::Accepted) {
            m_loginRefused = true;
            QTimer::singleShot(0, this, [this] { close(); });
            return;
        }
        GoodsTree->LoadGroups();
        NoteTree->LoadGroups();
        GoodsBrowser->FillQueryItems();
        GoodsBrowser->QueryGoods();
        // What must be reordered is said at start, where the owner looks first.
        if (const int n = GoodsBrowser->LowStockCount(); n > 0)
            m_hintTicker.SetHint(QStringLiteral("有%1种商品库存不足,请点“库存预警”查看").arg(n));
        // Old values the upgrade of the file could not take over are told once, so none goes unnoticed.
        if (const QStringList notes = TakeUpgradeNotes(); !notes.isEmpty()) {
            const int shown = std::min<int>(int(notes.size()), 20);
            QString text = QStringLiteral("数据文件升级时以下内容未能转换:\n") +
                           notes.mid(0, shown).join(QLatin1Char('\n'));
            if (notes.size() > shown) text += QStringLiteral("\n……共%1条").arg(notes.size());
            ShowInfo(text);
        }
        Alams->FillList(0); // the view "全部提醒"
        if (!m_chk1->isChecked() && IsAutoStart(AppTitle(), QCoreApplication::applicationFilePath())) {
            m_chk1->setChecked(true);
            chk1Click();
        }
        PlaceBottomBar();
        // The note page opens on the root of its tree and shows that note.
        m_ts2->tvNote()->setCurrentItem(NoteTree->RootNode);
        NotePad->tvNoteClick();
    });
}

void TFormMain::closeEvent(QCloseEvent* e) {
    Guard([&] {
        // A dialog's loop on the stack belongs to code that goes on using this window, its trees and the
        // connection once the dialog returns: the dialogs end first and the close comes back when their
        // loops have returned.
        // A dialog of this window that exists but runs no loop yet is still being shown, and its first show
        // lets events through: the window waits for it too, or its deletion would free that dialog under the
        // code still showing it.
        if (EndOpenDialogs() || QThread::currentThread()->loopLevel() > m_shownLoopLevel ||
            DialogBeingMade()) {
            e->ignore();
            QTimer::singleShot(10, this, [this] { close(); });
            return;
        }
        FormClose();
        QWidget::closeEvent(e);
    });
}

bool TFormMain::DialogBeingMade() const {
    // One ended while its first show still ran: the code that shows it goes on until it returns.
    for (const QPointer<QDialog>& dialog : m_endedDialogs)
        if (dialog) return true;
    for (const QDialog* dialog : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (!dialog->isVisible() && !dialog->testAttribute(Qt::WA_WState_ExplicitShowHide)) return true;
    return false;
}

bool TFormMain::EndOpenDialogs() {
    bool open = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || !dialog->isVisible()) continue;
        open = true;
        m_endedDialogs << dialog;
        // Unsaved input is dropped without a question: nobody is there to answer it.
        dialog->QDialog::done(QDialog::Rejected);
    }
    // A dialog ended while it was still being shown (its first show lets events through) starts its loop
    // hidden afterwards, and only hiding it ends that loop: it is shown and ended once more.
    if (!open && QThread::currentThread()->loopLevel() > m_shownLoopLevel) {
        for (const QPointer<QDialog>& dialog : std::as_const(m_endedDialogs))
            if (dialog && !dialog->isVisible()) {
                dialog->show();
                dialog->QDialog::done(QDialog::Rejected);
            }
    }
    // An in-place rename waits in a loop of its own for its editor to close.
    for (QTreeWidget* view : {m_ts1->tv1(), m_ts2->tvNote()}) {
        if (QWidget* editor = view->indexWidget(view->currentIndex())) {
            open = true;
            emit view->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        }
    }
    return open;
}

void TFormMain::FormClose() {
    Guard([this] {
        // The program ends with this window: no tick may reach the closed connection or the freed trees
        // while the window waits for its deletion.
        m_tmrHint->stop();
        m_tmr1->stop();
        // What acts on the trees goes before the trees; then the connection closes and the file is compacted.
        delete GoodsGroups;
        GoodsGroups = nullptr;
        delete GoodsBrowser;
        GoodsBrowser = nullptr;
        delete NotePad;
        NotePad = nullptr;
        delete GoodsTree;
        GoodsTree = nullptr;
        delete NoteTree;
        NoteTree = nullptr;
        if (gDbAccess) gDbAccess->Connection->Close();
        // A server compacts its own tables; a till never rewrites them.
        if (!m_loginRefused && !IsServerDatabase(DatabaseLocation()))
            CompactDatabase(DatabaseLocation(), DatabasePassword());
    });
}

bool TFormMain::eventFilter(QObject* watched, QEvent* e) {
    bool filtered = false;
    Guard([&] {
        if (watched == m_pnlMainTottom && e->type() == QEvent::Resize) PlaceBottomBar();
        // While a drop-down list or a menu is open, Esc belongs to it: the window system reports the key for
        // this window, where Esc would also open the system menu. Claiming the key here leaves it to the
        // popup, which closes, and nothing else happens.
        if (e->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget() &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            e->accept();
            filtered = true;
            return;
        }
        filtered = QWidget::eventFilter(watched, e);
    });
    return filtered;
}

void TFormMain::btnSystemClick() {
    Guard([this] { m_pmSystem->popup(QCursor::pos()); });
}

void TFormMain::N15Click() {
    Guard([] { ShowConfigDialog(); });
}

void TFormMain::N8Click() {
    Guard([this] {
        if (ShowDataMgr()) ShowDataAgain();
    });
}

void TFormMain::NDbConnectionClick() {
    Guard([] {
        // The pages hold what they read from the database in use: the new one is opened at the next start.
        if (ShowDbConnection() == QDialog::Accepted)
            ShowInfo(QStringLiteral("新的数据库连接将在程序重新启动后使用。"));
    });
}

void TFormMain::ShowDataAgain() {
    // The file changed under every page: what they show, and what a keystroke in the note box would write,
    // must be the file's own.
    GoodsTree->LoadGroups();
    m_ts1->tv1()->setCurrentItem(GoodsTree->RootNode);
    GoodsBrowser->FillQueryItems();
    GoodsBrowser->QueryGoods();
    NoteTree->LoadGroups();
    Alams->Refill();
    m_ts2->tvNote()->setCurrentItem(NoteTree->RootNode);
    NotePad->tvNoteClick();
}

void TFormMain::NOpenWWW1Click() {
    Guard([this] { OpenDocument(this, HomePageAddress()); });
}

void TFormMain::chk1Click() {
    Guard([this] { SetAutoStart(AppTitle(), QCoreApplication::applicationFilePath(), m_chk1->isChecked()); });
}

void TFormMain::tmrHintTimer() {
    Guard([this] {
        const QString shown = m_hintTicker.Tick();
        m_ts1->statHint()->SetPanelText(0, shown);
        m_ts2->stat2()->SetPanelText(0, shown);
    });
}

void TFormMain::tmr1Timer() {
    Guard([this] { Alams->tmr1Timer(); });
    Guard([this] { FollowOtherTills(); });
}

void TFormMain::FollowOtherTills() {
    TDatabase* db = gDbAccess ? gDbAccess->Connection : nullptr;
    // A tick inside a booking's wait (its transaction open) leaves the screen to the booking.
    if (!db || !db->Connected() || db->InTransaction() || !db->ChangedElsewhere()) return;
    if (GoodsBrowser) GoodsBrowser->ShowBookedStock();
    if (Alams) Alams->FollowOthers();
}

void TFormMain::WMRefreshGoods() {
    Guard([this] {
        // Posted when the fields may have changed: the search items follow them.
        GoodsBrowser->FillQueryItems();
        m_ts1->btnQuery()->click();
    });
}

bool TFormMain::event(QEvent* e) {
    bool handled = false;
    Guard([&] {
        if (TPostedMessage::IsPostedMessage(e)) {
            if (auto* message = dynamic_cast<TPostedMessage*>(e)) {
                handled = true; // a posted message is ours even when handling it fails
                HandlePostedMessage(*message);
                return;
            }
        }
        handled = QWidget::event(e);
    });
    return handled;
}

void TFormMain::HandlePostedMessage(const TPostedMessage& message) {
    switch (message.Message) {
    case WM_REFRESHGOODS:
        WMRefreshGoods();
        break;
    case WM_ALAMDELETE:
    case WM_ALAMSEEN:
    case WM_ALAMSNOOZE:
        // the reminder popup's answers, with the reminder ID in WParam
        Alams->HandleMessage(message.Message, message.WParam, message.LParam);
        break;
    default:
        break;
    }
}
