#include "data/pg/PgBackend.h"
#include "common/Seams.h"
#include "common/UException.h"
#include "data/JetFunctions.h"
#include "data/Schema.h"
#include "data/pg/PgInternal.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QTimeZone>
#include <cctype>
#include <utility>

using namespace pg_detail;

namespace {

// The advisory lock every program of one database shares, held alone by schema upgrades ("BKDP").
constexpr long long kSessionLock = 0x424B4450;
// Answers of statements sent in pipeline mode are read at the latest after this many.
constexpr int kPipelineBatch = 50000;

// The same password check the data file keeps.
QString PasswordCheck(const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash((QStringLiteral("bookkeep-data:") + password).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex());
}

// Whether a statement only reads (its first word is select), so that running it changes nothing stored.
bool OnlyReads(const char* sql) {
    while (*sql == ' ' || *sql == '\t' || *sql == '\n' || *sql == '\r' || *sql == '(')
        ++sql;
    return qstrnicmp(sql, "select", 6) == 0 && !std::isalnum(static_cast<unsigned char>(sql[6])) &&
           sql[6] != '_';
}

bool IsDefinition(const QString& sql) {
    const QString head = sql.trimmed().left(8).toLower();
    return head.startsWith(QLatin1String("alter")) || head.startsWith(QLatin1String("create")) ||
           head.startsWith(QLatin1String("drop"));
}

// The engine's statements mark their values with "?"; the server numbers them ($1, $2, ...). Texts,
// quoted names and comments keep their question marks.
QString NumberedPlaceholders(const QString& sql) {
    if (!sql.contains(QLatin1Char('?'))) return sql;
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = sql.indexOf(c, i + 1);
            const int stop = end < 0 ? sql.size() - 1 : end;
            out += sql.mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            const int stop = end < 0 ? sql.size() - 1 : end;
            out += sql.mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
            // A negated value has no type the server could take from its context: it is a number.
            if (i > 0 && sql[i - 1] == QLatin1Char('-')) out += QStringLiteral("::numeric");
        } else {
            out += c;
        }
    }
    return out;
}

// The user's short date form as the server's to_date reads it, so that a date text typed that way into a
// date-time column is read on the server as the program reads it.
QString ShortDateForServer() {
    const QString qt = QLocale::system().dateFormat(QLocale::ShortFormat);
    QString out;
    for (int i = 0; i < qt.size();) {
        const QChar c = qt[i];
        int n = 1;
        while (i + n < qt.size() && qt[i + n] == c)
            ++n;
        if (c == QLatin1Char('y'))
            out += n >= 4 ? QStringLiteral("YYYY") : QStringLiteral("YY");
        else if (c == QLatin1Char('M'))
            out += n >= 4   ? QStringLiteral("FMMonth")
                   : n == 3 ? QStringLiteral("Mon")
                            : QStringLiteral("FMMM");
        else if (c == QLatin1Char('d'))
            out += n >= 3 ? QStringLiteral("FMDay") : QStringLiteral("FMDD");
        else if (c == QLatin1Char('\''))
            n = 1; // quoting marks of the pattern
        else
            out += QString(n, c);
        i += n;
    }
    return out;
}

} // namespace

QString pg_detail::ExplainedResult(const PGresult* res, PGconn* conn) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    QString server = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(conn)).trimmed();
    if (server.startsWith(QLatin1String("ERROR:"))) server = server.mid(6).trimmed();
    if (server.isEmpty()) server = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    const QString code = QString::fromLatin1(state ? state : "");
    const char* why = nullptr;
    if (code == QLatin1String("40P01"))
        why = "与其他收银台的操作互相等待，本次操作已撤销，请重试。";
    else if (code == QLatin1String("55P03") || code == QLatin1String("57014"))
        why = "数据正被其他收银台使用，请稍后再试。";
    else if (code == QLatin1String("53100"))
        why = "数据库服务器磁盘空间不足。";
    else if (code.startsWith(QLatin1String("08")) || (!state && PQstatus(conn) == CONNECTION_BAD))
        why = "与数据库服务器的连接已断开。";
    else if (code == QLatin1String("28P01") || code == QLatin1String("28000"))
        why = "数据库服务器拒绝登录，请检查用户名和密码。";
    if (!why) return server;
    return QString::fromUtf8(why) + QStringLiteral("（") + server + QStringLiteral("）");
}

TPgBackend::TPgBackend() = default;

TPgBackend::~TPgBackend() {
    Close();
}

