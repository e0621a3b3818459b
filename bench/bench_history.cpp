// Times the movement history window's stock-in page on the shared benchmark file: a month and the whole year
// 2024 (1,000,000 movements) from "查询" to the count and the total in the status bar and the current row on
// the last movement; against the same translated statement stepped through the raw SQLite API in the same
// run. The memory the year's query takes is the growth of the resident set.
#include "BenchSupport.h"
#include "common/StatusPanels.h"
#include "controls/CardDBGrid.h"
#include "data/MD.h"
#include "stock/QStor.h"
#include "stock/UntStor.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QTimeEdit>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kRuns = 5;

// The resident set of this process in MB.
double ResidentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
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
            const std::clock_t cpu = std::clock();
            const double ms = MedianMs(kRuns, [&] {
                page->Query();
                app.processEvents(); // the grid paints the rows it now shows
            });
            // On a machine shared with other work the wall time waits for the processor; the processor time
            // of this process is what the query costs.
            const double cpuMs = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC / kRuns;
            const double grown = ResidentMb() - before;
            TResultSet* rows = page->DBGrid1()->DataSet();
            const QString sql = HistorySql(0, QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59)),
                                           0, page->cbbQuery()->currentText(), QString());
            int raw = 0;
            const double rawMs = MedianMs(kRuns, [&] { raw = RawRows(sql); });
            std::printf("%s: %d rows (raw %d), total %s, current row %d, %.1f MB more resident\n", name,
                        rows->RecordCount(), raw, qPrintable(page->stat1()->PanelText(3)), rows->RecNo(),
                        grown);
            Bench(name, ms, "ms", limitMs);
            BenchRaw(name, rawMs, "ms");
            std::printf("BENCH %s_cpu %.3f ms\n", name, cpuMs);
            return std::make_pair(ms / rawMs, grown);
        };
        const auto month = run(QDate(2024, 5, 1), QDate(2024, 5, 31), "history_page_month", -1);
        Bench("history_page_month_ratio", month.first, "x", 1.3);
        const auto year = run(QDate(2024, 1, 1), QDate(2024, 12, 31), "history_page_year", 1000);
        Bench("history_page_year_ratio", year.first, "x");
        Bench("history_page_year_memory", year.second, "MB", 50);
    }
    return 0;
}
