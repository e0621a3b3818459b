#include "data/sqlite/DataFileCopy.h"

#include "common/UException.h"
#include "data/DataFileSafety.h"
#include "data/sqlite/SqliteBackend.h"
#include "data/sqlite/SqliteInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>

using namespace engine_detail;

namespace {

// Closes a raw connection when it goes out of scope.
struct DbGuard {
    sqlite3* db = nullptr;
    ~DbGuard() { sqlite3_close_v2(db); }
};

// The engine's failure explained in Chinese; what it has no explanation for gets the step's own.
QString ErrorOf(sqlite3* db, const QString& fallback, const QString& step = {}) {
    if (!db) return fallback;
    const QString engine = Utf8(sqlite3_errmsg(db));
    const QString explained = Explained(sqlite3_errcode(db), engine);
    if (explained != engine || step.isEmpty()) return explained;
    return step + QStringLiteral("（") + engine + QStringLiteral("）");
}

QString CopyStep(const QString& temp) {
    return QStringLiteral("复制数据到“%1”时出错。").arg(temp);
}

// Runs SQLite's own quick check on an open connection; its first line of complaint becomes the error.
void QuickCheck(sqlite3* db, const QString& path) {
    sqlite3_stmt* stmt = nullptr;
    const QString step = QStringLiteral("检查文件“%1”时出错。").arg(path);
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK)
        throw EEngineError(ErrorOf(db, path, step));
    StmtGuard g{stmt};
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) throw EEngineError(ErrorOf(db, path, step));
    const QString first = Utf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    if (first != QLatin1String("ok"))
        throw EEngineError(QStringLiteral("文件“%1”已损坏。（%2）").arg(path, first));
}

void SyncPath(const QString& path, bool directory) {
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Copies every page of source's main database into a new file at temp and leaves it a plain file without
// a log (so that it can be read from read-only media and copied as it is).
void BackupInto(sqlite3* source, const QString& temp) {
    DbGuard dest;
    if (sqlite3_open_v2(QFile::encodeName(temp).constData(), &dest.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw EEngineError(QStringLiteral("无法建立文件“%1”，请检查文件夹是否存在、能否写入。（%2）")
                               .arg(temp, dest.db ? Utf8(sqlite3_errmsg(dest.db)) : QString()));
    sqlite3_backup* b = sqlite3_backup_init(dest.db, "main", source, "main");
    if (!b) throw EEngineError(ErrorOf(dest.db, temp, CopyStep(temp)));
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        // The error of a step is the source's or the destination's; name whichever has one.
        const int srcCode = sqlite3_errcode(source);
        throw EEngineError(
            srcCode != SQLITE_OK && srcCode != SQLITE_DONE ? ErrorOf(source, temp, CopyStep(temp))
            : Explained(rc, Utf8(sqlite3_errstr(rc))) == Utf8(sqlite3_errstr(rc))
                ? CopyStep(temp) + QStringLiteral("（") + Utf8(sqlite3_errstr(rc)) + QStringLiteral("）")
                : Explained(rc, Utf8(sqlite3_errstr(rc))));
    }
    if (sqlite3_exec(dest.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw EEngineError(ErrorOf(dest.db, temp, CopyStep(temp)));
    QuickCheck(dest.db, temp);
    if (sqlite3_close(dest.db) != SQLITE_OK) throw EEngineError(ErrorOf(dest.db, temp, CopyStep(temp)));
    dest.db = nullptr;
    SyncPath(temp, false);
}

void CopyVia(const std::function<void(const QString&)>& write, const QString& destPath,
             const QString& password) {
    // Beside the file the name leads to, so that the rename stays on one disk and a link stays a link.
    const QString target = ResolvedPath(destPath);
    // What killed runs left here is removed first; it holds nothing anyone still needs.
    RemoveLeftovers(QFileInfo(target).absolutePath());
    TTempFile temp(target, QStringLiteral("~BK"));
    write(temp.Path());
    VerifyDataFile(temp.Path(), password);
    ReplaceFile(temp.Path(), target);
    temp.Keep();
}

} // namespace

void VerifyDataFile(const QString& path, const QString& password) {
    {
        TSqliteBackend probe;
        probe.Open(path, password, true);
        QuickCheck(probe.Handle(), path);
    }
    // The probe may have left the engine's empty side files of a plain file.
    QFile::remove(path + QStringLiteral("-journal"));
}

void ReplaceFile(const QString& from, const QString& to) {
    // A symbolic link stays a link: the file it leads to is replaced. The mode and owner the user gave the
    // old file stay with the name.
    const QString target = ResolvedPath(to);
    if (QFileInfo::exists(target)) TakeOverAttributes(from, target);
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(target).constData()) != 0)
        throw EEngineError(QStringLiteral("无法替换文件“%1”（%2）")
                               .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    SyncPath(QFileInfo(target).absolutePath(), true);
}

void CopyDatabaseTo(sqlite3* source, const QString& destPath, const QString& password) {
    if (!source) throw EEngineError(QStringLiteral("数据库连接已关闭。（The connection is closed.）"));
    CopyVia([&](const QString& temp) { BackupInto(source, temp); }, destPath, password);
}

namespace {

// Opens a data file that is not open anywhere in this process, for reading only: a backup on a
// write-protected stick is restored like any other.
void OpenSource(const QString& sourcePath, sqlite3*& db) {
    if (!QFileInfo(sourcePath).isFile())
        throw EEngineError(QStringLiteral("找不到文件“%1”。（Could not find file '%1'.）").arg(sourcePath));
    if (sqlite3_open_v2(QFile::encodeName(sourcePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        throw EEngineError(ErrorOf(db, QStringLiteral("无法打开文件“%1”。").arg(sourcePath),
                                   QStringLiteral("无法打开文件“%1”。").arg(sourcePath)));
    sqlite3_busy_timeout(db, 2000);
}

} // namespace

void CopyDatabaseFileTo(const QString& sourcePath, const QString& destPath, const QString& password) {
    DbGuard src;
    OpenSource(sourcePath, src.db);
    CopyVia([&](const QString& temp) { BackupInto(src.db, temp); }, destPath, password);
}

void CopyDatabaseFileInto(const QString& sourcePath, const QString& freshFile, const QString& password) {
    {
        DbGuard src;
        OpenSource(sourcePath, src.db);
        BackupInto(src.db, freshFile);
    }
    VerifyDataFile(freshFile, password);
}
