// The main window as a frame: pages, bottom bar, system menu, ticker and posted messages.
#include "app/FormMain.h"
#include "app/OpenDocument.h"
#include "app/Startup.h"
#include "common/StatusPanels.h"
#include "common/Wait.h"
#include "common/WindowMessages.h"
#include "data/MD.h"
#include "goods/GoodsPage.h"
#include "maint/Config.h"
#include "maint/DataMgr.h"
#include "notes/NotePage.h"
#include "reminders/AlamPage.h"
#include "stock/QStor.h"
#include "support/TestFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace {

// Turns a menu's actions into one list of texts in menu order, with each separator written as "-",
// so a whole menu can be compared against a single literal list.
QStringList ActionTexts(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Stands in for the desktop's URL handling: once registered through
// QDesktopServices::setUrlHandler with the slot name "Open", every opened URL is recorded here
// instead of being launched. Q_OBJECT needs moc, which is why the generated test_formmain.moc is
// included at the end.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL that reached Open, in call order.
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

} // namespace

// Builds a fresh main window for each test on top of the data-file fixture and destroys it again
// before the base fixture's own teardown runs.
class FormMainTest : public TDataFileTest {
protected:
    // The base SetUp runs first, so the window is built only after the base fixture has finished
    // its own preparation.
    void SetUp() override {
        TDataFileTest::SetUp();
        form = std::make_unique<TFormMain>();
        // The tests drive the ticker themselves.
        form->tmrHint()->stop();
    }
    // The form is reset before the base TearDown, so the window is gone before the base fixture's
    // cleanup runs.
    void TearDown() override {
        form.reset();
        TDataFileTest::TearDown();
    }
    std::unique_ptr<TFormMain> form;
};

// Checks the window's object name, caption and default size, and that the three tabs of pgc1 are
// in order. It also checks that ts1, ts2 and ts3 return the same widgets as tab indices 0, 1 and
// 2.
TEST_F(FormMainTest, CaptionSizeAndPagesInOrder) {
    EXPECT_EQ(form->objectName(), QStringLiteral("TFormMain"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("仓库管理软件-Quvaro软件"));
    EXPECT_EQ(form->size(), QSize(800, 520));
    QTabWidget* pgc1 = form->findChild<QTabWidget*>(QStringLiteral("pgc1"));
    ASSERT_NE(pgc1, nullptr);
    // Expected object name and caption for each tab index. The captions are UTF-8 char literals,
    // so they are converted with fromUtf8 before comparing.
    const struct {
        const char* name;
        const char* caption;
    } pages[] = {{"ts1", "仓库管理"}, {"ts2", "记事本"}, {"ts3", "定时提醒"}};
    ASSERT_EQ(pgc1->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pgc1->widget(i)->objectName(), QLatin1String(pages[i].name));
        EXPECT_EQ(pgc1->tabText(i), QString::fromUtf8(pages[i].caption));
    }
    EXPECT_EQ(pgc1->currentIndex(), 0);
    EXPECT_EQ(pgc1->widget(0), form->ts1());
    EXPECT_EQ(pgc1->widget(1), form->ts2());
    EXPECT_EQ(pgc1->widget(2), form->ts3());
}

