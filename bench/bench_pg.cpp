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
#include <QFileInfo>
#include <QTimeEdit>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 7;

// Ours beside libpq alone: the figure, the raw one and their ratio (the goal is on the ratio).
void Compare(const char* name, double ours, double raw, double limitMs, double limitRatio) {
    Bench(name, ours, "ms", limitMs);
    BenchRaw(name, raw, "ms");
    Bench((QByteArray(name) + "_ratio").constData(), ours / raw, "x", limitRatio);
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
    std::vector<TRecorded> sent;
    const auto book = [&] {
        sent = Record(*gDbAccess->Connection,
                      [&] { BookStorDocument(*gDbAccess->Connection, TStorKind::In, rows, quantities); });
    };
    const double ours = MedianMs(3, book);
    std::printf("pg_stock_in_10000: %zu statements\n", sent.size());
    // libpq alone sends the same statements pipelined in one transaction under a document number and batch
    // id of its own (the booked ones are taken), and rolls it back, which costs no more than a commit.
    const std::vector<TRecorded> again = Renamed(sent);
    raw.Prepare(again);
    const double alone = MedianMs(3, [&] { raw.RunPipelined(again); });
    Compare("pg_stock_in_10000", ours, alone, 1000, -1);
}

// The goods page over every goods: "全部商品" clicked again (the query, the count and the totals, the
// fitting of the columns and the painting of the shown rows).
void BenchGoodsPage(QApplication& app, TLibpqAlone& raw) {
    TGoodsPage page;
    page.resize(1200, 800);
    page.show();
    TCardTree tree(page.tv1(), QStringLiteral("全部商品"), QStringLiteral("Customertype"));
    auto* browser = new TGoodsBrowser(&page, &tree);
    tree.LoadGroups();
    browser->FillQueryItems();
    app.processEvents();
    browser->QueryGoods(); // the statements are prepared once per connection; the page's figures read once
    std::vector<TRecorded> sent;
    const double ours = MedianMs(kRuns, [&] {
        sent = Record(*gDbAccess->Connection, [&] {
            browser->QueryGoods();
            app.processEvents();
        });
    });
    std::printf("pg_goods_page: %d goods, %zu statements:\n", browser->DBGrid1()->DataSet()->RecordCount(),
                sent.size());
    for (const TRecorded& r : sent)
        std::printf("  %.160s\n", r.text.c_str());
    raw.Prepare(sent);
    const double alone = MedianMs(kRuns, [&] { raw.Run(sent); });
    Compare("pg_goods_page", ours, alone, -1, 1.3);

    // Every goods read through the engine into memory (an export's walk), beside libpq reading them.
    const QString sql = GoodsSelectSql(TitleNameList(), 0, QString(), QString());
    const double all = MedianMs(5, [&] { gDbAccess->OpenQuery(sql); });
    const std::vector<TRecorded> whole = {TRecorded::Of(gDbAccess->Connection->Translate(sql))};
    raw.Prepare(whole);
    const double allAlone = MedianMs(5, [&] { raw.Run(whole); });
    Compare("pg_goods_read_all", all, allAlone, -1, -1);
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
    std::vector<TRecorded> sent;
    const double ours = MedianMs(kRuns, [&] {
        sent = Record(*gDbAccess->Connection, [&] {
            page->Query();
            app.processEvents();
        });
    });
    std::printf("pg_history_month: %d movements, %zu statements:\n",
                page->DBGrid1()->DataSet()->RecordCount(), sent.size());
    for (const TRecorded& r : sent)
        std::printf("  %.160s\n", r.text.c_str());
    raw.Prepare(sent);
    const double alone = MedianMs(kRuns, [&] { raw.Run(sent); });
    Compare("pg_history_month", ours, alone, -1, 1.3);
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
    BenchBooking(alone);
    BenchGoodsPage(app, alone);
    BenchHistoryMonth(app, alone);

    delete gDbAccess;
    gDbAccess = nullptr;
    PQfinish(raw);
    if (qEnvironmentVariableIsEmpty("BOOKKEEP_BENCH_PG_KEEP")) DropServerDatabase(server, name);
    return 0;
}
