// Times the server back end over a local socket on the shared benchmark data, loaded into a server database:
// booking a stock-in document of 10,000 goods, the goods page over 100,000 goods and a month of stock-in
// history, each beside libpq alone running the very statements the program sent (recorded as it ran them)
// in the same run.
//   BOOKKEEP_BENCH_PG       a connection string to a server this may make databases on (without it the
//                           benchmark says so and ends; scripts/pg_test_cluster.sh starts one)
//   BOOKKEEP_BENCH_FILE     the shared data file (scripts/bench.sh), loaded with the restore
//   BOOKKEEP_BENCH_PG_KEEP  set: the loaded database stays for the next run, which then skips the load (a
//                           database per data file, named after its size and time); unset: it is dropped
#include "BenchSupport.h"
#include "PgReplay.h"
#include "ShownGoodsPage.h"
#include "common/UntPublic.h"
#include "controls/CardDBGrid.h"
#include "data/MD.h"
#include "data/pg/PgBackend.h"
#include "fields/UntTitle.h"
#include "goods/GoodsBrowser.h"
#include "goods/GoodsPage.h"
#include "goods/UntCustomer.h"
#include "stock/QStor.h"
#include "stock/UntBill.h"
#include "stock/UntStor.h"
#include "tree/UntTree.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeEdit>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 7;

// The processor time a process's main thread has had, in ms (the scheduler's own count, in ns).
double CpuMs(long long pid) {
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    return stat.readAll().split(' ').value(0).toDouble() / 1e6;
}

// Wall time and the processor time the program and its server process spent: on a machine busy with other
// work the wall time includes waiting for a processor, the processor time does not.
struct TTimed {
    double wall = 0;
    double cpu = 0;
};

struct TSide {
    TSide(int pid, std::function<void()> f, std::function<void()> setup = {})
        : serverPid(pid), run(std::move(f)), before(std::move(setup)) {}
    int serverPid;
    std::function<void()> run;
    std::function<void()> before; // untimed, ahead of each run
    std::vector<double> walls, cpus;

    void Once() {
        if (before) before();
        const double cpu = CpuMs(getpid()) + CpuMs(serverPid);
        QElapsedTimer t;
        t.start();
        run();
        walls.push_back(t.nsecsElapsed() / 1e6);
        cpus.push_back(CpuMs(getpid()) + CpuMs(serverPid) - cpu);
    }
    TTimed Median() {
        std::sort(walls.begin(), walls.end());
        std::sort(cpus.begin(), cpus.end());
        return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
    }
};

// Ours and libpq alone in turns, runs times each, so that a changing load on the machine and the tables'
// growth fall on both alike; the medians of each.
std::pair<TTimed, TTimed> InTurns(int runs, TSide ours, TSide alone) {
    for (int i = 0; i < runs; ++i) {
        ours.Once();
        alone.Once();
    }
    return {ours.Median(), alone.Median()};
}

int ServerPid(TDatabase& db) {
    return PQbackendPID(static_cast<TPgBackend&>(db.Backend()).Connection());
}

// Ours beside libpq alone: the figure, the raw one and their ratio (the goal is on the ratio), and the same
// in processor time.
void Compare(const char* name, std::pair<TTimed, TTimed> times, double limitMs, double limitRatio) {
    const TTimed& ours = times.first;
    const TTimed& raw = times.second;
    Bench(name, ours.wall, "ms", limitMs);
    BenchRaw(name, raw.wall, "ms");
    Bench((QByteArray(name) + "_ratio").constData(), ours.wall / raw.wall, "x", limitRatio);
    const QByteArray cpu = QByteArray(name) + "_cpu";
    Bench(cpu.constData(), ours.cpu, "ms");
    BenchRaw(cpu.constData(), raw.cpu, "ms");
}

// The database the shared file is loaded into: one per file, so that a kept one is never a stale copy.
QString DatabaseFor(const QString& source) {
    const QFileInfo info(source);
    const QByteArray key =
        QByteArray::number(info.size()) + ':' + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
    return QStringLiteral("bk_bench_") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(12));
}

bool DatabaseExists(PGconn* admin, const QString& name) {
    const QByteArray n = name.toUtf8();
    const char* values[] = {n.constData()};
    PGresult* r = PQexecParams(admin, "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr, values,
                               nullptr, nullptr, 0);
    const bool found = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    PQclear(r);
    return found;
}

