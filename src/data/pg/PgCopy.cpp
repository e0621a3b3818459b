/*
 * Moves rows between a server database and local data files, and makes, clones and drops whole
 * server databases. BackupTo reads each program table through a cursor inside one snapshot, turns
 * server values into file values with ValueOf, and feeds them to a temporary local file's
 * BulkInsert before copying that file to the destination. RestoreServerDatabase runs the other
 * way: it reshapes each server table to the source file's columns and streams the rows through
 * TPgBackend::BulkInsert, which writes COPY text built by AppendCopyValue. ServerTables and
 * ServerColumns read the server's catalog for both directions, and ServerLocationWithDatabase
 * points a connection string at another database for the admin calls.
 */
#include "common/UException.h"
#include "data/Schema.h"
#include "data/pg/PgBackend.h"
#include "data/pg/PgInternal.h"
#include "data/sqlite/DataFileCopy.h"
#include "data/sqlite/SqliteBackend.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <charconv>
#include <cstring>

using namespace pg_detail;

namespace {

// Advisory lock key. RestoreServerDatabase takes it with the transaction-scoped try form, so it is
// released at COMMIT or ROLLBACK, and the restore refuses at once instead of waiting when another
// session holds it.
constexpr long long kSessionLock = 0x424B4450;
// PostgreSQL's fixed type OIDs, compared with PQftype in ValueOf to pick a conversion; any other
// type falls through to text.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

// Hex SHA-256 of the prefixed password, 64 characters, which is what bkmeta stores instead of the
// password itself.
QString PasswordCheck(const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash((QStringLiteral("bookkeep-data:") + password).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex());
}

// An identifier with embedded double quotes doubled, e.g. a"b becomes "a""b".
QString Quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// A string literal with embedded single quotes doubled, e.g. it's becomes 'it''s'.
QString Literal(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// One value of a result as the local data file stores it.
QVariant ValueOf(const PGresult* r, int row, int column) {
    // Results here are in text format, so every case parses the server's text.
    if (PQgetisnull(r, row, column)) return {};
    const char* text = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (PQftype(r, column)) {
    case kInt2:
    case kInt4:
    case kInt8:
        return QVariant(qlonglong(QByteArray(text, length).toLongLong()));
    // A numeric with no fraction stays an integer; anything else becomes a double. "42" parses
    // fully and gives 42, while "12.50" stops at '.', so res.ptr is short of the end and 12.5 is
    // returned; a value too large for long long fails with out_of_range and also becomes a double.
    case kNumeric: {
        long long whole = 0;
        const auto res = std::from_chars(text, text + length, whole);
        if (res.ec == std::errc() && res.ptr == text + length) return QVariant(qlonglong(whole));
        return QVariant(QByteArray(text, length).toDouble());
    }
    case kFloat4:
    case kFloat8:
        return QVariant(QByteArray(text, length).toDouble());
    case kBool:
        // The text form of a boolean is "t" or "f"; it is stored as 1 or 0.
        return QVariant(qlonglong(text[0] == 't' ? 1 : 0));
    case kBytea: {
        size_t size = 0;
        // The text form of bytea is escaped; the unescaped buffer is allocated by libpq, so it is
        // copied into the QByteArray and then released with PQfreemem.
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        const QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(text, length));
    }
}

// A value in COPY's text form.
void AppendCopyValue(QByteArray& line, const QVariant& v) {
    // Writes one field of COPY's text format: NULL as \N, and backslash, tab, newline and carriage
    // return escaped so they cannot be taken for separators.
    int64_t integer = 0;
    double real = 0;
    QByteArray text;
    switch (BindKindOf(v, integer, real)) {
    case TValueKind::Null:
        line += "\\N";
        return;
    case TValueKind::Integer:
        text = QByteArray::number(qlonglong(integer));
        break;
    case TValueKind::Real:
        // 17 significant digits, so the double the server parses equals the one sent.
        text = QByteArray::number(real, 'g', 17);
        break;
    case TValueKind::Blob:
        // bytea's hex input form; the loop below doubles its backslash to \\x, which COPY
        // unescapes back to \x.
        text = "\\x" + v.toByteArray().toHex();
        break;
    case TValueKind::Text:
        text = v.toString().toUtf8();
    }
    for (const char c : text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

// The server's type for a column of the local data file, by the kind its declared type gives.
QString ServerType(TFieldKind kind) {
    switch (kind) {
    case TFieldKind::DateTime:
        return QStringLiteral("jet_datetime");
    case TFieldKind::Boolean:
        return QStringLiteral("jet_bool DEFAULT 0");
    case TFieldKind::Number:
        return QStringLiteral("numeric");
    default:
        return QStringLiteral("text COLLATE text_order");
    }
}

// Maps a server type name back to a declared type of the data file: int2/int4/int8 match "int",
// float4/float8 match "float", and any unrecognized type becomes VARCHAR(100).
QString FileType(const QByteArray& serverType) {
    if (serverType == "jet_datetime") return QStringLiteral("DATETIME");
    if (serverType == "jet_bool") return QStringLiteral("BOOLEAN DEFAULT 0");
    if (serverType == "numeric") return QStringLiteral("NUMBER");
    if (serverType.startsWith("int")) return QStringLiteral("INTEGER");
    if (serverType.startsWith("float")) return QStringLiteral("DOUBLE");
    return QStringLiteral("VARCHAR(100)");
}

// The program's tables on the server, in the order they were made.
QStringList ServerTables(TPgBackend& db) {
    // Only ordinary tables in the current schema; bkmeta is left out, so backups never copy it and
    // restores never truncate it.
    const TResult r =
        db.Exec("SELECT c.relname FROM pg_class c WHERE c.relkind='r' AND "
                "c.relnamespace=current_schema()::regnamespace AND c.relname<>'bkmeta' ORDER BY c.oid");
    QStringList out;
    for (int i = 0; i < PQntuples(r); ++i)
        out << QString::fromUtf8(PQgetvalue(r, i, 0));
    return out;
}

// One server column; identity is true when attidentity is set, i.e. the server fills the column
// from its own sequence.
struct TServerColumn {
    QString name;
    QByteArray type;
    bool identity = false;
};

std::vector<TServerColumn> ServerColumns(TPgBackend& db, const QString& table) {
    // The quoted name is cast to regclass so a mixed-case table resolves; attnum>0 skips system
    // columns and dropped columns are left out, in the table's column order.
    const TResult r = db.Exec(
        QStringLiteral("SELECT a.attname, t.typname, a.attidentity<>'' FROM pg_attribute a JOIN pg_type t ON "
                       "t.oid=a.atttypid WHERE a.attrelid=%1::regclass AND a.attnum>0 AND NOT a.attisdropped "
                       "ORDER BY a.attnum")
            .arg(Literal(Quoted(table))));
    std::vector<TServerColumn> out;
    for (int i = 0; i < PQntuples(r); ++i)
        out.push_back(
            {QString::fromUtf8(PQgetvalue(r, i, 0)), PQgetvalue(r, i, 1), PQgetvalue(r, i, 2)[0] == 't'});
    return out;
}

} // namespace

void TPgBackend::SetConnection(const QString& location) {
    Connect(location);
}

int TPgBackend::BulkInsert(const QString& table, const QStringList& columns,
                           const std::function<bool(QVariantList& row)>& nextRow) {
    QStringList names;
    for (const QString& c : columns)
        names << m_dialect.QuoteName(c);
    // COPY cannot start while pipelined answers are still outstanding, so they are read (and any
    // failure thrown) first.
    Drain();
    {
        const QString copy = QStringLiteral("COPY %1 (%2) FROM STDIN")
                                 .arg(m_dialect.QuoteName(table), names.join(QLatin1Char(',')));
        // Scoped so the COPY_IN result is freed before the data is streamed.
        TResult started(PQexec(m_conn, copy.toUtf8().constData()));
        if (PQresultStatus(started) != PGRES_COPY_IN) FailWith(started);
    }
    int count = 0;
    QByteArray buffer;
    QVariantList row;
    // Sends the buffered lines; PQputCopyData returns 1 on success and anything else ends in
    // Fail().
    const auto flush = [&] {
        if (!buffer.isEmpty() && PQputCopyData(m_conn, buffer.constData(), int(buffer.size())) != 1) Fail();
        buffer.clear();
    };
    try {
        for (;;) {
            row.clear();
            if (!nextRow(row)) break;
            // Every line has exactly columns.size() fields: a row with fewer values is padded with
            // NULL, and extra values are ignored.
            for (int i = 0; i < int(columns.size()); ++i) {
                if (i) buffer += '\t';
                AppendCopyValue(buffer, i < row.size() ? row[i] : QVariant());
            }
            buffer += '\n';
            ++count;
            // Sends once the buffer passes 65536 bytes, so memory stays bounded on large tables.
            if (buffer.size() > (1 << 16)) flush();
        }
        flush();
    } catch (...) {
        // Ending COPY with an error message makes the server abort it; the remaining results are
        // read so the connection can take the next statement before the exception goes on.
        PQputCopyEnd(m_conn, "cancelled");
        for (PGresult* r; (r = PQgetResult(m_conn));)
            PQclear(r);
        throw;
    }
    Changed();
    if (PQputCopyEnd(m_conn, nullptr) != 1) Fail();
    QString failure;
    // Every result is read and cleared; only the first failure is reported.
    for (PGresult* r; (r = PQgetResult(m_conn));) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && failure.isEmpty()) failure = ExplainedResult(r, m_conn);
        PQclear(r);
    }
    if (!failure.isEmpty()) throw EEngineError(failure);
    // The count is the rows handed to the server, i.e. the calls to nextRow that returned true.
    return count;
}

void TPgBackend::BackupTo(const QString& destPath, const QString& password) {
    if (!m_conn) Fail();
    // The rows are written into a data file of this copy's own first; the backup is then copied from it.
    QTemporaryDir work;
    if (!work.isValid()) throw EEngineError(QStringLiteral("无法建立临时文件夹。"));
    const QString temp = work.filePath(QStringLiteral("copy.dat"));
    // One consistent picture of the database while other tills keep booking.
    const bool own = !m_inTransaction;
    if (own) Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    try {
        CreateSqliteDataFile(temp, password);
        {
            const std::unique_ptr<IDbBackend> file = MakeSqliteBackend();
            file->Open(temp, password, false);
            file->Begin();
            for (const QString& table : ServerTables(*this)) {
                const std::vector<TServerColumn> columns = ServerColumns(*this, table);
                QStringList names;
                for (const TServerColumn& c : columns) {
                    // Fields the shop added are added to the file too.
                    if (!file->Catalog().HasColumn(table, c.name)) {
                        const std::unique_ptr<IDbStatement> add =
                            file->Prepare(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                              .arg(Quoted(table), Quoted(c.name), FileType(c.type)));
                        add->Step();
                    }
                    names << c.name;
                }
                // Empties the file's table so it holds only the rows copied from the server.
                file->Prepare(QStringLiteral("DELETE FROM %1").arg(Quoted(table)))->Step();
                QStringList quoted;
                for (const QString& n : names)
                    quoted << Quoted(n);
                // DECLARE needs a transaction, which the BEGIN above or the caller's provides; the
                // cursor name is reused for every table, so it must be closed before the next
                // table.
                Exec(QStringLiteral("DECLARE bk_copy NO SCROLL CURSOR FOR SELECT %1 FROM %2")
                         .arg(quoted.join(QLatin1Char(',')), Quoted(table)));
                TResult batch;
                int row = 0;
                file->BulkInsert(table, names, [&](QVariantList& values) {
                    // batch is empty on the first call; a new batch is fetched whenever the last
                    // one is used up, and an empty fetch ends the table. 12000 rows take fetches
                    // of 5000, 5000 and 2000, then one of 0 rows.
                    if (!batch.res || row >= PQntuples(batch)) {
                        batch = Exec("FETCH 5000 FROM bk_copy");
                        row = 0;
                        if (PQntuples(batch) == 0) return false;
                    }
                    // Values go in the cursor's select order, which matches names.
                    for (int c = 0; c < PQnfields(batch); ++c)
                        values << ValueOf(batch, row, c);
                    ++row;
                    return true;
                });
                Exec("CLOSE bk_copy");
            }
            file->Commit();
            // Out of the log mode, so that the copy below may read it without side files.
            file->Prepare(QStringLiteral("PRAGMA journal_mode=DELETE"))->Step();
            file->Close();
        }
        // Then the copy every backup is: a plain single file, checked, renamed over destPath.
        CopyDatabaseFileTo(temp, destPath, password);
        // Removed on success as well as failure; QTemporaryDir would remove the folder anyway, but
        // the file and its side files are cleared explicitly.
        QFile::remove(temp);
        RemoveDataFileSideFiles(temp);
    } catch (...) {
        QFile::remove(temp);
        RemoveDataFileSideFiles(temp);
        // A raw PQexec whose result is just cleared, so a failing ROLLBACK cannot replace the
        // exception being rethrown.
        if (own) PQclear(PQexec(m_conn, "ROLLBACK"));
        throw;
    }
    if (own) Exec("COMMIT");
}

void CreateServerDatabase(const QString& location, const QString& password) {
    TPgBackend db;
    db.SetConnection(location);
    // Refuses a database that already has bkmeta or the "Customer" table.
    const TResult has =
        db.Exec("SELECT to_regclass('bkmeta') IS NOT NULL OR to_regclass('\"Customer\"') IS NOT NULL");
    if (QByteArray(PQgetvalue(has, 0, 0)) == "t")
        throw EEngineError(
            QStringLiteral("数据库中已有本程序的数据。（Database already exists: '%1'.）").arg(location));
    // The whole schema goes as one multi-statement string between BEGIN and COMMIT, so it is made
    // completely or not at all.
    QString sql = QStringLiteral("BEGIN;");
    for (const TSchemaStep& step : SchemaSteps())
        sql += step.postgres();
    sql += PgFunctionsSql();
    sql += QStringLiteral("CREATE TABLE bkmeta (key text PRIMARY KEY, value text);"
                          "INSERT INTO bkmeta VALUES ('password', '%1'), ('schema_version', '%2');COMMIT;")
               .arg(PasswordCheck(password))
               .arg(kDataFileFormat);
    TResult r(PQexec(db.Connection(), sql.toUtf8().constData()));
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        const QString failure = ExplainedResult(r, db.Connection());
        // A failure leaves the script's transaction open and aborted; the ROLLBACK ends it so the
        // connection is usable.
        PQclear(PQexec(db.Connection(), "ROLLBACK"));
        throw EEngineError(failure);
    }
}

