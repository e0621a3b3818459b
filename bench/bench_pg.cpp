// Times the server back end over a local socket on the shared benchmark data (loaded into a fresh server
// database): booking 10,000 goods in one document, the goods page over 100,000 goods and a month of
// history, each beside libpq running the same translated statement alone in the same run.
//   BOOKKEEP_BENCH_PG    a connection string to a server this may make databases on (without it the
//                        benchmark says so and ends; scripts/pg_test_cluster.sh starts one)
//   BOOKKEEP_BENCH_FILE  the shared data file (scripts/bench.sh), loaded with the restore
#include "BenchSupport.h"
#include "common/UntPublic.h"
#include "data/MD.h"
#include "data/pg/PgBackend.h"
#include "fields/UntTitle.h"
#include "goods/UntCustomer.h"
#include "stock/UntStor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <unistd.h>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The statement as libpq alone runs it: sent, answered and every value looked at.
double RawMs(PGconn* conn, const QString& translated, int& rows) {
    const QByteArray sql = translated.toUtf8();
    QElapsedTimer t;
    t.start();
    PGresult* r = PQexec(conn, sql.constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "raw: %s\n", PQresultErrorMessage(r));
        std::exit(1);
    }
    size_t bytes = 0;
    rows = PQntuples(r);
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < PQnfields(r); ++c)
            bytes += size_t(PQgetlength(r, i, c)) + (PQgetvalue(r, i, c)[0] != 0);
    PQclear(r);
    const double ms = t.nsecsElapsed() / 1e6;
    return bytes ? ms : ms;
}

void Line(const char* name, double value, const char* unit, const char* limit = nullptr) {
    if (limit)
        std::printf("BENCH %s %.1f %s limit %s\n", name, value, unit, limit);
    else
        std::printf("BENCH %s %.1f %s\n", name, value, unit);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString server = qEnvironmentVariable("BOOKKEEP_BENCH_PG");
    if (server.isEmpty()) {
        std::printf("bench_pg: BOOKKEEP_BENCH_PG names no server; nothing measured\n");
        return 0;
    }
    QTemporaryDir dir;
    SetAppDir(dir.path());
    // The shared file (made here when scripts/bench.sh did not name one), loaded into a database of its own.
    QString source = qEnvironmentVariable("BOOKKEEP_BENCH_FILE");
    if (source.isEmpty()) {
        TBenchDataFile file(TBenchData::Shared);
        gDbAccess->Connection->Checkpoint();
        source = dir.filePath(QStringLiteral("source.dat"));
        QFile::copy(TDbAccess::DataFilePath(), source);
        delete gDbAccess;
        gDbAccess = nullptr;
    }
    const QString name = QStringLiteral("bk_bench_%1").arg(getpid());
    const QString location = ServerLocationWithDatabase(server, name);
    {
        PGconn* admin = PQconnectdb(ServerLocationWithDatabase(server, QStringLiteral("postgres")).toUtf8());
        PQclear(PQexec(admin, ("CREATE DATABASE " + name).toUtf8().constData()));
        PQfinish(admin);
    }
    QElapsedTimer load;
    load.start();
    CreateServerDatabase(location, DatabasePassword());
    RestoreServerDatabase(location, DatabasePassword(), source, DatabasePassword());
    Line("pg_restore_benchmark_file", load.nsecsElapsed() / 1e6, "ms");
    PGconn* raw = PQconnectdb(location.toUtf8().constData());
    PQclear(PQexec(raw, "ANALYZE"));
    SetDatabaseLocation(location);
    gDbAccess = new TDbAccess;
    gDbAccess->Connect();

    // Booking 10,000 goods in one stock-in document (20,000 statements, one transaction).
    {
        TResultSet rs(gDbAccess->Connection);
        rs.Open(
            QStringLiteral("select top 10000 GUID, 商品编号, 商品名称, 库存 from Customer order by GUID"));
        std::vector<TStorRow> rows;
        for (int r = 0; r < rs.RecordCount(); ++r)
            rows.push_back({rs.Text(r, 0), rs.Text(r, 1), rs.Text(r, 2), rs.Text(r, 3), QString()});
        const std::vector<QString> quantities(rows.size(), QStringLiteral("1"));
        const QString batch = StorBookingBatch(TStorKind::In, rows, quantities);
        std::vector<double> times;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            ExecSql(batch);
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        Line("pg_stock_in_10000", Median(times), "ms", "1000");
    }

    // The goods page's statement over every goods, and a month of stock-in history.
    const struct {
        const char* name;
        QString sql;
    } queries[] = {
        {"pg_goods_query_all", GoodsSelectSql(TitleNameList(), 0, QString(), QString())},
        {"pg_history_month",
         HistorySql(0, QDateTime(QDate(2024, 6, 1), QTime(0, 0)),
                    QDateTime(QDate(2024, 6, 30), QTime(23, 59, 59)), 0, QString(), QString())},
    };
    for (const auto& q : queries) {
        const QString translated = gDbAccess->Connection->Translate(q.sql);
        std::vector<double> ours, alone;
        int rows = 0;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            gDbAccess->OpenQuery(q.sql);
            ours.push_back(t.nsecsElapsed() / 1e6);
            alone.push_back(RawMs(raw, translated, rows));
        }
        std::fprintf(stderr, "  %s: %d rows\n", q.name, rows);
        Line(q.name, Median(ours), "ms");
        Line((QByteArray(q.name) + "_raw_libpq").constData(), Median(alone), "ms");
        std::printf("BENCH %s_ratio %.2f x limit 1.3\n", q.name, Median(ours) / Median(alone));
    }
    delete gDbAccess;
    gDbAccess = nullptr;
    PQfinish(raw);
    DropServerDatabase(server, name);
    return 0;
}
