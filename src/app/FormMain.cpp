/*
 * Builds the main window: a tab widget holding the goods, notes and reminder pages, a bottom bar
 * with the start-up check box and the settings button, and the system menu those actions fill. The
 * constructor sizes and centres the window and widens the hint pane under each tree. It then
 * registers the window as MainWindowTarget and calls FormCreate, which makes the trees and command
 * objects over the pages. Only after that does it start the 200 ms hint ticker and the one-second
 * timer. The destructor deletes the command objects before the trees they were built on.
 */
#include "app/FormMain.h"

#include "app/Startup.h"
#include "common/NamedAction.h"
#include "common/StatusPanels.h"
#include "common/UException.h"
#include "common/Wait.h"
#include "common/WindowMessages.h"
#include "goods/GoodsBrowser.h"
#include "goods/GoodsGroups.h"
#include "goods/GoodsPage.h"
#include "notes/NotePad.h"
#include "notes/NotePage.h"
#include "reminders/AlamCommands.h"
#include "reminders/AlamPage.h"
#include "stock/StockCommands.h"
#include "tree/UntTree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormMain::TFormMain(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("TFormMain"));
    setWindowTitle(AppTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pgc1 = new QTabWidget(this);
    m_pgc1->setObjectName(QStringLiteral("pgc1"));
    m_pgc1->setUsesScrollButtons(true);
    m_pgc1->setDocumentMode(false);
    // Each page is created as a child of the tab widget, so the tab widget owns it.
    m_ts1 = new TGoodsPage(m_pgc1);
    m_ts1->setObjectName(QStringLiteral("ts1"));
    m_ts2 = new TNotePage(m_pgc1);
    m_ts2->setObjectName(QStringLiteral("ts2"));
    m_ts3 = new TAlamPage(m_pgc1);
    m_ts3->setObjectName(QStringLiteral("ts3"));
    m_pgc1->addTab(m_ts1, QStringLiteral("仓库管理"));
    m_pgc1->addTab(m_ts2, QStringLiteral("记事本"));
    m_pgc1->addTab(m_ts3, QStringLiteral("定时提醒"));
    m_pgc1->setCurrentIndex(0);
    layout->addWidget(m_pgc1, 1);

    BuildBottomBar();
    layout->addWidget(m_pnlMainTottom);
    BuildSystemMenu();

    // 800 x 520 when restored, centred on the screen.
    resize(800, 520);
    // screen() can be null before the window is shown, so the primary screen stands in; moving by
    // the difference of the two centres places the window's centre on the available area's centre.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    // The ticker's text is the goods tree's tooltip, and that same text sizes both hint panes
    // below.
    m_hintTicker.SetHint(m_ts1->tv1()->toolTip());
    // The ticker ends on the whole hint: the pane under each tree starts wide enough to show it.
    for (TStatusPanels* bar : {m_ts1->statHint(), m_ts2->stat2()}) {
        QLabel* panel = bar->Panel(0);
        QWidget* pane = bar->parentWidget();
        auto* splitter = pane ? qobject_cast<QSplitter*>(pane->parentWidget()) : nullptr;
        // Only a pane that sits directly in a splitter of exactly two panes is widened, because
        // the size taken from the other pane assumes there is just one other.
        if (!panel || !splitter || splitter->count() != 2) continue;
        const QMargins around = bar->contentsMargins() + pane->contentsMargins();
        // The width needed is the hint's text width, plus the panel's frame and margin on both
        // sides, plus the bar's and the pane's left and right margins, plus 8 spare pixels.
        const int need = panel->fontMetrics().horizontalAdvance(m_hintTicker.Hint()) +
                         2 * (panel->frameWidth() + panel->margin()) + around.left() + around.right() + 8;
        QList<int> sizes = splitter->sizes();
        const int i = splitter->indexOf(pane);
        if (i < 0 || sizes.value(i) >= need) continue;
        // The other pane gives up exactly what this one gains: with sizes {150, 650}, i = 0 and
        // need 200, the sizes become {200, 600}.
        sizes[1 - i] -= need - sizes[i];
        sizes[i] = need;
        splitter->setSizes(sizes);
    }
    m_tmrHint = new QTimer(this);
    m_tmrHint->setObjectName(QStringLiteral("tmrHint"));
    m_tmrHint->setInterval(200);
    connect(m_tmrHint, &QTimer::timeout, this, &TFormMain::tmrHintTimer);
    m_tmr1 = new QTimer(this);
    m_tmr1->setObjectName(QStringLiteral("tmr1"));
    m_tmr1->setInterval(1000);
    connect(m_tmr1, &QTimer::timeout, this, &TFormMain::tmr1Timer);

    MainWindowTarget() = this;
    // The timers start last, once FormCreate has made the trees and commands.
    FormCreate();
    m_tmrHint->start();
    m_tmr1->start();
}

