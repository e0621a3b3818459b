// Start-up and shutdown of the program as a whole.
#include "app/FormMain.h"
#include "app/Startup.h"
#include "common/MessageBoxes.h"
#include "common/Seams.h"
#include "common/UntPublic.h"
#include "common/Wait.h"
#include "common/WindowMessages.h"
#include "controls/DateBox.h"
#include "data/Engine.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "goods/GoodsPage.h"
#include "maint/DbConnection.h"
#include "maint/Pass.h"
#include "maint/UntConfig.h"
#include "maint/UntDbConnection.h"
#include "support/GuiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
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

// Qt's own dialogs speak Chinese whatever the system's language; the date in a date box keeps the system's
// short form while its calendar names months and days in Chinese.
TEST(QtTranslations, QtsOwnDialogsAndTheCalendarSpeakChinese) {
    ASSERT_TRUE(InstallQtTranslations(*qApp));
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save | QDialogButtonBox::Open);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
              QStringLiteral("取消"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')),
              QStringLiteral("保存"));
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_NE(lookIn->text(), QStringLiteral("Look in:"));
    EXPECT_FALSE(lookIn->text().contains(QLatin1String("Look")));

    TDateBox box;
    box.setDate(QDate(2024, 3, 15));
    EXPECT_EQ(box.text(), QLocale::system().toString(QDate(2024, 3, 15), box.displayFormat()));
    EXPECT_EQ(box.displayFormat(), QLocale::system().dateFormat(QLocale::ShortFormat));
    ASSERT_NE(box.calendarWidget(), nullptr);
    EXPECT_EQ(box.calendarWidget()->locale().language(), QLocale::Chinese);
    EXPECT_EQ(box.calendarWidget()->locale().monthName(3), QStringLiteral("三月"));
}

namespace {

// Closes the main window once the program's loop runs; true in seen when there was one.
void CloseMainWindowWhenShown(bool& seen, int& customers) {
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<TFormMain*>(w)) {
                    seen = true;
                    customers = QueryInt(QStringLiteral("select count(*) from Customer"));
                    form->close();
                }
            if (!seen) QCoreApplication::quit();
        });
    });
}

} // namespace

// A damaged data file at start: the user may pick a backup to put in its place (the damaged one is kept
// beside), or end the program.
TEST_F(StartupTest, ADamagedDataFileOffersABackupOrTheEnd) {
    const QString file = Dir() + QStringLiteral("bookkeep.dat");
    CreateDataFile(file);
    {
        TDatabase db;
        db.Open(file, DatabasePassword());
        db.Execute(QStringLiteral("insert into Customer(GUID) values ('backed up')"));
        db.Close();
    }
    ASSERT_TRUE(QFile::copy(file, Dir() + QStringLiteral("backup.dat")));
    {
        TDatabase db;
        db.Open(file, DatabasePassword());
        for (int i = 0; i < 200; ++i)
            db.Execute(QStringLiteral("insert into AlamContext(ReMark) values ('%1')")
                           .arg(QString(400, QLatin1Char('r'))));
        db.Close();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        for (qint64 page = 3; page < 12; ++page) {
            f.seek(page * 4096);
            f.write(QByteArray("\x0d\xff\xff\x00\x07", 5));
        }
    }
    QFile damagedFile(file);
    ASSERT_TRUE(damagedFile.open(QIODevice::ReadOnly));
    const QByteArray damaged = damagedFile.readAll();
    damagedFile.close();

    // No: the program ends, the file as it was.
    EXPECT_EQ(RunApplication(), 0);
    ASSERT_EQ(messages.shown.size(), 2u) << messages.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("数据库连接失败！")));
    EXPECT_EQ(messages.shown[1].kind, TMessageKind::Question);
    EXPECT_TRUE(messages.shown[1].text.contains(QStringLiteral("已损坏")))
        << messages.shown[1].text.toStdString();
    EXPECT_EQ(MainWindowCount(), 0);
    ASSERT_TRUE(damagedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(damagedFile.readAll(), damaged);
    damagedFile.close();

    // Yes and a backup: it takes the damaged file's place and the program runs on it.
    messages.Clear();
    messages.QueueAnswer(true);
    dialogs.QueueFileName(Dir() + QStringLiteral("backup.dat"));
    bool seen = false;
    int customers = -1;
    CloseMainWindowWhenShown(seen, customers);
    EXPECT_EQ(RunApplication(), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(customers, 1);
    const QStringList kept = QDir(Dir()).entryList({QStringLiteral("bookkeep-damaged-*.dat")});
    ASSERT_EQ(kept.size(), 1);
    QFile keptFile(Dir() + kept[0]);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), damaged);
    EXPECT_TRUE(messages.Texts().join(QLatin1Char('\n')).contains(kept[0]))
        << messages.Texts().join(QLatin1Char('\n')).toStdString();
}

