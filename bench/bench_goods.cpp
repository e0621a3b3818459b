// Times the goods page on the shared benchmark file (100,000 goods with 10 user fields, 2 of them numeric):
// the goods query with its fitting, hiding and totals, a typed search sent with "查询", and a keyword search
// on 商品名称; each against the same translated statement stepped through the raw SQLite API in the same run.
#include "BenchSupport.h"
#include "ShownGoodsPage.h"
#include "common/UntPublic.h"
#include "controls/CardDBGrid.h"
#include "data/JetSql.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "fields/UntTitle.h"
#include "goods/GoodsBrowser.h"
#include "goods/GoodsPage.h"
#include "goods/UntCustomer.h"
#include "tree/UntTree.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kRuns = 7;

void Report(const char* name, double ms, double rawMs, int rows, double limitMs) {
    std::printf("%s: %d rows\n", name, rows);
    Bench(name, ms, "ms", limitMs);
    BenchRaw(name, rawMs, "ms");
}

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The median processor time of runs calls of f, in milliseconds: on a machine shared with other work the
// wall time of a short search says more about the others than about the search.
double MedianCpuMs(int runs, const std::function<void()>& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = CpuMs();
        f();
        times.push_back(CpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    DefaultToOffscreen();
    QApplication app(argc, argv);
    TBenchDataFile file(TBenchData::Shared);
    {
        TShownGoodsPage goodsPage(app);
        TGoodsPage& page = goodsPage.page;
        TCardTree& tree = *goodsPage.tree;
        TGoodsBrowser* browser = goodsPage.browser;
        const auto shown = [&] { return browser->DBGrid1()->DataSet()->RecordCount(); };
        const auto sqlNow = [&] {
            return GoodsSelectSql(TitleNameList(), tree.SelectedGroupIndex(), page.cbbQuery()->currentText(),
                                  page.edtQuery()->text());
        };

        // 1. The goods query over every goods: query, fitting, hiding, totals; and the memory it takes (the
        // growth of the resident set and of its peak).
        const double resident = ResidentMb(), peak = ResidentMb("VmHWM:");
        double ms = MedianMs(kRuns, [&] { browser->QueryGoods(); });
        Bench("goods_query_all_memory", ResidentMb() - resident, "MB");
        Bench("goods_query_all_peak_memory", ResidentMb("VmHWM:") - peak, "MB");
        int rows = shown();
        double raw = MedianMs(kRuns, [&] { RawRows(sqlNow()); });
        Report("goods_query_all", ms, raw, rows, 500);

        // 2. A search typed into the box and sent with "查询" (the default item 商品编号).
        page.cbbQuery()->setCurrentIndex(0);
        ms = MedianMs(kRuns, [&] {
            page.edtQuery()->clear();
            page.edtQuery()->insert(QStringLiteral("SP01"));
            page.btnQuery()->click();
        });
        rows = shown();
        raw = MedianMs(kRuns, [&] { RawRows(sqlNow()); });
        Report("goods_search_code", ms, raw, rows, 500);

        // 3. A keyword search on 商品名称.
        page.cbbQuery()->setCurrentText(QStringLiteral("商品名称"));
        page.edtQuery()->setText(QStringLiteral("特价"));
        ms = MedianMs(kRuns, [&] { page.btnQuery()->click(); });
        rows = shown();
        raw = MedianMs(kRuns, [&] { RawRows(sqlNow()); });
        Report("goods_search_name", ms, raw, rows, 300);
        std::printf("BENCH goods_search_name_ratio %.3f x limit 1.3\n", ms / raw);
        const double cpu = MedianCpuMs(kRuns, [&] { page.btnQuery()->click(); });
        const double rawCpu = MedianCpuMs(kRuns, [&] { RawRows(sqlNow()); });
        Bench("goods_search_name_cpu", cpu, "ms");
        BenchRaw("goods_search_name_cpu", rawCpu, "ms");
        std::printf("BENCH goods_search_name_cpu_ratio %.3f x limit 1.3\n", cpu / rawCpu);

        // The totals alone, for the record.
        page.edtQuery()->clear();
        browser->QueryGoods();
        ms = MedianMs(kRuns, [&] { browser->ShowTotals(); });
        Bench("goods_totals", ms, "ms"); // part of the goods query
    }
    return 0;
}
