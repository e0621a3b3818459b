/*
 * Provides file-level helpers for data files and their temporary copies: path resolution,
 * same-file tests by device and inode, taking over owner and mode, private modes and dated free
 * names. TTempFile creates a uniquely named private file and holds an exclusive flock on its open
 * descriptor. RemoveLeftovers deletes a matching temporary file only when it can take that flock
 * itself, so a file still held by a live TTempFile stays. Both remove the engine's "-journal",
 * "-wal" and "-shm" side files along with the file.
 */
#include "data/DataFileSafety.h"

#include "common/Seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// RemoveLeftovers looks only for these prefixes, so a TTempFile made with another prefix is never
// cleaned up by it.
const char* const kTempPrefixes[] = {"~CP", "~RS", "~BK"};
const char* const kSideFiles[] = {"-journal", "-wal", "-shm"};

void RemoveWithSideFiles(const QString& path) {
    QFile::remove(path);
    for (const char* side : kSideFiles)
        QFile::remove(path + QLatin1String(side));
}

} // namespace

QString ResolvedPath(const QString& path) {
    const QString real = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty when the path names nothing, so the path comes back unchanged.
    return real.isEmpty() ? path : real;
}

bool SameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return stat(Native(a).constData(), &sa) == 0 && stat(Native(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void TakeOverAttributes(const QString& from, const QString& existing) {
    struct stat st {};
    if (stat(Native(existing).constData(), &st) != 0) return;
    const QByteArray f = Native(from);
    // The owner first: changing it may clear set-id bits that the mode then puts back.
    if (chown(f.constData(), st.st_uid, st.st_gid) != 0 && chown(f.constData(), uid_t(-1), st.st_gid) != 0) {
        // another user's file replaced by this user: the new file stays this user's
    }
    // Masking with 07777 keeps permission, set-id and sticky bits and drops the file-type bits of
    // st_mode.
    chmod(f.constData(), st.st_mode & 07777);
}

bool MakePrivate(const QString& path, bool folder) {
    return chmod(Native(path).constData(), folder ? kPrivateFolderMode : kPrivateFileMode) == 0;
}

TTempFile::TTempFile(const QString& near, const QString& prefix) {
    const QString dir = QFileInfo(near).absolutePath() + QLatin1Char('/');
    // O_EXCL makes a name already taken fail with EEXIST, and a fresh name is tried, up to 100
    // times. Any other error stops at once and leaves m_fd at -1.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_path = dir + prefix + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
        m_fd = open(Native(m_path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
        if (m_fd < 0 && errno != EEXIST) break; // the folder cannot be written: the step says so itself
    }
    // An flock lock never mixes with the engine's own locks on the file, and dies with the process.
    if (m_fd >= 0) flock(m_fd, LOCK_EX | LOCK_NB);
}

TTempFile::~TTempFile() {
    // m_fd is -1 when creation failed or Keep ran, and then nothing is removed.
    if (m_fd >= 0) {
        RemoveWithSideFiles(m_path);
        close(m_fd);
    }
}

void TTempFile::Keep() {
    // Closing the descriptor gives up the flock.
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

int RemoveLeftovers(const QString& folder) {
    QStringList patterns;
    for (const char* prefix : kTempPrefixes)
        patterns << QLatin1String(prefix) + QStringLiteral("*.tmp");
    int removed = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        // O_NOFOLLOW makes a symbolic link with a matching name fail to open, so it is skipped.
        const int fd = open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // Held: a running step's file. Free: nobody works on it any more.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat mine {};
            struct stat named {};
            // lstat against fstat confirms the name still names the file that was opened and
            // locked, not one put there since.
            if (fstat(fd, &mine) == 0 && lstat(Native(path).constData(), &named) == 0 &&
                mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
                RemoveWithSideFiles(path);
                ++removed;
            }
        }
        close(fd);
    }
    // Side files whose temporary file is gone belong to nobody.
    for (const char* side : kSideFiles) {
        QStringList sidePatterns;
        for (const char* prefix : kTempPrefixes)
            sidePatterns << QLatin1String(prefix) + QStringLiteral("*.tmp") + QLatin1String(side);
        for (const QString& name : dir.entryList(sidePatterns, QDir::Files | QDir::Hidden | QDir::System)) {
            // The owner is the side file's name without its suffix. For example, "~CPab.tmp-wal"
            // belongs to "~CPab.tmp".
            const QString owner = dir.filePath(name.left(name.size() - int(qstrlen(side))));
            if (!QFileInfo::exists(owner) && QFile::remove(dir.filePath(name))) ++removed;
        }
    }
    return removed;
}

QString DatedFreeName(const QString& folder, const QString& base, const QString& suffix) {
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    const QString stem = dir + base + Now().toString(QStringLiteral("-yyyyMMdd-hhmmss"));
    QString name = stem + suffix;
    // A dangling symbolic link is also treated as taken, since exists() reports it missing. The
    // first retry adds "-2".
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + QStringLiteral("-%1").arg(n) + suffix;
    return name;
}