bool IsServerLocation(const QString& location) {
    const QString l = location.trimmed();
    if (l.startsWith(QLatin1String("postgresql://")) || l.startsWith(QLatin1String("postgres://")))
        return true;
    // libpq's key=value form: a known key first ("host=...", "dbname=...").
    static const char* const keys[] = {"host", "hostaddr", "port", "dbname", "user", "service", "sslmode"};
    for (const char* key : keys)
        if (l.startsWith(QLatin1String(key) + QLatin1Char('='))) return true;
    return false;
}

std::unique_ptr<IDbBackend> MakePgBackend() {
    return std::make_unique<TPgBackend>();
}

[[noreturn]] void TPgBackend::Fail() const {
    if (!m_conn) throw EEngineError(QStringLiteral("数据库连接已关闭。（The connection is closed.）"));
    throw EEngineError(ExplainedResult(nullptr, m_conn));
}

[[noreturn]] void TPgBackend::FailWith(const PGresult* res) const {
    throw EEngineError(ExplainedResult(res, m_conn));
}

void TPgBackend::Connect(const QString& location) {
    Close();
    const QByteArray conninfo = location.toUtf8();
    const char* keys[] = {"dbname", "fallback_application_name", "client_encoding", nullptr};
    const char* values[] = {conninfo.constData(), "bookkeep", "UTF8", nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw EEngineError(QStringLiteral("无法连接数据库服务器。（%1）").arg(text));
    }
    m_conn = conn;
    m_location = location;
    Changed();
    // Moments are the till's local time, as on the data file; waits on another till's locks are short.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    Exec(QStringLiteral(
             "SELECT set_config('TimeZone', '%1', false), set_config('lock_timeout', '10s', false), "
             "set_config('client_min_messages', 'warning', false), set_config('bk.short_date', '%2', false)")
             .arg(zone.isEmpty() ? QStringLiteral("UTC") : zone,
                  ShortDateForServer().replace(QLatin1Char('\''), QStringLiteral("''"))));
}

void TPgBackend::Open(const QString& location, const QString& password, bool checkOnly) {
    OpenAs(location, password, !checkOnly);
}

void TPgBackend::OpenForReading(const QString& location, const QString& password) {
    OpenAs(location, password, false);
}

void TPgBackend::OpenAs(const QString& location, const QString& password, bool upgrade) {
    Connect(location);
    m_password = password;
    try {
        const auto single = [&](const char* sql) {
            const TResult r = Exec(sql);
            return PQntuples(r) ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        };
        if (single("SELECT to_regclass('bkmeta') IS NOT NULL") != QLatin1String("t"))
            throw EEngineError(
                QStringLiteral("这不是本程序的数据库。（Unrecognized database format '%1'.）").arg(location));
        if (single("SELECT value FROM bkmeta WHERE key='password'") != PasswordCheck(password))
            throw EEngineError(QStringLiteral("这不是本程序的数据库。（Not a valid password.）"));
        const int version = single("SELECT value FROM bkmeta WHERE key='schema_version'").toInt();
        if (version < 1)
            throw EEngineError(
                QStringLiteral("这不是本程序的数据库。（Unrecognized database format '%1'.）").arg(location));
        if (version > kDataFileFormat)
            throw EEngineError(QStringLiteral("数据库“%1”由更新版本的程序建立（格式 %2），请使用新版程序。")
                                   .arg(location)
                                   .arg(version));
        if (upgrade && version < kDataFileFormat) Upgrade(version);
        // Every till holds the database shared for its session (the server drops it with the connection),
        // and hears of the others' commits.
        Exec(QStringLiteral("SELECT pg_advisory_lock_shared(%1)").arg(kSessionLock));
        Exec("LISTEN bk_changes");
    } catch (...) {
        Close();
        throw;
    }
}

void TPgBackend::Upgrade(int fromVersion) {
    // All steps and the new number in one transaction, by this program alone: DDL is transactional here.
    Exec("BEGIN");
    try {
        const TResult lock = Exec(QStringLiteral("SELECT pg_try_advisory_xact_lock(%1)").arg(kSessionLock));
        if (QString::fromUtf8(PQgetvalue(lock, 0, 0)) != QLatin1String("t"))
            throw EEngineError(ExclusiveRefusedText());
        QString sql;
        for (const TSchemaStep& step : SchemaSteps())
            if (step.version > fromVersion) sql += step.postgres();
        sql += PgFunctionsSql();
        sql +=
            QStringLiteral("UPDATE bkmeta SET value='%1' WHERE key='schema_version';").arg(kDataFileFormat);
        TResult r(PQexec(m_conn, sql.toUtf8().constData()));
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) FailWith(r);
        Exec("COMMIT");
    } catch (...) {
        PQclear(PQexec(m_conn, "ROLLBACK"));
        throw;
    }
    m_catalog.Forget();
}

