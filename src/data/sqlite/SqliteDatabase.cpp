#include "common/UException.h"
#include "data/DataFileLock.h"
#include "data/DataFileSafety.h"
#include "data/DateSql.h"
#include "data/Schema.h"
#include "data/sqlite/DataFileCopy.h"
#include "data/sqlite/SqliteBackend.h"
#include "data/sqlite/SqliteInternal.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

using namespace engine_detail;

namespace {

// "BKDP" in the header of every data file of ours.
constexpr int kApplicationId = 0x424B4450;
constexpr int kSchemaVersion = kDataFileFormat;

QString PasswordCheck(const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash((QStringLiteral("bookkeep-data:") + password).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex());
}

bool OnlyBlanks(const char* tail) {
    for (; tail && *tail; ++tail)
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';') return false;
    return true;
}

const char* const kMovedText = "数据文件已被其他程序移动、删除或替换，请重新启动程序。";
const char* const kReadOnlyText = "数据文件或其所在文件夹是只读的。";
const char* const kDamagedText = "数据文件已损坏，请用备份恢复。";
const char* const kForeignText = "这不是本程序的数据文件。";
// A statement that meets a broken page has not checked the file: only the full check says it is damaged.
const char* const kBrokenReadText =
    "读取数据文件时发现错误的数据页，文件可能已损坏。请关闭程序后用“bookkeep-sql --check”检查数据文件。";

// A failure at open that may pass when tried again (a read error of the disk or the network).
class ETransient : public EEngineError {
public:
    using EEngineError::EEngineError;
};

// Runs an upgrade while this process holds the file alone; false, running nothing, while another holds it.
template <class F> bool UpgradeAlone(const QString& path, F upgrade) {
    const TFileHold before = DataFileHold(path);
    if (before != TFileHold::Exclusive && !LockDataFile(path)) return false;
    const auto restore = [&] {
        if (before == TFileHold::None) ReleaseDataFile(path);
        if (before == TFileHold::Shared) ShareDataFile(path);
    };
    try {
        upgrade();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return true;
}

} // namespace

// The user's explanation of the engine's common failures, with the engine's own words kept in brackets.
QString engine_detail::Explained(int code, const QString& engineText) {
    const char* why = nullptr;
    switch (code & 0xff) {
    case SQLITE_FULL:
        why = "磁盘空间不足。";
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        why = "数据文件正被其他程序使用，请稍后再试。";
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        why = kReadOnlyText;
        break;
    case SQLITE_NOTADB:
        why = kForeignText;
        break;
    case SQLITE_CORRUPT:
        why = kBrokenReadText;
        break;
    case SQLITE_CANTOPEN:
        why = "无法打开数据文件。";
        break;
    case SQLITE_IOERR:
        why = "读写数据文件时出错。";
        break;
    default:
        return engineText;
    }
    return QString::fromUtf8(why) + QStringLiteral("（") + engineText + QStringLiteral("）");
}

