// Start-up and shutdown of the program as a whole.
#include "app/FormMain.h"
#include "app/Startup.h"
#include "common/MessageBoxes.h"
#include "common/UntPublic.h"
#include "common/Wait.h"
#include "common/WindowMessages.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "goods/GoodsPage.h"
#include "maint/Pass.h"
#include "maint/UntConfig.h"
#include "support/GuiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <functional>

namespace {

QStringList CompactionFiles() {
    return QDir(QDir::tempPath()).entryList({QStringLiteral("~CP*")}, QDir::Files | QDir::Hidden);
}

int MainWindowCount() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<TFormMain*>(w) != nullptr;
    return n;
}

TFormMain* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TFormMain*>(w)) return form;
    return nullptr;
}

// Runs action inside the program's loop, after the main window's own deferred show; a watchdog ends the loop
// (and with it the test) when the program does not end by itself.
void WhenRunning(std::function<void(TFormMain*)> action) {
    QTimer::singleShot(0, [action] {
        QTimer::singleShot(0, [action] {
            QTimer::singleShot(20000, qApp, [] {
                ADD_FAILURE() << "the program did not end";
                if (QWidget* modal = QApplication::activeModalWidget()) modal->hide();
                QCoreApplication::exit(99);
            });
            if (TFormMain* form = MainWindow()) action(form);
        });
    });
}

} // namespace

class StartupTest : public TEmptyFolderTest {
protected:
    QString DataFile() const { return Dir() + QStringLiteral("bookkeep.dat"); }
    // A data file with room for a compaction to reclaim.
    void CreateFileWithFreeSpace() {
        CreateDataFile(DataFile());
        gDbAccess = new TDbAccess;
        gDbAccess->Connect();
        QStringList batch;
        for (int i = 0; i < 300; ++i)
            batch << QStringLiteral("insert into AlamContext(ReMark) values ('%1')")
                         .arg(QString(300, QLatin1Char('z')));
        ExecSql(batch.join(QLatin1String(BatchSeparator)));
        ExecSql(
            QStringLiteral("delete from AlamContext@#@insert into Customer(GUID,商品编号) values ('G','C')"));
        delete gDbAccess;
        gDbAccess = nullptr;
    }
    bool LockFileLeft() const { return QFile::exists(DataFile() + QStringLiteral(".lock")); }
};