// Each name is looked up with findChild anywhere below the form, and the name is streamed with a
// failure so the missing control is identified. The test then checks the ticker and second timer
// intervals (200 ms and 1000 ms), the two bottom-bar captions and the bottom panel's height of 42.
TEST_F(FormMainTest, EveryNamedControlExists) {
    const char* names[] = {
        "ToolBar1",       "ToolButtonHY", "ToolButtonCZ", "btn4",   "btn6",          "btn8",     "tv1",
        "statHint",       "pnlGrid",      "stat1",        "grp1",   "cbbQuery",      "edtQuery", "btnQuery",
        "pmCustomerType", "pmCustomer",   "tvNote",       "stat2",  "mmoNote",       "Edit1",    "btn2",
        "pmNoteType",     "lv1",          "rgAlam",       "pmAlam", "pnlMainTottom", "chk1",     "btnSystem",
        "pmSystem",       "tmrHint",      "tmr1"};
    for (const char* name : names)
        EXPECT_NE(form->findChild<QObject*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(form->tmrHint()->interval(), 200);
    EXPECT_EQ(form->tmr1()->interval(), 1000);
    EXPECT_EQ(form->chk1()->text(), QStringLiteral("开机运行"));
    EXPECT_EQ(form->btnSystem()->text(), QStringLiteral("软件设置"));
    EXPECT_EQ(form->pnlMainTottom()->height(), 42);
}

// Each popup menu must carry exactly these items in this order. "-" matches a separator as
// ActionTexts writes it.
TEST_F(FormMainTest, MenusCarryTheirItemsInOrder) {
    const struct {
        QMenu* menu;
        QStringList items;
    } cases[] = {
        {form->pmSystem(), {"软件设置", "-", "数据维护", "数据库连接", "-", "软件主页"}},
        {form->ts1()->pmCustomerType(), {"新建组", "重命名组", "删除组", "-", "新建商品"}},
        {form->ts1()->pmCustomer(), {"新建商品", "修改", "删除", "-", "刷新", "-", "导出Excel"}},
        {form->ts2()->pmNoteType(), {"新建组", "重命名组", "删除组"}},
        {form->ts3()->pmAlam(), {"新建提醒", "修改", "删除"}},
    };
    // The menu's object name is streamed with a failure, so a mismatch shows which menu differs.
    for (const auto& c : cases)
        EXPECT_EQ(ActionTexts(c.menu), c.items) << c.menu->objectName().toStdString();
}

// At start-up, the toolbar commands, the three system-menu items, the autostart box, the settings
// button and every action of the reminder menu must all be enabled.
TEST_F(FormMainTest, EveryCommandIsEnabled) {
    for (const char* name : {"ToolButtonCZ", "btn4", "btn6", "btn8"}) {
        auto* widget = form->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_TRUE(widget->isEnabled()) << name;
    }
    EXPECT_TRUE(form->NOpenWWW1()->isEnabled());
    EXPECT_TRUE(form->N15()->isEnabled());
    EXPECT_TRUE(form->N8()->isEnabled());
    EXPECT_TRUE(form->chk1()->isEnabled());
    EXPECT_TRUE(form->btnSystem()->isEnabled());
    for (QAction* action : form->ts3()->pmAlam()->actions())
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
}

// The reminder list has five columns with fixed captions and widths. The ID column is kept one
// pixel wide, and the page's ItemIndex starts at 0.
TEST_F(FormMainTest, ReminderListColumns) {
    QTreeWidget* lv1 = form->ts3()->lv1();
    const struct {
        const char* caption;
        int width;
    } columns[] = {{"ID", 1}, {"重复频率", 100}, {"提醒时间", 180}, {"内容", 420}, {"状态", 80}};
    ASSERT_EQ(lv1->columnCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lv1->headerItem()->text(i), QString::fromUtf8(columns[i].caption));
        EXPECT_EQ(lv1->columnWidth(i), columns[i].width) << i;
    }
    EXPECT_EQ(form->ts3()->ItemIndex(), 0);
}

// After each resize, the bottom panel spans the whole window width. btnSystem sits 100 px and chk1
// 180 px from the right edge. At width 1000 that puts btnSystem at x 900 and chk1 at x 820, and
// chk1's right edge (x + width - 1) must be below 900, so chk1 may be at most 80 px wide.
TEST_F(FormMainTest, BottomBarControlsStayAtTheRightEdgeAfterResizes) {
    form->show();
    for (const QSize size : {QSize(1000, 600), QSize(720, 480), QSize(1200, 700)}) {
        form->resize(size);
        // Deferred resize and layout requests are delivered first, then the remaining events are
        // processed, so the geometry read below is the one after the new size.
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        const int width = form->pnlMainTottom()->width();
        EXPECT_EQ(width, size.width());
        EXPECT_EQ(form->btnSystem()->x(), width - 100) << size.width();
        EXPECT_EQ(form->chk1()->x(), width - 180) << size.width();
        EXPECT_LE(form->btnSystem()->geometry().right(), width);
        EXPECT_LT(form->chk1()->geometry().right(), form->btnSystem()->x());
    }
}