namespace {

bool Writable(const QString& path) {
    return access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// The engine reports a full disk while it opens the file (its shared index cannot grow) only as a read or
// write error; the free space of the folder tells the user the real cause.
bool DiskNearlyFull(const QString& folder) {
    struct statvfs fs {};
    if (statvfs(QFile::encodeName(folder).constData(), &fs) != 0) return false;
    return (unsigned long long)fs.f_bavail * fs.f_frsize < 1024ULL * 1024ULL;
}

} // namespace

QString engine_detail::ReadWriteFailure(int code, const QString& engineText, const QString& folder) {
    if (DiskNearlyFull(folder))
        return QStringLiteral("磁盘空间不足，请腾出磁盘空间后再试。（") + engineText + QStringLiteral("）");
    return Explained(code, engineText);
}

TSqliteBackend::~TSqliteBackend() {
    Close();
}

[[noreturn]] void TSqliteBackend::Fail() const {
    if (m_lost) {
        QString text = QString::fromUtf8(kMovedText);
        if (!m_rescue.isEmpty())
            text += (m_loss == TLoss::Gone
                         ? QStringLiteral("本次运行中保存的全部数据已另存为“%1”，可用“数据恢复”取回。")
                         : QStringLiteral("本次运行中尚未写入数据文件的修改已另存为“%1”。"))
                        .arg(m_rescue);
        throw EEngineError(text);
    }
    if (!m_db) throw EEngineError(QStringLiteral("数据库连接已关闭。（The connection is closed.）"));
    const int code = sqlite3_errcode(m_db);
    if ((code & 0xff) == SQLITE_IOERR)
        throw EEngineError(
            ReadWriteFailure(code, Utf8(sqlite3_errmsg(m_db)), QFileInfo(m_path).absolutePath()));
    throw EEngineError(Explained(code, Utf8(sqlite3_errmsg(m_db))), FaultOf(code));
}

void TSqliteBackend::CheckUnchanged() {
    if (!m_db) Fail();
    if (!m_lost && !FileAsLeft()) m_lost = true;
    if (m_lost) {
        SecureLostFile();
        Fail();
    }
}

void TSqliteBackend::AcceptAsIs() {
    if (m_db && !m_lost) NoteEngineWrite();
}

int TSqliteBackend::CommitHook(void* self) {
    auto* db = static_cast<TSqliteBackend*>(self);
    // Only noted here: the engine is in the middle of its commit. What was committed before is secured once
    // the commit has been turned into a rollback.
    if (!db->m_lost && !db->FileAsLeft()) db->m_lost = true;
    return db->m_lost ? 1 : 0; // non-zero turns the commit into a rollback
}

// Called after each commit: the engine's own checkpoint (as its default would run it), then the file as
// the engine left it. Only a checkpoint writes into the file itself.
int TSqliteBackend::WalHook(void* self, sqlite3* handle, const char* name, int frames) {
    auto* db = static_cast<TSqliteBackend*>(self);
    if (frames >= 1000) {
        sqlite3_wal_checkpoint_v2(handle, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        db->NoteEngineWrite();
    }
    return SQLITE_OK;
}

void TSqliteBackend::Open(const QString& path, const QString& password, bool checkOnly) {
    OpenAs(path, password, checkOnly ? TMode::Check : TMode::Write);
}

void TSqliteBackend::OpenForReading(const QString& path, const QString& password) {
    OpenAs(path, password, TMode::Read);
}

void TSqliteBackend::OpenAs(const QString& path, const QString& password, TMode mode) {
    Close();
    // A disk or network share that fails one read is asked again before the user hears of it.
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            OpenOnce(path, password, mode);
            m_dataVersion = -1;
            ChangedElsewhere(); // others' commits count from the open on
            return;
        } catch (const ETransient& e) {
            if (attempt >= kAttempts) throw EEngineError(e.Message());
            QThread::msleep(150UL * ulong(attempt));
        }
    }
}