void TPgBackend::Close() {
    if (!m_conn) return;
    if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF) {
        try {
            Drain();
        } catch (const EAppError&) {
            // the transaction is rolled back by closing
        }
    }
    // The server drops a session's locks only once its process has ended, a moment after the connection
    // closed: a till that leaves lets go of the database at once, so another till's work that needs it
    // alone is not refused in that moment.
    if (PQstatus(m_conn) == CONNECTION_OK)
        PQclear(PQexec(m_conn, PQtransactionStatus(m_conn) == PQTRANS_IDLE
                                   ? "SELECT pg_advisory_unlock_all()"
                                   : "ROLLBACK; SELECT pg_advisory_unlock_all()"));
    PQfinish(m_conn);
    m_conn = nullptr;
    Changed();
    m_prepared.clear();
    m_catalog.Forget();
    m_queued = 0;
    m_inTransaction = false;
    m_clockSent = -1;
    m_exclusive = 0;
}

TResult TPgBackend::Exec(const char* sql) {
    if (!m_conn) Fail();
    Drain();
    if (!OnlyReads(sql)) Changed();
    TResult r(PQexec(m_conn, sql));
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) FailWith(r);
    return r;
}

TResult TPgBackend::Exec(const QString& sql) {
    return Exec(sql.toUtf8().constData());
}

void TPgBackend::PassClock() {
    if (!NowIsFixed()) {
        if (m_clockSent != -1) {
            Exec("SELECT set_config('bk.now', '', false)");
            m_clockSent = -1;
        }
        return;
    }
    const double days = DateTimeToDays(Now());
    if (days == m_clockSent) return;
    Exec(QStringLiteral("SELECT set_config('bk.now', '%1', false)").arg(QString::number(days, 'g', 17)));
    m_clockSent = days;
}

std::unique_ptr<IDbStatement> TPgBackend::Prepare(const QString& sql) {
    if (!m_conn) Fail();
    Drain();
    if (IsDefinition(sql)) {
        // A table's columns change: statements prepared on it would refuse to run.
        Exec("DEALLOCATE ALL");
        m_prepared.clear();
        m_catalog.Forget();
    }
    auto found = m_prepared.find(sql);
    if (found == m_prepared.end()) {
        if (m_prepared.size() >= 1000) {
            // Statements no one holds any more go; the server forgets them too.
            QByteArray drop;
            for (auto it = m_prepared.begin(); it != m_prepared.end();) {
                if (it->second.use_count() == 1) {
                    drop += "DEALLOCATE " + QByteArray::fromStdString(it->second->name) + ';';
                    it = m_prepared.erase(it);
                } else {
                    ++it;
                }
            }
            if (!drop.isEmpty()) Exec(drop.constData());
        }
        auto prepared = std::make_shared<TPgPrepared>();
        prepared->name = "bk" + std::to_string(++m_nextName);
        prepared->text = NumberedPlaceholders(sql).toStdString();
        prepared->reads = OnlyReads(prepared->text.c_str());
        TResult made(PQprepare(m_conn, prepared->name.c_str(), prepared->text.c_str(), 0, nullptr));
        if (PQresultStatus(made) != PGRES_COMMAND_OK) FailWith(made);
        prepared->description = TResult(PQdescribePrepared(m_conn, prepared->name.c_str()));
        if (PQresultStatus(prepared->description) != PGRES_COMMAND_OK) FailWith(prepared->description);
        prepared->params = PQnparams(prepared->description);
        found = m_prepared.emplace(sql, std::move(prepared)).first;
    }
    const bool rows = PQnfields(found->second->description) > 0;
    return std::make_unique<TPgStatement>(this, found->second, rows);
}

TResult TPgBackend::Run(TPgPrepared& prepared, int n, const char* const* values, const int* lengths,
                        const int* formats) {
    if (!m_conn) Fail();
    Drain();
    if (m_observer) m_observer(prepared, n, values, lengths, formats);
    TResult r(PQexecPrepared(m_conn, prepared.name.c_str(), n, values, lengths, formats, 0));
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) FailWith(r);
    // The server's tag says what the statement did (a WITH ... SELECT reads too).
    if (qstrncmp(PQcmdStatus(r), "SELECT", 6) != 0) {
        Changed();
        // A write outside a transaction has committed by now: the other tills hear of it as of a commit.
        if (!m_inTransaction) Exec("NOTIFY bk_changes");
    }
    return r;
}

