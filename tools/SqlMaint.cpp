// Backups by a scheduled job, restore and compaction for support, from the command line.
#include "SqlMaint.h"
#include "ToolSupport.h"

#include "common/UException.h"
#include "common/UntPublic.h"
#include "data/DataFileLock.h"
#include "data/MD.h"
#include "maint/DataMaint.h"
#include "maint/UntCompactDatabase.h"

#include <QFileInfo>
#include <cstdio>

const char* const MaintUsage = "       bookkeep-sql --backup FILE DEST\n"
                               "       bookkeep-sql --restore FILE SOURCE\n"
                               "       bookkeep-sql --compact FILE\n";

namespace {

// Refuses a data file that a running program has open: replacing or compacting it under the program would
// lose what it writes next.
bool HeldByTheProgram(const QFileInfo& file) {
    return DataFileHeldElsewhere(file.absoluteFilePath());
}

// The same commands on a server database: a backup is a logical copy into an ordinary data file, a
// restore loads one into the server, and the server compacts its tables itself.
int RunServerMaint(const QString& command, const QString& location, const QString& other) {
    if (command == QLatin1String("--compact")) {
        Say(QStringLiteral("服务器数据库由服务器自行整理，无需压缩。"));
        return 0;
    }
    try {
        if (command == QLatin1String("--restore")) {
            RestoreServerData(location, QFileInfo(other).absoluteFilePath());
            return 0;
        }
        TDbAccess access;
        access.Connection->Open(location, DatabasePassword(), true);
        access.Backup(QFileInfo(other).absoluteFilePath());
    } catch (const EDBException& e) {
        Say(e.UserMsg + QLatin1Char('\n') + e.Message());
        return 1;
    } catch (const EAppError& e) {
        Say(e.Message());
        return 1;
    }
    return 0;
}

} // namespace

bool IsMaintCommand(const QStringList& args) {
    return !args.isEmpty() &&
           (args[0] == QLatin1String("--backup") || args[0] == QLatin1String("--restore") ||
            args[0] == QLatin1String("--compact"));
}

int RunMaintCommand(const QStringList& args) {
    const QString command = args.value(0);
    const bool compact = command == QLatin1String("--compact");
    const bool backup = command == QLatin1String("--backup");
    if (args.size() != (compact ? 2 : 3)) {
        std::fprintf(stderr, "usage:%s", MaintUsage + 6);
        return 2;
    }
    if (IsServerDatabase(args[1])) return RunServerMaint(command, args[1], args.value(2));
    const QFileInfo file(args[1]);
    // A backup only reads, through a connection that never touches the program's log: it may run while the
    // program has the file open (a nightly job).
    if (!backup && HeldByTheProgram(file)) {
        Say(DataFileInUseText());
        return 1;
    }
    if (compact) {
        QString error;
        if (!QFileInfo(file).isFile() ||
            !CompactDatabase(file.absoluteFilePath(), DatabasePassword(), &error)) {
            Say(QStringLiteral("数据库压缩失败！\n") + (error.isEmpty() ? file.absoluteFilePath() : error));
            return 1;
        }
        return 0;
    }

    // The safety copy lies beside the data file, as it does beside the program's own.
    TToolConnection connection(file);
    const QString other = QFileInfo(args[2]).absoluteFilePath();
    try {
        if (backup) {
            if (!connection.Open(true)) return 1;
            BackupDataAs(other);
            return 0;
        }
        QString failure;
        if (connection.Open(false, &failure)) {
            RestoreDataFrom(other);
            return 0;
        }
        // A damaged file is what a restore is for: it is replaced (and kept beside under another name) once
        // the backup has been checked. Anything else that cannot be opened is left alone.
        if (!IsDamagedDataFile(connection.Path())) {
            Say(QStringLiteral("数据库连接失败！\n") + failure);
            return 1;
        }
        RestoreDamagedDataFrom(other, connection.Path());
    } catch (const EDBException& e) {
        Say(e.UserMsg + QLatin1Char('\n') + e.Message());
        return 1;
    } catch (const EAppError& e) {
        Say(e.Message());
        return 1;
    }
    return 0;
}
