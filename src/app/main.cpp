// The program: "--database LOCATION" (a data file's path or a server database's postgresql:// URI) names
// the database for this run; everything else happens in RunApplication.
#include "app/Startup.h"
#include "common/MessageBoxes.h"
#include "data/MD.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallGuiSeams();
    InstallQtTranslations(app);
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/bookkeep-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    ApplyLook(app);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--database"));
    if (at > 0 && at + 1 < args.size()) SetDatabaseLocation(args[at + 1]);
    return RunApplication();
}