TEST_F(StartupTest, WithoutDataFileOneErrorBoxAndNoWindow) {
    const QStringList compactBefore = CompactionFiles();
    EXPECT_EQ(RunApplication(), 0);

    ASSERT_EQ(messages.shown.size(), 1u) << messages.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(messages.shown[0].kind, TMessageKind::Error);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("错误"));
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("数据库连接失败！\r\n详细信息：")))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(MainWindowCount(), 0);
    EXPECT_EQ(MainWindowTarget(), nullptr);
    EXPECT_EQ(gDbAccess, nullptr);
    // No log entry, no data file made, nothing compacted.
    EXPECT_TRUE(QDir(Dir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(CompactionFiles(), compactBefore);
}

TEST_F(StartupTest, ForeignDataFileIsRefusedAndLeftAsItWas) {
    const QByteArray foreign("not a data file of ours, just some bytes");
    {
        QFile f(Dir() + QStringLiteral("bookkeep.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(foreign);
    }
    EXPECT_EQ(RunApplication(), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("数据库连接失败！")));
    EXPECT_EQ(MainWindowCount(), 0);
    EXPECT_EQ(QDir(Dir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bookkeep.dat")});
    QFile f(Dir() + QStringLiteral("bookkeep.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), foreign);
}

TEST_F(StartupTest, WithDataFileRunsTheMainWindowUntilItCloses) {
    CreateDataFile(Dir() + QStringLiteral("bookkeep.dat"));
    struct {
        bool seen = false;
        bool visible = false;
        bool maximized = false;
        QString title;
        bool waitingInstalled = false;
        bool connected = false;
    } during;
    // Runs inside the program's loop; the inner call comes after the window's own deferred show.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<TFormMain*>(w);
                if (!form) continue;
                during.seen = true;
                during.visible = form->isVisible();
                during.maximized = form->windowState().testFlag(Qt::WindowMaximized);
                during.title = form->windowTitle();
                during.waitingInstalled = gFormWaiting && WaitingIndicator() == gFormWaiting;
                during.connected = gDbAccess && gDbAccess->Connection->Connected();
                form->close();
            }
            if (!during.seen) QCoreApplication::quit(); // keep the test from hanging when something is wrong
        });
    });
    EXPECT_EQ(RunApplication(), 0);

    EXPECT_TRUE(during.seen);
    EXPECT_TRUE(during.visible);
    EXPECT_TRUE(during.maximized);
    EXPECT_EQ(during.title, QStringLiteral("仓库管理软件-Quvaro软件"));
    EXPECT_EQ(QCoreApplication::applicationName(), AppTitle());
    EXPECT_TRUE(during.waitingInstalled);
    EXPECT_TRUE(during.connected);
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(QLatin1Char('\n')).toStdString();
    // Afterwards: the window is gone, the access layer and the waiting window are freed.
    EXPECT_EQ(MainWindowCount(), 0);
    EXPECT_EQ(MainWindowTarget(), nullptr);
    EXPECT_EQ(gDbAccess, nullptr);
    EXPECT_EQ(gFormWaiting, nullptr);
    EXPECT_EQ(WaitingIndicator(), nullptr);
}

// Cancel at the login ends the program from its running loop: status 0, the window gone, the file neither
// compacted nor held.
TEST_F(StartupTest, CancelAtTheLoginEndsTheRunningProgramCleanly) {
    CreateFileWithFreeSpace();
    gDbAccess = new TDbAccess;
    gDbAccess->Connect();
    TConfig config;
    config.bPass = true;
    config.PassWord = QStringLiteral("x");
    config.Save();
    delete gDbAccess;
    gDbAccess = nullptr;
    const qint64 size = QFileInfo(DataFile()).size();
    for (const char* how : {"cancel", "escape"}) {
        SCOPED_TRACE(how);
        bool asked = false;
        QTimer::singleShot(0, [&, how] {
            WhenModal([&, how] {
                auto* pass = qobject_cast<TFormPass*>(ActiveModal());
                asked = pass != nullptr;
                if (!pass) return QCoreApplication::exit(99);
                if (QByteArray(how) == "cancel")
                    pass->btnCancel()->click();
                else
                    pass->reject();
            });
        });
        EXPECT_EQ(RunApplication(), 0);
        EXPECT_TRUE(asked);
        EXPECT_EQ(MainWindowCount(), 0);
        EXPECT_EQ(gDbAccess, nullptr);
        EXPECT_FALSE(LockFileLeft());
        EXPECT_EQ(QFileInfo(DataFile()).size(), size);
    }
}

// However the main window is closed while a dialog's own loop runs, the dialog ends first and the window then
// closes in its usual order: connection closed, file compacted, lock released, status 0.
TEST_F(StartupTest, ClosingWithAnOpenDialogEndsItAndClosesAsUsual) {
    const struct {
        const char* dialog;
        std::function<void(TFormMain*)> open;
    } dialogs[] = {
        {"数据维护", [](TFormMain* form) { form->N8()->trigger(); }},
        {"stock document", [](TFormMain* form) { form->ts1()->ToolButtonCZ()->click(); }},
        {"error box", [](TFormMain*) { ShowError(QStringLiteral("出错了")); }},
    };
    const struct {
        const char* name;
        std::function<void(TFormMain*)> close;
    } closers[] = {
        {"close", [](TFormMain* form) { form->close(); }},
        {"window manager", [](TFormMain* form) { form->windowHandle()->close(); }},
        {"quit", [](TFormMain*) { QCoreApplication::quit(); }},
    };
    // While the dialog is still being shown (its first show lets events through), or once its loop runs.
    const bool waitForItsLoop[] = {false, true};
    InstallGuiSeams(); // the real message box, with its own loop
    for (const auto& d : dialogs)
        for (const auto& c : closers)
            for (const bool wait : waitForItsLoop) {
                SCOPED_TRACE(std::string(d.dialog) + " / " + c.name + (wait ? " / open" : " / opening"));
                CreateFileWithFreeSpace();
                const qint64 before = QFileInfo(DataFile()).size();
                QString openDialog;
                std::function<void(TFormMain*)> closeNow = [&](TFormMain* form) {
                    if (wait && !ActiveModal())
                        return QTimer::singleShot(10, form, [&, form] { closeNow(form); });
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (qobject_cast<QDialog*>(w) && w->isVisible())
                            openDialog = w->metaObject()->className();
                    c.close(form);
                };
                WhenRunning([&](TFormMain* form) {
                    QTimer::singleShot(0, form, [&, form] { closeNow(form); });
                    d.open(form);
                });
                EXPECT_EQ(RunApplication(), 0);
                EXPECT_FALSE(openDialog.isEmpty());
                EXPECT_EQ(ActiveModal(), nullptr);
                EXPECT_EQ(MainWindowCount(), 0);
                EXPECT_EQ(gDbAccess, nullptr);
                EXPECT_FALSE(LockFileLeft());
                EXPECT_LT(QFileInfo(DataFile()).size(), before);
                // the file still opens and holds its goods
                gDbAccess = new TDbAccess;
                gDbAccess->Connect();
                EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from Customer")), 1);
                delete gDbAccess;
                gDbAccess = nullptr;
                QFile::remove(DataFile());
            }
}

// An in-place rename of a group waits in a loop of its own: a close ends the edit without renaming, then
// closes as usual.
TEST_F(StartupTest, ClosingDuringAnInPlaceRenameEndsItAndClosesAsUsual) {
    CreateFileWithFreeSpace();
    gDbAccess = new TDbAccess;
    gDbAccess->Connect();
    ExecSql(QStringLiteral("insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (1,0,'饮料')"));
    delete gDbAccess;
    gDbAccess = nullptr;
    const qint64 before = QFileInfo(DataFile()).size();
    bool editing = false;
    WhenRunning([&](TFormMain* form) {
        QTreeWidget* tree = form->ts1()->tv1();
        QTimer::singleShot(0, form, [&, form, tree] {
            QWidget* editor = tree->indexWidget(tree->currentIndex());
            editing = editor != nullptr;
            if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(QStringLiteral("改了"));
            form->close();
        });
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        form->ts1()->NModIeType()->trigger();
    });
    EXPECT_EQ(RunApplication(), 0);
    EXPECT_TRUE(editing);
    EXPECT_EQ(MainWindowCount(), 0);
    EXPECT_FALSE(LockFileLeft());
    EXPECT_LT(QFileInfo(DataFile()).size(), before);
    gDbAccess = new TDbAccess;
    gDbAccess->Connect();
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from CustomerType where TypeName='饮料'")), 1);
}