// What killed compactions, restores and backups left beside the data file and logs past 90 days go at start;
// a younger log and a file a running step holds stay.
TEST_F(StartupTest, LeftoversAndOldLogsGoAtStart) {
    CreateDataFile(Dir() + QStringLiteral("bookkeep.dat"));
    SetNow(QDateTime(QDate(2024, 6, 30), QTime(8, 0)));
    const QStringList made = {QStringLiteral("~CP1234abcd.tmp"), QStringLiteral("~RS1234abcd.tmp"),
                              QStringLiteral("~BK1234abcd.tmp"), QStringLiteral("~BK1234abcd.tmp-journal"),
                              QStringLiteral("Log20240301.log"), QStringLiteral("Log20240401.log"),
                              QStringLiteral("Log20240630.log"), QStringLiteral("~CPheld.tmp")};
    for (const QString& name : made) {
        QFile f(Dir() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // A step of another process still works on this one.
    QProcess holder;
    holder.start(QStringLiteral("flock"),
                 {Dir() + QStringLiteral("~CPheld.tmp"), QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_TRUE(holder.waitForStarted());
    QThread::msleep(200);
    bool seen = false;
    int customers = -1;
    CloseMainWindowWhenShown(seen, customers);
    EXPECT_EQ(RunApplication(), 0);
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(seen);
    QStringList left = QDir(Dir()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("bookkeep.dat"));
    EXPECT_EQ(left, (QStringList{QStringLiteral("Log20240401.log"), QStringLiteral("Log20240630.log"),
                                 QStringLiteral("~CPheld.tmp")}));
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

// A server that cannot be reached: the user may choose the connection again in the "数据库连接" window
// (here the local data file) and the program runs on it.
TEST_F(StartupTest, AnUnreachableServerOffersTheConnectionWindow) {
    CreateDataFile(DataFile());
    TDbConnectionChoice server;
    server.Server = true;
    server.Host = QStringLiteral("192.0.2.10");
    server.Database = QStringLiteral("shop");
    SaveDbConnectionChoice(server, QString());
    messages.QueueAnswer(true);
    bool seen = false;
    int customers = -1;
    WhenModal([&] {
        auto* window = qobject_cast<TFormDbConnection*>(ActiveModal());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->rbServer()->isChecked());
        window->rbLocal()->click();
        CloseMainWindowWhenShown(seen, customers);
        window->btnOK()->click();
    });
    EXPECT_EQ(RunApplication(), 0);
    ASSERT_EQ(messages.shown.size(), 2u) << messages.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("数据库连接失败！")));
    EXPECT_EQ(messages.shown[1].kind, TMessageKind::Question);
    EXPECT_TRUE(messages.shown[1].text.contains(QStringLiteral("数据库连接")));
    EXPECT_TRUE(seen);
    EXPECT_EQ(customers, 0);
    EXPECT_FALSE(IsServerDatabase(ChosenDbLocation()));
}