// Esc pressed in the goods tree opens the system menu at the mouse position. The cursor is moved
// first, and the menu's position is compared with the position read back from QCursor.
TEST_F(FormMainTest, EscapeOpensTheSystemMenuAtTheMouse) {
    form->show();
    QApplication::setActiveWindow(form.get());
    // Key events reach the window only when it is active, so the test stops here if the platform
    // never activates it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QCursor::setPos(150, 120);
    form->ts1()->tv1()->setFocus();
    // Precondition: the menu is closed before the key, so a visible menu afterwards can only come
    // from that Esc.
    ASSERT_FALSE(form->pmSystem()->isVisible());

    QTest::keyClick(form->ts1()->tv1(), Qt::Key_Escape);

    EXPECT_TRUE(form->pmSystem()->isVisible());
    EXPECT_EQ(form->pmSystem()->pos(), QCursor::pos());
    form->pmSystem()->close();
    EXPECT_FALSE(form->pmSystem()->isVisible());
}

// The window system reports a key for the window that has the focus, also while a drop-down list of that
// window is open: the Esc that closes the list must not open the system menu as well, and the Esc that
// closes the menu must not open it again.
TEST_F(FormMainTest, EscapeThatClosesADropDownListOrTheMenuOpensNothing) {
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QComboBox* cbb = form->ts1()->cbbQuery();
    cbb->addItems({QStringLiteral("商品编号"), QStringLiteral("商品名称")});
    cbb->setFocus();
    // showPopup opens the drop-down list, and processEvents lets it become the active popup widget
    // checked next.
    cbb->showPopup();
    QApplication::processEvents();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);

    // The key is sent to the window handle rather than to a widget, so it is routed the way a key
    // reported for the whole window would be.
    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(form->pmSystem()->isVisible());

    // With nothing open, Esc opens the menu; the next Esc only closes it.
    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(form->pmSystem()->isVisible());
    // This second Esc must only close the menu, leaving no popup at all.
    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(form->pmSystem()->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Esc inside a group's inline editor cancels the rename. The item keeps its old text and the
// system menu stays closed.
TEST_F(FormMainTest, EscapeWhileRenamingAGroupCancelsTheEditInstead) {
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTreeWidget* tv1 = form->ts1()->tv1();
    auto* item = new QTreeWidgetItem(tv1, {QStringLiteral("五金")});
    // Tree items are not editable by default. The flag is added so that editItem opens an editor.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    tv1->editItem(item);
    // The editor is held in a QPointer because it can be deleted when the edit ends. The pointer
    // then becomes null instead of dangling.
    QPointer<QLineEdit> editor = tv1->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setText(QStringLiteral("配件"));

    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    // Runs the deferred deletions so that an editor deleted with deleteLater is really gone. This
    // is why the last check accepts either a null pointer or a hidden editor.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(form->pmSystem()->isVisible());
    EXPECT_EQ(item->text(0), QStringLiteral("五金"));
    EXPECT_TRUE(editor.isNull() || !editor->isVisible()); // the edit has ended
}

// Triggers the home-page item with http URLs routed to the catcher. It expects exactly one URL,
// equal to HomePageAddress(), on a host ending in ".example", and no message box.
TEST_F(FormMainTest, HomePageOpensAnExampleAddress) {
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    form->NOpenWWW1()->trigger();
    // The handler is removed right after the trigger, so the catcher, which lives on the stack, is
    // not called by later tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(HomePageAddress()));
    EXPECT_TRUE(catcher.urls[0].host().endsWith(QStringLiteral(".example")));
    EXPECT_TRUE(messages.shown.empty());
}

// Drives the hint ticker one tick at a time and checks that both status bars show the same growing
// prefix of the hint.
TEST_F(FormMainTest, HintTickerTypesIntoBothStatusBars) {
    TStatusPanels* statHint = form->ts1()->statHint();
    TStatusPanels* stat2 = form->ts2()->stat2();
    // Each bar must have exactly one panel, since only panel 0 is read below.
    ASSERT_EQ(statHint->PanelCount(), 1);
    ASSERT_EQ(stat2->PanelCount(), 1);
    const QString hint = QStringLiteral("点右键可以新建、修改和删除分组");
    // The ticker's text is the goods tree's tooltip.
    EXPECT_EQ(form->ts1()->tv1()->toolTip(), hint);
    // One cycle is 31 ticks; check all of them and the start of the next.
    for (int tick = 1; tick <= 33; ++tick) {
        form->tmrHintTimer();
        // The hint has 15 characters. For ticks 1 to 30 the prefix is tick/2 characters: tick 1
        // gives 0, tick 2 gives 1, tick 30 gives all 15. Tick 31 empties the panels, tick 32 still
        // shows 0 characters ((32 - 31) / 2 = 0), and tick 33 shows 1 again.
        const int chars = tick <= 30 ? tick / 2 : (tick - 31) / 2;
        const QString expected = hint.left(chars);
        EXPECT_EQ(statHint->PanelText(0), expected) << "tick " << tick;
        EXPECT_EQ(stat2->PanelText(0), expected) << "tick " << tick;
    }
}

// The form is rebuilt twice: once with no short goods and once with two. Each time the three goods
// hold stock 1, and the first shortGoods of them have a minimum stock of 5 while the rest have 0.
// FormShow must then pick the warning hint only when some goods are short, and the low-stock label
// must show the count.
TEST_F(FormMainTest, AtStartTheTickerTellsOfShortGoods) {
    for (const int shortGoods : {0, 2}) {
        // The window is destroyed before the table is emptied and built again after the inserts,
        // so FormShow reads the new rows.
        form.reset();
        ExecSql(QStringLiteral("delete from Customer"));
        for (int i = 0; i < 3; ++i)
            ExecSql(QStringLiteral(
                        "insert into Customer (GUID,TypeID,商品编号,库存,最低库存) values (?,0,?,1,?)"),
                    {QStringLiteral("G%1").arg(i), QStringLiteral("A%1").arg(i), i < shortGoods ? 5 : 0});
        form = std::make_unique<TFormMain>();
        form->tmrHint()->stop();
        form->FormShow();
        EXPECT_EQ(form->HintTicker().Hint(), shortGoods
                                                 ? QStringLiteral("有2种商品库存不足,请点“库存预警”查看")
                                                 : QStringLiteral("点右键可以新建、修改和删除分组"));
        EXPECT_EQ(form->ts1()->statLow()->text(), QStringLiteral("库存不足: %1").arg(shortGoods));
    }
}

// Applies the program's own look and checks, on both of the first two pages, that a status panel
// is wide enough for the whole hint and tall enough for one line in the panel's font.
TEST_F(FormMainTest, TheWholeHintFitsInBothStatusBars) {
    // In the program's own look, whose Chinese font is wider than the test platform's.
    const QFont font = QApplication::font();
    const QPalette palette = QApplication::palette();
    // The application font and palette are saved before ApplyLook changes them, and are restored
    // after the form is destroyed so later tests run with the default look.
    ApplyLook(*qApp);
    form = std::make_unique<TFormMain>();
    form->tmrHint()->stop();
    form->show();
    QTabWidget* pgc1 = form->findChild<QTabWidget*>(QStringLiteral("pgc1"));
    ASSERT_NE(pgc1, nullptr);
    const QString hint = form->ts1()->tv1()->toolTip();
    for (const int page : {0, 1}) {
        // Switching the page and processing events gets the page laid out, so the panel's
        // contentsRect holds its real size.
        pgc1->setCurrentIndex(page);
        QApplication::processEvents();
        QLabel* panel = (page == 0 ? form->ts1()->statHint() : form->ts2()->stat2())->Panel(0);
        ASSERT_NE(panel, nullptr);
        panel->setText(hint);
        EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(hint)) << page;
        EXPECT_GE(panel->contentsRect().height(), panel->fontMetrics().height()) << page;
    }
    form.reset();
    QApplication::setFont(font);
    QApplication::setPalette(palette);
}

