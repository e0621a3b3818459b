#include "maint/UntCompactDatabase.h"

#include "common/UException.h"
#include "data/DataFileSafety.h"
#include "data/Engine.h"
#include "data/sqlite/DataFileCopy.h"

#include <QFile>
#include <QFileInfo>

bool CompactDatabase(const QString& file, const QString& password, QString* error) {
    // Beside the file a link leads to: the link stays, and the rename stays on one disk.
    const QString real = ResolvedPath(file);
    try {
        // What killed compactions left here goes first.
        RemoveLeftovers(QFileInfo(real).absolutePath());
        TTempFile temp(real, QStringLiteral("~CP"));
        {
            TDatabase db;
            db.Open(real, password);
            db.CompactInto(temp.Path());
            // Closing the last connection moves the log into the file and removes it; a log left behind would
            // belong to the old file and must not meet the new one.
        }
        if (QFile::exists(real + QStringLiteral("-wal")))
            throw EEngineError(
                QStringLiteral("数据文件的日志仍在使用中。（The log of '%1' is still in use.）").arg(real));
        VerifyDataFile(temp.Path(), password);
        // The mode and owner the user gave the file stay with it.
        ReplaceFile(temp.Path(), real);
        temp.Keep();
        QFile::remove(real + QStringLiteral("-shm"));
        return true;
    } catch (const EAppError& e) {
        if (error) *error = e.Message();
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
    }
    return false;
}