// Loads the file into a database of its own name unless a kept run did already. It is loaded under another
// name and renamed when whole, so that a run broken off halfway is never taken for a loaded one.
void LoadOnce(const QString& server, const QString& name, const QString& source) {
    PGconn* admin = PQconnectdb(ServerLocationWithDatabase(server, QStringLiteral("postgres")).toUtf8());
    if (PQstatus(admin) != CONNECTION_OK) ReplayFail("server", PQerrorMessage(admin));
    if (DatabaseExists(admin, name)) {
        std::printf("bench_pg: %s is loaded already\n", qPrintable(name));
        PQfinish(admin);
        return;
    }
    const QString loading = name + QStringLiteral("_load");
    AdminExec(admin, "DROP DATABASE IF EXISTS " + loading.toUtf8());
    AdminExec(admin, "CREATE DATABASE " + loading.toUtf8());
    QElapsedTimer load;
    load.start();
    const QString location = ServerLocationWithDatabase(server, loading);
    CreateServerDatabase(location, DatabasePassword());
    RestoreServerDatabase(location, DatabasePassword(), source, DatabasePassword());
    {
        PGconn* db = PQconnectdb(location.toUtf8().constData());
        AdminExec(db, "ANALYZE");
        PQfinish(db);
    }
    Bench("pg_restore_benchmark_file", load.nsecsElapsed() / 1e6, "ms");
    AdminExec(admin, "ALTER DATABASE " + loading.toUtf8() + " RENAME TO " + name.toUtf8());
    PQfinish(admin);
}

// The statements of a booking with its batch id and document number (the first value of the rows that
// record them) made new wherever they occur.
std::vector<TRecorded> Renamed(std::vector<TRecorded> sent) {
    std::map<std::string, std::string> fresh;
    for (const TRecorded& s : sent)
        if ((s.text.rfind("insert into \"BkBatch\"", 0) == 0 ||
             s.text.rfind("insert into \"Bills\"", 0) == 0) &&
            !s.values.empty())
            fresh[s.values[0]] = s.values[0] + "-R";
    if (fresh.size() != 2) ReplayFail("bench_pg", "the booking's batch id or document number was not found");
    for (TRecorded& s : sent)
        for (std::string& v : s.values) {
            const auto it = fresh.find(v);
            if (it != fresh.end()) v = it->second;
        }
    return sent;
}

// A stock-in document of the first 10,000 goods, booked as a till books it: its number, its Bills row, the
// batch id and per goods a movement and the stock's increment, in one transaction.
void BenchBooking(TLibpqAlone& raw) {
    TResultSet rs(gDbAccess->Connection);
    rs.Open(QStringLiteral("select top 10000 GUID, 商品编号, 商品名称, 库存 from Customer order by GUID"));
    std::vector<TStorRow> rows;
    for (int r = 0; r < rs.RecordCount(); ++r)
        rows.push_back({rs.Text(r, 0), rs.Text(r, 1), rs.Text(r, 2), rs.Text(r, 3), QString()});
    rs.Close();
    const std::vector<QString> quantities(rows.size(), QStringLiteral("1"));
    std::vector<TRecorded> sent, again;
    TLibpqAlone* alone = &raw;
    TSide ours{ServerPid(*gDbAccess->Connection), [&] {
                   sent = Record(*gDbAccess->Connection, [&] {
                       BookStorDocument(*gDbAccess->Connection, TStorKind::In, rows, quantities);
                   });
               }};
    // libpq alone sends the statements of the last booking pipelined in one transaction under a document
    // number and batch id of its own (the booked ones are taken), and rolls it back, which costs no more
    // than a commit.
    TSide libpq{raw.ServerPid(), [&] { alone->RunPipelined(again); },
                [&] {
                    again = Renamed(sent);
                    alone->Prepare(again);
                }};
    const auto times = InTurns(3, std::move(ours), std::move(libpq));
    std::printf("pg_stock_in_10000: %zu statements\n", sent.size());
    Compare("pg_stock_in_10000", times, 1000, -1);
}

// A window's query, painted, beside libpq alone running the very statements the query sent, in turns; query
// returns the rows it shows. Prints the statements and the figures under name (within 1.3× of libpq).
void CompareShown(QApplication& app, TLibpqAlone& raw, const char* name, const char* rows,
                  const std::function<int()>& query) {
    std::vector<TRecorded> sent;
    int shown = 0;
    const auto times = InTurns(kRuns,
                               {ServerPid(*gDbAccess->Connection),
                                [&] {
                                    sent = Record(*gDbAccess->Connection, [&] {
                                        shown = query();
                                        app.processEvents();
                                    });
                                }},
                               {raw.ServerPid(), [&] { raw.Run(sent); }, [&] { raw.Prepare(sent); }});
    std::printf("%s: %d %s, %zu statements:\n", name, shown, rows, sent.size());
    for (const TRecorded& r : sent)
        std::printf("  %.160s\n", r.text.c_str());
    Compare(name, times, -1, 1.3);
}