void RestoreServerDatabase(const QString& location, const QString& password, const QString& sourceFile,
                           const QString& sourcePassword) {
    // The file is brought to this program's format first, in a copy of its own: the source stays as it is.
    QTemporaryDir dir;
    if (!dir.isValid()) throw EEngineError(QStringLiteral("无法建立临时文件夹。"));
    const QString copy = dir.filePath(QStringLiteral("source.dat"));
    // The file is copied in the source's password and opened with it.
    CopyDatabaseFileTo(sourceFile, copy, sourcePassword);
    const std::unique_ptr<IDbBackend> file = MakeSqliteBackend();
    file->Open(copy, sourcePassword, false);

    TPgBackend db;
    db.Open(location, password, false);
    db.Exec("BEGIN");
    try {
        // Taken inside the transaction, so it is held until COMMIT or ROLLBACK.
        const TResult lock =
            db.Exec(QStringLiteral("SELECT pg_try_advisory_xact_lock(%1)").arg(kSessionLock));
        if (QByteArray(PQgetvalue(lock, 0, 0)) != "t") throw EEngineError(ExclusiveRefusedText());
        const QStringList tables = ServerTables(db);
        QStringList quotedTables;
        for (const QString& t : tables)
            quotedTables << Quoted(t);
        // All tables are emptied in one statement and their identity sequences reset; since this
        // is inside the transaction, a rollback brings the rows back.
        db.Exec(QStringLiteral("TRUNCATE %1 RESTART IDENTITY").arg(quotedTables.join(QLatin1Char(','))));
        for (const QString& table : tables) {
            // The file's columns as the server names them; fields the file has and the server lacks are
            // made, and the server's own fields the file does not have go.
            const std::unique_ptr<IDbStatement> read =
                file->Prepare(QStringLiteral("SELECT * FROM %1").arg(Quoted(table)));
            QStringList names;
            std::vector<TServerColumn> serverColumns = ServerColumns(db, table);
            for (int c = 0; c < read->ColumnCount(); ++c) {
                // The dialect's quoted form of the file's column name with its enclosing
                // characters removed, so it compares with the names ServerColumns returns.
                const QString name = db.Dialect().QuoteName(read->ColumnName(c)).mid(1).chopped(1);
                names << name;
                bool known = false;
                for (const TServerColumn& s : serverColumns)
                    known = known || s.name == name;
                if (!known)
                    db.Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                .arg(Quoted(table), Quoted(name), ServerType(read->ColumnKind(c))));
            }
            // A number the server keeps where the file numbers its rows itself (the field definitions'
            // order) stays, numbered anew in the file's order.
            for (const TServerColumn& s : serverColumns)
                if (!names.contains(s.name) && !s.identity)
                    db.Exec(
                        QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(Quoted(table), Quoted(s.name)));
            std::vector<TCell> cells;
            std::string arena;
            // Rows are read from the file in its order and appended in column order, matching
            // names.
            db.BulkInsert(table, names, [&](QVariantList& values) {
                if (!read->Step()) return false;
                cells.clear();
                arena.clear();
                read->ReadRow(cells, arena);
                for (const TCell& c : cells) {
                    switch (c.kind) {
                    case TValueKind::Integer:
                        values << QVariant(qlonglong(c.value));
                        break;
                    case TValueKind::Real: {
                        double d = 0;
                        // A real's bits are held in the cell's integer field and copied out
                        // unchanged.
                        std::memcpy(&d, &c.value, sizeof d);
                        values << QVariant(d);
                        break;
                    }
                    case TValueKind::Text:
                        // Text and blob cells are an offset and length into arena, which is
                        // cleared and refilled for each row.
                        values << QVariant(QString::fromUtf8(arena.data() + c.value, int(c.length)));
                        break;
                    case TValueKind::Blob:
                        values << QVariant(QByteArray(arena.data() + c.value, int(c.length)));
                        break;
                    default:
                        values << QVariant();
                    }
                }
                return true;
            });
            // Counters go on after the highest key the file brought.
            for (const TServerColumn& s : ServerColumns(db, table))
                if (s.identity)
                    db.Exec(QStringLiteral(
                                "SELECT setval(pg_get_serial_sequence(%1, %2), coalesce(max(%3), 0) + 1, "
                                "false) FROM %4")
                                .arg(Literal(Quoted(table)), Literal(s.name), Quoted(s.name), Quoted(table)));
        }
        // The file was brought to this program's format, so the database records that format.
        db.Exec(
            QStringLiteral("UPDATE bkmeta SET value='%1' WHERE key='schema_version'").arg(kDataFileFormat));
        db.Exec("COMMIT");
    } catch (...) {
        PQclear(PQexec(db.Connection(), "ROLLBACK"));
        throw;
    }
}