// Dialogs of fixed size offer no minimise or maximise button: their flags say so to the window manager.
TEST_F(FormMainTest, FixedSizeDialogsHaveNoMinimiseOrMaximiseButton) {
    // The three dialogs are parented to the window, and each one is checked for fixed size (equal
    // minimum and maximum) and its title-bar flags. In Qt, CustomizeWindowHint turns off the
    // default title-bar buttons so that only the hints that are set are offered, here the close
    // button.
    TFormDataMgr maint(form.get());
    TFormQStor history(form.get());
    TFormConfig config(form.get());
    for (QWidget* dlg : std::initializer_list<QWidget*>{&maint, &history, &config}) {
        EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize()) << dlg->objectName().toStdString();
        const Qt::WindowFlags flags = dlg->windowFlags();
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << dlg->objectName().toStdString();
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
            << dlg->objectName().toStdString();
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << dlg->objectName().toStdString();
    }
}

// A posted refresh message must run only when the form's posted events are delivered, and it is
// observed through the query button's clicked signal. A WM_ALAMSEEN message does not click it, and
// two refresh messages posted in a row are each handled, so the count goes from 1 to 3.
TEST_F(FormMainTest, PostedRefreshGoodsIsHandledAfterThePosterReturns) {
    // The message target must be the window just built.
    ASSERT_EQ(MainWindowTarget(), form.get());
    int queries = 0;
    QObject::connect(form->ts1()->btnQuery(), &QPushButton::clicked, [&] { ++queries; });
    PostToMainWindow(WM_REFRESHGOODS);
    EXPECT_EQ(queries, 0); // posted, not sent
    // Delivers only the events queued for the form.
    QApplication::sendPostedEvents(form.get());
    EXPECT_EQ(queries, 1);
    // The other messages leave the goods alone.
    PostToMainWindow(WM_ALAMSEEN, 7);
    PostToMainWindow(WM_REFRESHGOODS);
    PostToMainWindow(WM_REFRESHGOODS);
    QApplication::sendPostedEvents(form.get());
    EXPECT_EQ(queries, 3);
}