TFormMain::~TFormMain() {
    // When FormClose did not run (the program ended at the login), the trees still go before their views.
    delete GoodsGroups;
    delete GoodsBrowser;
    delete NotePad;
    delete GoodsTree;
    delete NoteTree;
    // The target is cleared only while it still points at this window, so a window registered
    // later is left in place.
    if (MainWindowTarget() == this) MainWindowTarget() = nullptr;
}

void TFormMain::BuildBottomBar() {
    m_pnlMainTottom = new QFrame(this);
    m_pnlMainTottom->setObjectName(QStringLiteral("pnlMainTottom"));
    // The buttons are 25 high, so PlaceBottomBar centres them at y = (42 - 25) / 2 = 8.
    m_pnlMainTottom->setFixedHeight(42);
    m_pnlMainTottom->setFrameShape(QFrame::NoFrame);
    // No layout: both controls are placed by their distance from the right edge.
    m_chk1 = new QCheckBox(QStringLiteral("开机运行"), m_pnlMainTottom);
    m_chk1->setObjectName(QStringLiteral("chk1"));
    m_chk1->resize(78, 25);
    m_btnSystem = new QPushButton(QStringLiteral("软件设置"), m_pnlMainTottom);
    m_btnSystem->setObjectName(QStringLiteral("btnSystem"));
    m_btnSystem->resize(75, 25);
    m_btnSystem->setAutoDefault(false);
    m_pnlMainTottom->installEventFilter(this);
    // Sees the Esc meant for an open drop-down list or menu (eventFilter).
    qApp->installEventFilter(this);

    connect(m_chk1, &QCheckBox::clicked, this, &TFormMain::chk1Click);
    connect(m_btnSystem, &QPushButton::clicked, this, &TFormMain::btnSystemClick);

    // btnSystem is the window's cancel button: Esc anywhere in the window clicks it.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setObjectName(QStringLiteral("EscShortcut"));
    // WindowShortcut limits Esc to this window, not the program's other windows.
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, m_btnSystem, &QPushButton::click);
    PlaceBottomBar();
}

void TFormMain::BuildSystemMenu() {
    m_pmSystem = new QMenu(this);
    m_pmSystem->setObjectName(QStringLiteral("pmSystem"));
    m_N15 = AddNamedAction(m_pmSystem, "N15", QStringLiteral("软件设置"));
    m_pmSystem->addSeparator();
    m_N8 = AddNamedAction(m_pmSystem, "N8", QStringLiteral("数据维护"));
    m_NDbConnection = AddNamedAction(m_pmSystem, "NDbConnection", QStringLiteral("数据库连接"));
    m_pmSystem->addSeparator();
    m_NOpenWWW1 = AddNamedAction(m_pmSystem, "NOpenWWW1", QStringLiteral("软件主页"));
    connect(m_N15, &QAction::triggered, this, &TFormMain::N15Click);
    connect(m_N8, &QAction::triggered, this, &TFormMain::N8Click);
    connect(m_NDbConnection, &QAction::triggered, this, &TFormMain::NDbConnectionClick);
    connect(m_NOpenWWW1, &QAction::triggered, this, &TFormMain::NOpenWWW1Click);
}

void TFormMain::PlaceBottomBar() {
    const int width = m_pnlMainTottom->width();
    const int height = m_pnlMainTottom->height();
    // Both positions are measured from the right edge: on an 800-wide bar the button sits at x 700
    // and the check box at x 620, so the 78-wide check box ends at 698, just before the button.
    m_btnSystem->move(width - 100, (height - m_btnSystem->height()) / 2);
    m_chk1->move(width - 180, (height - m_chk1->height()) / 2);
}

void TFormMain::FormCreate() {
    CreateFormWaiting();
    // Each tree is bound to its page's tree widget, with a root caption and a table name.
    GoodsTree = new TCardTree(m_ts1->tv1(), QStringLiteral("全部商品"), QStringLiteral("Customertype"));
    NoteTree = new TCardTree(m_ts2->tvNote(), QStringLiteral("根目录"), QStringLiteral("NoteType"));
    GoodsGroups = new TGoodsGroupCommands(m_ts1, GoodsTree);
    GoodsBrowser = new TGoodsBrowser(m_ts1, GoodsTree);
    // The lambda reads GoodsBrowser each time it is called, so a group change always queries
    // through the browser that exists at that moment.
    GoodsGroups->QueryGoods = [this] { GoodsBrowser->QueryGoods(); };
    ConnectStockCommands(m_ts1, [this] {
        // After a booking, the shown stock is refreshed through the browser, but only while
        // GoodsBrowser is non-null.
        if (GoodsBrowser) GoodsBrowser->ShowBookedStock();
    });
    NotePad = new TNotePad(m_ts2, NoteTree);
    Alams = new TAlamCommands(m_ts3);
}
