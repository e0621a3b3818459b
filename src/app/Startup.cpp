#include "app/Startup.h"

#include "app/FirstStart.h"
#include "app/FormMain.h"
#include "common/AppDirChoice.h"
#include "common/UException.h"
#include "common/UntPublic.h"
#include "common/Wait.h"
#include "data/DataFileLock.h"
#include "data/DataFileSafety.h"
#include "data/Engine.h"
#include "data/MD.h"
#include "maint/DataMaint.h"
#include "maint/DbConnection.h"
#include "maint/UntDbConnection.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

QString AppTitle() {
    return QStringLiteral("仓库管理软件-Quvaro软件");
}

bool InstallQtTranslations(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void ApplyLook(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    QPalette p;
    const QColor window(0xF1, 0xF3, 0xF6);
    const QColor text(0x1F, 0x29, 0x37);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF6, 0xF8, 0xFA));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xE8, 0xEC, 0xF1));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x3B, 0x7D, 0xD8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFB, 0xE6));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x94, 0xA3));
    p.setColor(QPalette::Link, QColor(0x1F, 0x6F, 0xC5));
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xE2, 0xE6, 0xEB));
    p.setColor(QPalette::Mid, QColor(0xB8, 0xC0, 0xCA));
    p.setColor(QPalette::Dark, QColor(0x9A, 0xA3, 0xAE));
    p.setColor(QPalette::Shadow, QColor(0x6B, 0x72, 0x7C));
    const QColor disabled(0x9A, 0xA3, 0xAE);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    app.setPalette(p);

    const QStringList families = QFontDatabase::families();
    for (const char* name : {"Noto Sans CJK SC", "Noto Sans SC", "Noto Sans CJK"}) {
        if (families.contains(QLatin1String(name))) {
            QFont font{QString::fromLatin1(name)};
            font.setPointSize(10);
            app.setFont(font);
            break;
        }
    }
}

namespace {

// A damaged data file ends the program unless the user picks a backup to put in its place; the damaged
// file is kept beside under another name.
void OfferRestoreOfDamagedFile(const QString& dataFile) {
    if (!IsDamagedDataFile(dataFile)) return;
    while (AskYesNo(QStringLiteral("数据文件“%1”已损坏。\n要选择一个备份文件来恢复数据吗？选“否”结束程序。")
                        .arg(QDir::toNativeSeparators(dataFile)))) {
        const QString backup = PromptOpenFileName(QStringLiteral("恢复"), QStringLiteral("数据文件 (*.dat)"));
        if (backup.isEmpty()) continue;
        bool restored = false;
        Guard([&] {
            RestoreDamagedDataFrom(backup, dataFile);
            restored = true;
        });
        if (restored) return;
    }
}

// A server that cannot be reached may be named wrongly or be down: the user may choose the connection
// again (or the local data file) instead of ending the program.
void OfferOtherConnection(const QString& dataFile) {
    while (!gDbAccess->Connection->Connected() &&
           AskYesNo(QStringLiteral(
               "无法连接数据库服务器。\n要在“数据库连接”窗口中更改连接吗？选“否”结束程序。"))) {
        if (ShowDbConnection() != QDialog::Accepted) continue;
        const QString location = ChosenDbLocation();
        if (!IsServerDatabase(location) && QFileInfo::exists(dataFile) && !LockDataFile(dataFile)) {
            ShowError(DataFileInUseText());
            continue;
        }
        SetDatabaseLocation(location);
        gDbAccess->Connect(location);
    }
}

} // namespace

int RunApplication() {
    // The error handler, AppDir and the storage singletons are set up when their modules load; the
    // application object exists already.
    PrepareAppDir(CurrentAppDirFacts()); // an installed program's first start makes its data file
    // A second program on the same data file would overwrite the first one's work: it ends before it opens
    // the file. Without a data file there is nothing to lock and the connection reports the missing file.
    // --database names the database for one run; otherwise the one chosen in "数据库连接".
    if (!DatabaseLocationGiven()) SetDatabaseLocation(ChosenDbLocation());
    const QString location = DatabaseLocation();
    // On a server each till is a program of its own; the data file's lock is the local file's rule.
    const bool onServer = IsServerDatabase(location);
    const QString dataFile = onServer ? TDbAccess::DataFilePath() : location;
    if (!onServer && QFileInfo::exists(dataFile) && !LockDataFile(dataFile)) {
        ShowError(DataFileInUseText());
        return 0;
    }
    if (!gDbAccess) gDbAccess = new TDbAccess;
    // What killed runs of compaction, restore and backup left beside the file, and logs past keeping.
    if (!onServer) RemoveLeftovers(QFileInfo(ResolvedPath(dataFile)).absolutePath());
    RemoveOldLogs();
    gDbAccess->Connect(location);
    if (!gDbAccess->Connection->Connected() && !onServer) OfferRestoreOfDamagedFile(dataFile);
    if (!gDbAccess->Connection->Connected() && onServer) OfferOtherConnection(dataFile);

    int rc = 0;
    if (gDbAccess->Connection->Connected()) {
        QCoreApplication::setApplicationName(AppTitle());
        QPointer<TFormMain> form = new TFormMain; // FormCreate runs here
        form->setAttribute(Qt::WA_DeleteOnClose);
        // Closing the main window ends the program, even with reminder popups still open.
        QObject::connect(form, &QObject::destroyed, qApp, &QCoreApplication::quit);
        // Shown once the loop runs, so that the first show's work (and a login refused there) can end it.
        QTimer::singleShot(0, form, [form] { form->showMaximized(); });
        rc = QApplication::exec();
        delete form; // still there when the loop was ended without closing it
    }
    // Without a main window the loop is not run at all: there is nothing to wait for.

    FreeFormWaiting();
    try {
        delete gDbAccess;
    } catch (...) {
        // a failure while freeing is of no interest any more
    }
    gDbAccess = nullptr;
    ReleaseDataFile(dataFile);
    return rc;
}
