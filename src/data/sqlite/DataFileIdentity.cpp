// Whether the data file is still the file the engine opened and left, and what is kept when it is not.
#include "data/sqlite/SqliteInternal.h"

#include "common/UException.h"
#include "data/DataFileSafety.h"
#include "data/sqlite/DataFileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

TSqliteBackend::TFileStamp TSqliteBackend::StampOf(const QString& path) {
    TFileStamp s;
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.valid = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    s.ctimeNs = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    return s;
}

namespace {

// A fast fingerprint of a block: four independent multiply-rotate lanes over 8-byte words, so that it runs
// at the speed of memory. It only has to tell another file's contents from ours, not resist an attacker.
struct TFingerprint {
    quint64 lane[4] = {0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL,
                       0x27D4EB2F165667C5ULL};
    static quint64 Mix(quint64 h, quint64 w) {
        h ^= w * 0x87C37B91114253D5ULL;
        h = (h << 31) | (h >> 33);
        return h * 0x4CF5AD432745937FULL;
    }
    void Add(const char* data, size_t n) {
        size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            quint64 w[4];
            std::memcpy(w, data + i, sizeof w);
            for (int k = 0; k < 4; ++k)
                lane[k] = Mix(lane[k], w[k]);
        }
        for (; i < n; ++i)
            lane[0] = Mix(lane[0], quint64(uchar(data[i])));
    }
    QByteArray Text(sqlite3_int64 size) const {
        QByteArray out = QByteArray::number(size);
        for (quint64 h : lane)
            out += ':' + QByteArray::number(h, 16);
        return out;
    }
};

} // namespace

// Read through the engine's own descriptor of the file: a descriptor of our own, once closed, would drop
// every lock the engine holds on the file in this process.
QByteArray TSqliteBackend::ContentHash() const {
    sqlite3_file* file = nullptr;
    if (!m_db || sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return {};
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return {};
    std::vector<char> buffer(size_t(1) << 20);
    TFingerprint print;
    for (sqlite3_int64 at = 0; at < size;) {
        const int n = int(std::min<sqlite3_int64>(sqlite3_int64(buffer.size()), size - at));
        if (file->pMethods->xRead(file, buffer.data(), n, at) != SQLITE_OK) return {};
        print.Add(buffer.data(), size_t(n));
        at += n;
    }
    return print.Text(size);
}

// The cheap look first: nothing about the file changed since the engine last wrote it. When something did,
// the same file (device and inode) with the same contents is still ours: a touch, chmod, chown or a new hard
// link changes only what the file is described by.
bool TSqliteBackend::FileAsLeft() {
    const TFileStamp now = StampOf(m_path);
    if (now == m_stamp) return true;
    if (!now.valid || now.dev != m_stamp.dev || now.ino != m_stamp.ino) {
        m_loss = TLoss::Gone;
        return false;
    }
    const QByteArray contents = ContentHash();
    if (contents.isEmpty() || contents != m_content) {
        m_loss = TLoss::Overwritten;
        return false;
    }
    m_stamp = now;
    return true;
}

void TSqliteBackend::NoteEngineWrite() {
    m_stamp = StampOf(m_path);
    m_content = ContentHash();
}

// The path no longer names the file as we left it; nothing committed in this run is thrown away.
// Moved, deleted or replaced by another file: the engine still reads the file it opened, with its log, and
// all of it is copied into a rescue file beside the data file; then the log goes into the file it belongs to.
// Overwritten in place: the log belongs to contents that are gone and would damage what is there now, so it
// is neither applied nor left where the next start would apply it; it is kept under a rescue name.
void TSqliteBackend::SecureLostFile() {
    if (!m_lost || m_secured || !m_db) return;
    m_secured = true;
    const QString folder = QFileInfo(m_path).absolutePath();
    if (m_loss == TLoss::Gone) {
        const QString rescue =
            DatedFreeName(folder, QStringLiteral("bookkeep-rescue"), QStringLiteral(".dat"));
        try {
            CopyDatabaseTo(m_db, rescue, m_password);
            m_rescue = rescue;
        } catch (const EEngineError&) {
            // the folder may be gone with the file; the moved file still gets the log below
        }
        if (sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
            SQLITE_OK)
            return;
    }
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const QString wal = m_path + QStringLiteral("-wal");
    if (QFileInfo::exists(wal) && QFileInfo(wal).size() > 0) {
        const QString kept =
            DatedFreeName(folder, QStringLiteral("bookkeep-rescue"), QStringLiteral(".dat-wal"));
        if (QFile::rename(wal, kept) && m_rescue.isEmpty()) m_rescue = kept;
    }
    QFile::remove(wal);
    QFile::remove(m_path + QStringLiteral("-shm"));
}