void TSqliteBackend::OpenOnce(const QString& path, const QString& password, TMode mode) {
    if (!QFileInfo(path).isFile())
        throw EEngineError(QStringLiteral("找不到数据文件“%1”。（Could not find file '%1'.）").arg(path));
    // The engine keeps its log beside the file a link leads to; so does everything here.
    const QString real = ResolvedPath(path);
    const QString wal = real + QStringLiteral("-wal");
    const QString shm = real + QStringLiteral("-shm");
    if (mode == TMode::Write) {
        // Refused before the engine touches anything, so that nothing is left behind that blocks a later
        // start. A read-only index of the engine's log left by an earlier run is only an index: it is made
        // anew (the log itself is never removed).
        const QString folder = QFileInfo(real).absolutePath();
        const auto readOnly = [] {
            throw EEngineError(QString::fromUtf8(kReadOnlyText) +
                               QStringLiteral("（attempt to write a readonly database）"));
        };
        if (!Writable(real) || !Writable(folder) || (QFileInfo::exists(wal) && !Writable(wal))) readOnly();
        if (QFileInfo::exists(shm) && !Writable(shm) && !QFile::remove(shm)) readOnly();
    }
    QStringList madeSideFiles;
    if (mode == TMode::Read)
        for (const QString& side : {wal, shm})
            if (!QFileInfo::exists(side)) madeSideFiles << side;
    sqlite3* db = nullptr;
    const int flags = mode == TMode::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(QFile::encodeName(real).constData(), &db, flags, ClockVfsName());
    auto fail = [&](const QString& text) {
        sqlite3_close_v2(db);
        if (madeSideFiles.contains(wal) && QFileInfo(wal).size() == 0) QFile::remove(wal);
        if (madeSideFiles.contains(shm) && !QFileInfo::exists(wal)) QFile::remove(shm);
        throw EEngineError(text);
    };
    // A read error may be the disk's passing fault: the whole open is tried again.
    // Broken pages met while opening are damage, once a second look finds them again.
    auto engineFailure = [&] {
        const int code = sqlite3_errcode(db);
        const QString engine = Utf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        if ((code & 0xff) == SQLITE_IOERR)
            throw ETransient(ReadWriteFailure(code, engine, QFileInfo(real).absolutePath()));
        if ((code & 0xff) == SQLITE_CORRUPT)
            throw ETransient(QString::fromUtf8(kDamagedText) + QStringLiteral("（") + engine +
                             QStringLiteral("）"));
        throw EEngineError(Explained(code, engine));
    };
    if (rc != SQLITE_OK) {
        if (!db) throw EEngineError(QStringLiteral("无法打开数据文件“%1”。").arg(path));
        engineFailure();
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_extended_result_codes(db, 0);
    // Never fold the log of a file another program holds into it, nor remove that log.
    if (mode == TMode::Read) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    auto single = [&](const char* sql, QString& out) -> bool {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
        StmtGuard g{stmt};
        const int step = sqlite3_step(stmt);
        if (step == SQLITE_ROW) out = Utf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        return step == SQLITE_ROW || step == SQLITE_DONE;
    };
    QString appId;
    if (!single("PRAGMA application_id", appId)) engineFailure();
    if (appId.toInt() != kApplicationId)
        fail(Explained(SQLITE_NOTADB, QStringLiteral("Unrecognized database format '%1'.").arg(path)));
    // Damage is found before anything is written: a file cut short or with broken pages is refused. Only
    // the check's own verdict calls the file damaged; a check that could not read is tried again.
    QString verdict;
    if (!single("PRAGMA quick_check(1)", verdict)) {
        const int code = sqlite3_errcode(db);
        const QString text =
            (code & 0xff) == SQLITE_IOERR
                ? ReadWriteFailure(code, Utf8(sqlite3_errmsg(db)), QFileInfo(real).absolutePath())
                : QString::fromUtf8(kDamagedText) + QStringLiteral("（") + Utf8(sqlite3_errmsg(db)) +
                      QStringLiteral("）");
        sqlite3_close_v2(db);
        throw ETransient(text);
    }
    if (verdict != QLatin1String("ok")) {
        // A page the check could not read is a read error, not a broken page.
        static const QRegularExpression unreadable(
            QStringLiteral("unable to get the page\\. error code=(\\d+)"));
        const QRegularExpressionMatch m = unreadable.match(verdict);
        if (m.hasMatch() && (m.captured(1).toInt() & 0xff) == SQLITE_IOERR) {
            sqlite3_close_v2(db);
            throw ETransient(Explained(SQLITE_IOERR, verdict));
        }
        fail(QString::fromUtf8(kDamagedText) + QStringLiteral("（") + verdict + QStringLiteral("）"));
    }
    QString check;
    if (!single("SELECT value FROM BkMeta WHERE key='password'", check) || check != PasswordCheck(password))
        fail(Explained(SQLITE_NOTADB, QStringLiteral("Not a valid password.")));
    // Files of older formats would be upgraded here step by step; a newer format is not ours to touch.
    QString version;
    if (!single("SELECT value FROM BkMeta WHERE key='schema_version'", version) || version.toInt() < 1)
        fail(Explained(SQLITE_NOTADB, QStringLiteral("Unrecognized database format '%1'.").arg(path)));
    if (version.toInt() > kSchemaVersion)
        fail(QStringLiteral("数据文件“%1”由更新版本的程序建立（格式 %2），请使用新版程序。")
                 .arg(path, version));
    try {
        RegisterJetFunctions(db);
        if (mode == TMode::Write && version.toInt() < kSchemaVersion) {
            // Another program's statements would meet a changed table under them.
            if (!UpgradeAlone(path, [&] { UpgradeDataFile(db, version.toInt()); }))
                throw EEngineError(ExclusiveRefusedText());
        }
    } catch (const EEngineError& e) {
        fail(e.Message());
    }
    if (sqlite3_exec(db, OwnDateTriggersSql().toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(Explained(sqlite3_errcode(db), Utf8(sqlite3_errmsg(db))));
    // A commit writes its pages once to the log and syncs it once; with the default rollback journal a note
    // saved per keystroke costs several syncs. Synchronous stays FULL, so a committed booking survives a
    // crash.
    QString journalMode;
    if (mode == TMode::Write && !single("PRAGMA journal_mode=WAL", journalMode)) engineFailure();
    // A document over all goods touches pages all over the goods and movement indexes; with the default 2 MB
    // cache they are read again and again and written out before the commit. A fixed 64 MB keeps them.
    sqlite3_exec(db, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    m_db = db;
    ++m_connections;
    m_path = real;
    m_password = password;
    m_mode = mode;
    m_lost = false;
    m_loss = TLoss::None;
    m_secured = false;
    m_rescue.clear();
    m_madeSideFiles = madeSideFiles;
    if (mode == TMode::Write) {
        NoteEngineWrite();
        sqlite3_commit_hook(db, &TSqliteBackend::CommitHook, this);
        sqlite3_wal_hook(db, &TSqliteBackend::WalHook, this);
    } else {
        m_stamp = StampOf(real);
    }
}

uint64_t TSqliteBackend::ChangeStamp() {
    if (!m_db) return IDbBackend::ChangeStamp();
    // Other connections' commits move data_version, this connection's own changes total_changes; both start
    // again with a new connection, which the count of connections tells apart.
    sqlite3_stmt* st = nullptr;
    uint64_t version = 0;
    if (sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        version = uint64_t(sqlite3_column_int64(st, 0));
    else
        version = IDbBackend::ChangeStamp(); // cannot tell: a new value
    sqlite3_finalize(st);
    const uint64_t own = uint64_t(sqlite3_total_changes64(m_db));
    if (version != m_changeVersion || own != m_changeOwn || m_connections != m_changeConnection) {
        m_changeVersion = version;
        m_changeOwn = own;
        m_changeConnection = m_connections;
        ++m_change;
    }
    return m_change;
}

void TSqliteBackend::Checkpoint() {
    if (!m_db) return;
    CheckUnchanged();
    if (sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        Fail();
    NoteEngineWrite();
}

void RemoveDataFileSideFiles(const QString& path) {
    const QString real = ResolvedPath(path);
    QFile::remove(real + QStringLiteral("-wal"));
    QFile::remove(real + QStringLiteral("-shm"));
    QFile::remove(real + QStringLiteral("-journal"));
}

void TSqliteBackend::Close() {
    if (m_db) {
        if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        // Closing moves the log into the file: only into the file as we left it.
        if (m_mode == TMode::Write && !m_lost && !FileAsLeft()) m_lost = true;
        if (m_lost) SecureLostFile();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        // A reading connection's empty side files would be read-only for the next user of the file.
        const QString wal = m_path + QStringLiteral("-wal");
        if (m_madeSideFiles.contains(wal) && QFileInfo(wal).size() == 0) QFile::remove(wal);
        if (m_madeSideFiles.contains(m_path + QStringLiteral("-shm")) && !QFileInfo::exists(wal))
            QFile::remove(m_path + QStringLiteral("-shm"));
        m_madeSideFiles.clear();
    }
}

std::unique_ptr<IDbStatement> TSqliteBackend::Prepare(const QString& text) {
    if (!m_db) Fail();
    const QByteArray sql = text.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK) Fail();
    if (!OnlyBlanks(tail)) {
        sqlite3_finalize(stmt);
        throw EEngineError(QStringLiteral("Characters found after end of SQL statement."));
    }
    if (!stmt)
        throw EEngineError(QStringLiteral(
            "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."));
    return std::make_unique<TSqliteStatement>(stmt, this);
}

void TSqliteBackend::Begin() {
    CheckUnchanged();
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
}

void TSqliteBackend::Commit() {
    if (!m_db) Fail();
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The file was lost under this transaction (the commit became a rollback): what was committed before
        // is kept now, so that the message can say where.
        if (m_lost && sqlite3_get_autocommit(m_db)) SecureLostFile();
        Fail();
    }
}

void TSqliteBackend::Rollback() {
    if (m_db && !sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool TSqliteBackend::InTransaction() const {
    return m_db && !sqlite3_get_autocommit(m_db);
}

void TSqliteBackend::CompactInto(const QString& destPath) {
    // The copy would be renamed over whatever now lies at the path.
    CheckUnchanged();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "VACUUM INTO ?", -1, &stmt, nullptr) != SQLITE_OK) Fail();
    StmtGuard g{stmt};
    const QByteArray p = QFile::encodeName(destPath);
    sqlite3_bind_text(g.stmt, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(g.stmt) != SQLITE_DONE) Fail();
}

QStringList CheckDataFileIntegrity(const QString& path, bool readOnly) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw EEngineError(Explained(
            SQLITE_CANTOPEN, QStringLiteral("找不到文件“%1”。（Could not find file '%1'.）").arg(path)));
    // Whose file it is is read from the header itself: the engine would first read the schema, which may be
    // what is damaged. (A process that holds the file through the engine never gets here: closing this
    // descriptor would drop the engine's locks.)
    const QByteArray header = file.read(100);
    file.close();
    const auto be32 = [&](int at) {
        return (uint(uchar(header[at])) << 24) | (uint(uchar(header[at + 1])) << 16) |
               (uint(uchar(header[at + 2])) << 8) | uint(uchar(header[at + 3]));
    };
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)) ||
        be32(68) != uint(kApplicationId))
        throw EEngineError(
            Explained(SQLITE_NOTADB, QStringLiteral("Unrecognized database format '%1'.").arg(path)));

    // Read-write only so that the engine's last connection takes away the log files it opened; query_only
    // keeps it from writing anything else. A file this user cannot write, or one the program holds, is
    // checked read-only, and what that leaves beside the file is taken away here.
    const QString real = ResolvedPath(path);
    const QByteArray name = QFile::encodeName(real);
    const bool writing = !readOnly && Writable(real) && Writable(QFileInfo(real).absolutePath());
    const QString wal = real + QStringLiteral("-wal");
    const QString shm = real + QStringLiteral("-shm");
    const bool hadWal = QFileInfo::exists(wal);
    const bool hadShm = QFileInfo::exists(shm);
    sqlite3* db = nullptr;
    QStringList problems;
    if (sqlite3_open_v2(name.constData(), &db, writing ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        if (!writing) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            problems << Utf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            rc = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
        // When the check cannot even read its way through the file, that is the problem it found.
        if (rc != SQLITE_DONE) problems << Explained(sqlite3_errcode(db), Utf8(sqlite3_errmsg(db)));
    } else {
        problems << Explained(sqlite3_errcode(db), Utf8(sqlite3_errmsg(db)));
    }
    sqlite3_close_v2(db);
    if (!writing) {
        if (!hadWal && QFileInfo::exists(wal) && QFileInfo(wal).size() == 0) QFile::remove(wal);
        if (!hadShm && !QFileInfo::exists(wal)) QFile::remove(shm);
    }
    return problems;
}

void CreateSqliteDataFile(const QString& path, const QString& password) {
    if (QFileInfo::exists(path)) throw EEngineError(QStringLiteral("File already exists: '%1'.").arg(path));
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const int opened =
        sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    MakePrivate(path); // the engine's log files take the file's mode
    if (opened != SQLITE_OK) {
        const QString err =
            db ? Utf8(sqlite3_errmsg(db)) : QStringLiteral("Could not create '%1'.").arg(path);
        sqlite3_close_v2(db);
        throw EEngineError(err);
    }
    QString error;
    try {
        RegisterJetFunctions(db);
        // Every step of the schema, in order, makes the new file.
        TSqliteCatalog catalog(db);
        QString steps;
        for (const TSchemaStep& step : SchemaSteps())
            steps += StepSql(step, catalog) + QLatin1Char(';');
        const QString all = QStringLiteral("PRAGMA application_id=%1;BEGIN;").arg(kApplicationId) + steps +
                            QStringLiteral(";CREATE TABLE BkMeta(key TEXT PRIMARY KEY, value TEXT);"
                                           "INSERT INTO BkMeta VALUES('password','%1');"
                                           "INSERT INTO BkMeta VALUES('schema_version','%2');COMMIT;")
                                .arg(PasswordCheck(password))
                                .arg(kSchemaVersion);
        char* msg = nullptr;
        if (sqlite3_exec(db, all.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
            error = Utf8(msg);
            sqlite3_free(msg);
        }
    } catch (const EEngineError& e) {
        error = e.Message();
    }
    sqlite3_close_v2(db);
    if (!error.isEmpty()) {
        QFile::remove(path);
        throw EEngineError(error);
    }
}

void TSqliteBackend::BackupTo(const QString& destPath, const QString& password) {
    CopyDatabaseTo(m_db, destPath, password);
}

int TSqliteBackend::BulkInsert(const QString& table, const QStringList& columns,
                               const std::function<bool(QVariantList& row)>& nextRow) {
    const int width = int(columns.size());
    QStringList names, marks;
    for (const QString& c : columns) {
        names << m_dialect.QuoteName(c);
        marks << QStringLiteral("?");
    }
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                             .arg(m_dialect.QuoteName(table), names.join(QLatin1Char(',')));
    const QString tuple = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    // Many rows to a statement: each run of a statement starts and ends it anew, and the movement tables'
    // date triggers then get their frame of registers allocated and cleared for every row.
    constexpr int kRowsPerStatement = 64;
    const int maxVariables = m_db ? sqlite3_limit(m_db, SQLITE_LIMIT_VARIABLE_NUMBER, -1) : 999;
    const int perStatement = std::max(1, std::min(kRowsPerStatement, maxVariables / std::max(1, width)));
    const auto prepareFor = [&](int rows) {
        QString sql = head;
        sql.reserve(head.size() + rows * (tuple.size() + 1));
        for (int r = 0; r < rows; ++r) {
            if (r) sql += QLatin1Char(',');
            sql += tuple;
        }
        return Prepare(sql);
    };
    std::unique_ptr<IDbStatement> full;
    std::vector<QVariantList> pending;
    pending.reserve(size_t(perStatement));
    const auto run = [&](IDbStatement& st) {
        int at = 0;
        for (const QVariantList& row : pending)
            for (int i = 0; i < width; ++i)
                st.Bind(at++, i < row.size() ? row[i] : QVariant());
        while (st.Step()) {
        }
        st.Reset();
        pending.clear();
    };
    int count = 0;
    QVariantList row;
    for (;;) {
        row.clear();
        if (!nextRow(row)) break;
        pending.push_back(row);
        ++count;
        if (int(pending.size()) == perStatement) {
            if (!full) full = prepareFor(perStatement);
            run(*full);
        }
    }
    if (!pending.empty()) run(*prepareFor(int(pending.size())));
    return count;
}

std::unique_ptr<IDbBackend> MakeSqliteBackend() {
    return std::make_unique<TSqliteBackend>();
}
