// The full check reads every page, so it is not run at each start; this runs it on demand. It only reads:
// a file the program holds may be checked while the program runs.
#include "SqlCheck.h"
#include "ToolSupport.h"

#include "common/UException.h"
#include "data/DataFileLock.h"
#include "data/Engine.h"
#include "data/MD.h"

#include <QFileInfo>
#include <cstdio>

const char* const CheckUsage = "       bookkeep-sql --check FILE\n";

bool IsCheckCommand(const QStringList& args) {
    return !args.isEmpty() && args[0] == QLatin1String("--check");
}

int RunCheckCommand(const QStringList& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage:%s", CheckUsage + 6);
        return 2;
    }
    QStringList problems;
    if (IsServerDatabase(args[1])) {
        // The server checks its own pages (pg_amcheck is the operator's tool): here, that the database is
        // ours, with the program's password and a format this program reads.
        try {
            TDatabase db;
            db.Open(args[1], DatabasePassword(), true);
        } catch (const EAppError& e) {
            Say(QStringLiteral("数据库检查失败！\n") + e.Message());
            return 1;
        }
        std::printf("ok\n");
        return 0;
    }
    try {
        // A damaged file is what this is for: it is opened without the refusal a damaged file gets at start.
        // Beside the running program the check reads only, so that it never folds or removes the
        // program's log.
        const QString path = QFileInfo(args[1]).absoluteFilePath();
        problems = TDatabase::CheckIntegrity(path, DataFileHeldElsewhere(path));
    } catch (const EAppError& e) {
        Say(QStringLiteral("数据文件检查失败！\n") + e.Message());
        return 1;
    }
    for (const QString& line : problems)
        std::printf("%s\n", line.toUtf8().constData());
    return problems == QStringList{QStringLiteral("ok")} ? 0 : 1;
}