// Once the window is destroyed there is no target, so a later post has nowhere to go and flushing
// the queue must not reach the destroyed window.
TEST_F(FormMainTest, MessagesAfterTheWindowIsGoneGoNowhere) {
    form.reset();
    EXPECT_EQ(MainWindowTarget(), nullptr);
    PostToMainWindow(WM_REFRESHGOODS); // must not crash
    QApplication::sendPostedEvents();
}

// Building the window installs the waiting indicator. Showing it leaves the database connected,
// and closing it disconnects without showing any message.
TEST_F(FormMainTest, CreateInstallsTheWaitingWindowAndCloseClosesTheConnection) {
    ASSERT_NE(gFormWaiting, nullptr);
    EXPECT_EQ(WaitingIndicator(), gFormWaiting);
    form->show();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    form->close();
    EXPECT_FALSE(gDbAccess->Connection->Connected());
    EXPECT_TRUE(messages.shown.empty());
}

// The ticker is restarted here because SetUp stopped it. tmr1 is expected to be running once the
// window is shown.
TEST_F(FormMainTest, ClosingStopsBothTimers) {
    form->tmrHint()->start();
    form->show();
    ASSERT_TRUE(form->tmrHint()->isActive());
    ASSERT_TRUE(form->tmr1()->isActive());
    form->close();
    // Nothing may tick against the closed connection while the window waits for its deletion.
    EXPECT_FALSE(form->tmrHint()->isActive());
    EXPECT_FALSE(form->tmr1()->isActive());
}

// With the goods table dropped, a refresh fails. The failure must produce exactly one error box
// whose text carries a CRLF-separated details part, and the window and connection must stay. The
// second post adds a second box, so a failure does not stop later messages from being handled.
TEST_F(FormMainTest, AFailingHandlerShowsItsErrorAndTheWindowStays) {
    form->show();
    ASSERT_TRUE(messages.shown.empty()) << messages.Texts().join(QLatin1Char('\n')).toStdString();
    ExecSql(QStringLiteral("drop table Customer"));
    PostToMainWindow(WM_REFRESHGOODS);
    QApplication::sendPostedEvents(form.get());
    ASSERT_EQ(messages.shown.size(), 1u) << messages.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("错误"));
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("\r\n详细信息：")))
        << messages.shown[0].text.toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(gDbAccess->Connection->Connected());
    // The next message is handled as usual.
    PostToMainWindow(WM_REFRESHGOODS);
    QApplication::sendPostedEvents(form.get());
    EXPECT_EQ(messages.shown.size(), 2u);
}

#include "test_formmain.moc"