// The goods page over every goods: "全部商品" clicked again (the query, the count and the totals, the
// fitting of the columns and the painting of the shown rows).
void BenchGoodsPage(QApplication& app, TLibpqAlone& raw) {
    TShownGoodsPage goodsPage(app);
    TGoodsBrowser* browser = goodsPage.browser;
    browser->QueryGoods(); // the statements are prepared once per connection; the page's figures read once
    CompareShown(app, raw, "pg_goods_page", "goods", [&] {
        browser->QueryGoods();
        return browser->DBGrid1()->DataSet()->RecordCount();
    });

    // Every goods read through the engine into memory (an export's walk), beside libpq reading them.
    const QString sql = GoodsSelectSql(TitleNameList(), 0, QString(), QString());
    const std::vector<TRecorded> whole = {TRecorded::Of(gDbAccess->Connection->Translate(sql))};
    raw.Prepare(whole);
    Compare("pg_goods_read_all",
            InTurns(5, {ServerPid(*gDbAccess->Connection), [&] { gDbAccess->OpenQuery(sql); }},
                    {raw.ServerPid(), [&] { raw.Run(whole); }}),
            -1, -1);
    gDbAccess->QueryData->Close();
}

// A month of stock-in movements on the history window's first page: the query to the count, the total and
// the current row on the last movement.
void BenchHistoryMonth(QApplication& app, TLibpqAlone& raw) {
    TFormQStor form;
    form.show();
    app.processEvents();
    TQStorPage* page = form.PageAt(0);
    page->dtpBegin()->setDate(QDate(2024, 6, 1));
    page->dtpBeginTime()->setTime(QTime(0, 0, 0));
    page->dtpEnd()->setDate(QDate(2024, 6, 30));
    page->dtpEndTime()->setTime(QTime(23, 59, 59));
    page->Query();
    CompareShown(app, raw, "pg_history_month", "movements", [&] {
        page->Query();
        return page->DBGrid1()->DataSet()->RecordCount();
    });
}

} // namespace

int main(int argc, char** argv) {
    DefaultToOffscreen();
    QApplication app(argc, argv);
    const QString server = qEnvironmentVariable("BOOKKEEP_BENCH_PG");
    if (server.isEmpty()) {
        std::printf("bench_pg: BOOKKEEP_BENCH_PG names no server; nothing measured\n");
        return 0;
    }
    QTemporaryDir dir;
    SetAppDir(dir.path());
    // The shared file (made here when scripts/bench.sh did not name one).
    QString source = qEnvironmentVariable("BOOKKEEP_BENCH_FILE");
    if (source.isEmpty()) {
        TBenchDataFile file(TBenchData::Shared);
        gDbAccess->Connection->Checkpoint();
        source = dir.filePath(QStringLiteral("source.dat"));
        QFile::copy(TDbAccess::DataFilePath(), source);
        delete gDbAccess;
        gDbAccess = nullptr;
    }
    const QString name = DatabaseFor(source);
    LoadOnce(server, name, source);
    const QString location = ServerLocationWithDatabase(server, name);
    PGconn* raw = PQconnectdb(location.toUtf8().constData());
    if (PQstatus(raw) != CONNECTION_OK) ReplayFail("raw", PQerrorMessage(raw));
    SetDatabaseLocation(location);
    gDbAccess = new TDbAccess;
    gDbAccess->Connect();
    if (!gDbAccess->Connection->Connected()) ReplayFail("bench_pg", "cannot connect");

    TLibpqAlone alone(raw);
    // BOOKKEEP_BENCH_PG_ONLY=booking|goods|history runs one part (profiling one of them).
    const QString only = qEnvironmentVariable("BOOKKEEP_BENCH_PG_ONLY");
    if (only.isEmpty() || only == QLatin1String("booking")) BenchBooking(alone);
    if (only.isEmpty() || only == QLatin1String("goods")) BenchGoodsPage(app, alone);
    if (only.isEmpty() || only == QLatin1String("history")) BenchHistoryMonth(app, alone);

    delete gDbAccess;
    gDbAccess = nullptr;
    PQfinish(raw);
    if (qEnvironmentVariableIsEmpty("BOOKKEEP_BENCH_PG_KEEP")) DropServerDatabase(server, name);
    return 0;
}