void TPgBackend::Send(TPgPrepared& prepared, int n, const char* const* values, const int* lengths,
                      const int* formats) {
    if (!m_conn) Fail();
    if (PQpipelineStatus(m_conn) == PQ_PIPELINE_OFF && !PQenterPipelineMode(m_conn)) Fail();
    if (m_observer) m_observer(prepared, n, values, lengths, formats);
    if (!prepared.reads) Changed();
    if (!PQsendQueryPrepared(m_conn, prepared.name.c_str(), n, values, lengths, formats, 0)) Fail();
    ++m_queued;
    if (m_queued % 64 == 0) PQflush(m_conn);
    if (m_queued >= kPipelineBatch) Drain();
}

void TPgBackend::Drain() {
    if (!m_conn || PQpipelineStatus(m_conn) == PQ_PIPELINE_OFF) return;
    QString failure;
    if (!PQpipelineSync(m_conn)) failure = ExplainedResult(nullptr, m_conn);
    for (bool synced = !failure.isEmpty(); !synced;) {
        TResult r(PQgetResult(m_conn));
        if (!r) {
            if (PQstatus(m_conn) == CONNECTION_BAD) {
                failure = ExplainedResult(nullptr, m_conn);
                break;
            }
            continue;
        }
        switch (PQresultStatus(r)) {
        case PGRES_PIPELINE_SYNC:
            synced = true;
            break;
        case PGRES_FATAL_ERROR:
            if (failure.isEmpty()) failure = ExplainedResult(r, m_conn);
            break;
        case PGRES_COMMAND_OK:
            m_lastChanged = QByteArray(PQcmdTuples(r)).toLongLong();
            break;
        default:
            break;
        }
    }
    m_queued = 0;
    PQexitPipelineMode(m_conn);
    if (!failure.isEmpty()) throw EEngineError(failure);
}

void TPgBackend::Begin() {
    Exec("BEGIN");
    m_inTransaction = true;
}

void TPgBackend::Commit() {
    if (!m_conn) Fail();
    Drain();
    // The other tills refresh what they show; the notice goes out with the commit, or not at all.
    Exec("NOTIFY bk_changes");
    Exec("COMMIT");
    m_inTransaction = false;
    Changed();
}

void TPgBackend::Rollback() {
    if (!m_conn || !m_inTransaction) return;
    try {
        Drain();
    } catch (const EAppError&) {
        // the failure was reported where it happened; the transaction goes anyway
    }
    m_inTransaction = false;
    PQclear(PQexec(m_conn, "ROLLBACK"));
    Changed();
    // A moment set inside the transaction went with it.
    m_clockSent = -2;
}

bool TPgBackend::InTransaction() const {
    return m_conn && m_inTransaction;
}

void TPgBackend::CompactInto(const QString& destPath) {
    // There is no file of the till's own to compact (the server does that): a copy is what is asked for.
    BackupTo(destPath, m_password);
}

bool TPgBackend::TryExclusive() {
    if (!m_conn) Fail();
    if (m_exclusive > 0) {
        ++m_exclusive;
        return true;
    }
    const TResult r = Exec(QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(kSessionLock));
    if (QString::fromUtf8(PQgetvalue(r, 0, 0)) != QLatin1String("t")) return false;
    m_exclusive = 1;
    // Maintenance never hangs on another till's row locks.
    Exec("SET lock_timeout = '2s'");
    return true;
}

void TPgBackend::EndExclusive() {
    if (m_exclusive == 0 || --m_exclusive > 0 || !m_conn) return;
    try {
        Exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kSessionLock));
        Exec("RESET lock_timeout");
    } catch (const EAppError&) {
        // a lost connection has dropped the lock with it
    }
}

void TPgBackend::TakeNotices() {
    if (!m_conn || PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF) return;
    PQconsumeInput(m_conn);
    const int self = PQbackendPID(m_conn);
    while (PGnotify* n = PQnotifies(m_conn)) {
        if (n->be_pid != self) {
            m_changedElsewhere = true;
            Changed();
        }
        PQfreemem(n);
    }
}

bool TPgBackend::ChangedElsewhere() {
    TakeNotices();
    return std::exchange(m_changedElsewhere, false);
}

uint64_t TPgBackend::ChangeStamp() {
    if (!m_conn) return IDbBackend::ChangeStamp();
    TakeNotices();
    return m_stamp;
}
