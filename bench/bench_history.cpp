// Times the movement history window's stock-in page on the shared benchmark file: a month and the whole year
// 2024 (1,000,000 movements) from "查询" to the count and the total in the status bar and the current row on
// the last movement; against the same translated statement walked to its end through the raw SQLite API in
// the same run (the ratio), and beside it the statements the page runs (the first rows, the count with the
// totals, the last rows read from the end) stepped through raw SQLite. Wall and processor time are medians
// of the runs. The memory the year's query takes is the growth of the resident set.
#include "BenchSupport.h"
#include "common/StatusPanels.h"
#include "controls/CardDBGrid.h"
#include "data/MD.h"
#include "data/ReverseOrder.h"
#include "stock/QStor.h"
#include "stock/UntStor.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QTimeEdit>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <tuple>
#include <vector>

namespace {

constexpr int kRuns = 5;

// Median wall and processor time of runs calls of f, in milliseconds.
std::pair<double, double> MedianWallCpuMs(int runs, const std::function<void()>& f) {
    std::vector<double> cpu;
    const double wall = MedianMs(runs, [&] {
        const std::clock_t start = std::clock();
        f();
        cpu.push_back(double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC);
    });
    std::sort(cpu.begin(), cpu.end());
    return {wall, cpu[cpu.size() / 2]};
}

// Steps a statement in SQLite's own SQL to its end with every value read; returns the rows.
int RawStep(const QString& text) {
    sqlite3* db = RawHandle();
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = text.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c)
            if (sqlite3_column_type(st, c) == SQLITE_TEXT) sqlite3_column_bytes(st, c);
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

// The statements the page runs for a result longer than its first rows, in SQLite's SQL, as the result set
// writes them.
int RawPageStatements(const QString& translated, const QStringList& totals) {
    const auto inner = [](const QString& sql) {
        return QStringLiteral("(") + sql + QStringLiteral("\n) AS jet_rows");
    };
    int rows = RawStep(QStringLiteral("SELECT * FROM ") + inner(translated) + QStringLiteral(" LIMIT 257"));
    QString count = QStringLiteral("SELECT COUNT(*)");
    for (const QString& field : totals)
        count += QStringLiteral(", jet_cursum(\"%1\")").arg(field);
    rows += RawStep(count + QStringLiteral(" FROM ") + inner(UnorderedSql(translated)));
    rows += RawStep(QStringLiteral("SELECT * FROM ") + inner(ReversedOrderSql(translated)) +
                    QStringLiteral(" LIMIT 64 OFFSET 0"));
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    DefaultToOffscreen();
    QApplication app(argc, argv);
    TBenchDataFile file(TBenchData::Shared);
    {
        TFormQStor form;
        form.show();
        app.processEvents();
        TQStorPage* page = form.PageAt(0);
        const auto run = [&](const QDate& from, const QDate& to, const char* name, double limitMs) {
            page->dtpBegin()->setDate(from);
            page->dtpBeginTime()->setTime(QTime(0, 0, 0));
            page->dtpEnd()->setDate(to);
            page->dtpEndTime()->setTime(QTime(23, 59, 59));
            const double before = ResidentMb();
            const auto [ms, cpuMs] = MedianWallCpuMs(kRuns, [&] {
                page->Query();
                app.processEvents(); // the grid paints the rows it now shows
            });
            const double grown = ResidentMb() - before;
            TResultSet* rows = page->DBGrid1()->DataSet();
            const QString sql = HistorySql(0, QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59)),
                                           0, page->cbbQuery()->currentText(), QString());
            const QString translated = gDbAccess->Connection->Translate(sql);
            const auto [rawMs, rawCpuMs] = MedianWallCpuMs(kRuns, [&] {
                RawPageStatements(translated, {QStringLiteral("进货数量"), QStringLiteral("金额")});
            });
            int walked = 0;
            const auto [walkMs, walkCpuMs] = MedianWallCpuMs(kRuns, [&] { walked = RawStep(translated); });
            // The resident set grows by the engine's page cache, which its cache size bounds, not by the
            // rows.
            int cacheUsed = 0, cacheHigh = 0;
            sqlite3_db_status(RawHandle(), SQLITE_DBSTATUS_CACHE_USED, &cacheUsed, &cacheHigh, 0);
            std::printf("%s: %d rows (walked raw %d), total %s, current row %d, %.1f MB more resident, "
                        "page cache %.1f MB\n",
                        name, rows->RecordCount(), walked, qPrintable(page->stat1()->PanelText(3)),
                        rows->RecNo(), grown, cacheUsed / 1048576.0);
            // On a machine shared with other work the wall time waits for the processor; the processor time
            // of this process is what the query costs.
            Bench(name, ms, "ms", limitMs);
            // Raw: the statement walked to its end, as before; beside it the statements the page runs.
            BenchRaw(name, walkMs, "ms");
            std::printf("BENCH %s_cpu %.3f ms\n", name, cpuMs);
            std::printf("BENCH %s_cpu_raw %.3f ms\n", name, walkCpuMs);
            std::printf("BENCH %s_statements_raw %.3f ms\n", name, rawMs);
            std::printf("BENCH %s_statements_cpu_raw %.3f ms\n", name, rawCpuMs);
            std::printf("BENCH %s_statements_ratio %.3f x\n", name, ms / rawMs);
            std::printf("BENCH %s_statements_cpu_ratio %.3f x\n", name, cpuMs / rawCpuMs);
            return std::make_tuple(ms / walkMs, cpuMs / walkCpuMs, grown);
        };
        const auto month = run(QDate(2024, 5, 1), QDate(2024, 5, 31), "history_page_month", -1);
        Bench("history_page_month_ratio", std::get<0>(month), "x", 1.3);
        Bench("history_page_month_cpu_ratio", std::get<1>(month), "x");
        const auto year = run(QDate(2024, 1, 1), QDate(2024, 12, 31), "history_page_year", 1000);
        Bench("history_page_year_ratio", std::get<0>(year), "x");
        Bench("history_page_year_cpu_ratio", std::get<1>(year), "x");
        Bench("history_page_year_memory", std::get<2>(year), "MB", 50);
    }
    return 0;
}