QString ServerLocationWithDatabase(const QString& location, const QString& database) {
    char* error = nullptr;
    // PQconninfoParse accepts either URI or key=value form; on failure its message is allocated by
    // libpq and freed here.
    PQconninfoOption* options = PQconninfoParse(location.toUtf8().constData(), &error);
    if (!options) {
        const QString text = QString::fromUtf8(error ? error : "");
        PQfreemem(error);
        throw EEngineError(QStringLiteral("数据库连接串有误。（%1）").arg(text.trimmed()));
    }
    QStringList parts;
    // Rebuilds the string as key='value' pairs, skipping dbname and unset options; backslashes and
    // quotes are escaped, so a password it's becomes password='it\'s'.
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (qstrcmp(o->keyword, "dbname") == 0 || !o->val) continue;
        QString value = QString::fromUtf8(o->val);
        value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('\''), QStringLiteral("\\'"));
        parts << QStringLiteral("%1='%2'").arg(QLatin1String(o->keyword), value);
    }
    PQconninfoFree(options);
    QString name = database;
    name.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    // The database name goes last, escaped the same way.
    parts << QStringLiteral("dbname='%1'").arg(name);
    return parts.join(QLatin1Char(' '));
}

void CloneServerDatabase(const QString& location, const QString& database, const QString& templateName) {
    TPgBackend admin;
    // CREATE DATABASE and DROP DATABASE are run from a connection to the postgres database rather
    // than to the one being made or dropped.
    admin.SetConnection(ServerLocationWithDatabase(location, QStringLiteral("postgres")));
    admin.Exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(Quoted(database), Quoted(templateName)));
}

void DropServerDatabase(const QString& location, const QString& database) {
    TPgBackend admin;
    admin.SetConnection(ServerLocationWithDatabase(location, QStringLiteral("postgres")));
    // WITH (FORCE) ends other sessions connected to the database so the drop is not refused.
    admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(Quoted(database)));
}
