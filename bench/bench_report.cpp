// Times the report window over one year of the shared benchmark file (1,000,000 stock-in and 100,000
// stock-out movements, every movement and goods record given a price first): the window opened and counted
// for 2024 and shown, with its processor time, the figures alone, for every group and for one, and the same
// statements stepped through the raw SQLite API; and the goods page's stock value over 100,000 goods.
#include "BenchSupport.h"
#include "goods/UntCustomer.h"
#include "stock/FormReport.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTabWidget>
#include <ctime>

namespace {

constexpr int kRuns = 5;

double RawMs(const QStringList& statements, int& rows) {
    return MedianMs(kRuns, [&] {
        rows = 0;
        for (const QString& sql : statements)
            rows += RawRows(sql);
    });
}

} // namespace

int main(int argc, char** argv) {
    DefaultToOffscreen();
    QApplication app(argc, argv);
    TBenchDataFile file(TBenchData::Shared);
    // Prices with four decimals where binary fractions would show: amounts that only exact sums get right.
    RawExec("UPDATE Customer SET 进价=(rowid%997)/100.0+0.35, 售价=(rowid%997)/100.0*1.3+0.5;"
            "UPDATE StorIn SET 单价=(ID%991)/100.0+0.35;"
            "UPDATE StorOut SET 单价=(ID%983)/100.0*1.3+0.5;"
            // A shop's file has its log written back; this mass update is the benchmark's own.
            "PRAGMA wal_checkpoint(TRUNCATE);");
    const TReportQuery year{QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                            QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), 0};
    TReportQuery yearOfGroup = year;
    yearOfGroup.GroupIndex = 7;

    TReport report;
    const double figures = MedianMs(kRuns, [&] { report = BuildReport(year); });
    TCurrency in;
    for (const TReportPeriod& p : report.Periods)
        in += p.InQuantity;
    std::printf("2024: %zu months, %s in, out amount %s, margin %s, %zu groups\n", report.Periods.size(),
                qUtf8Printable(in.ToString()), qUtf8Printable(report.OutAmount.ToString()),
                qUtf8Printable(report.Margin.ToString()), report.StockValue.size());
    int rows = 0;
    const double raw = RawMs(ReportStatements(year), rows);
    std::printf("statements: %lld, %d rows\n", static_cast<long long>(ReportStatements(year).size()), rows);

    const double groupFigures = MedianMs(kRuns, [&] { report = BuildReport(yearOfGroup); });
    const double groupRaw = RawMs(ReportStatements(yearOfGroup), rows);

    // The window as the owner opens it, then the year asked for and shown with its charts painted. The
    // processor time beside the wall time: the machine the figures are taken on may be shared.
    std::vector<double> cpuTimes;
    const double window = MedianMs(kRuns, [&] {
        const std::clock_t cpuStart = std::clock();
        TFormReport form;
        form.show();
        QApplication::processEvents();
        form.dtpBegin()->setDate(year.Begin.date());
        form.dtpEnd()->setDate(year.End.date());
        form.btnQueryClick();
        form.grab();
        QApplication::processEvents();
        cpuTimes.push_back(1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    });
    std::sort(cpuTimes.begin(), cpuTimes.end());

    TCurrency value;
    const double stockValue = MedianMs(kRuns, [&] { value = StockValue(); });
    const double stockValueRaw = MedianMs(kRuns, [&] { RawRows(StockValueSql()); });
    std::printf("stock value %s\n", qUtf8Printable(value.ToString()));

    Bench("report_year_window", window, "ms", 1000);
    BenchRaw("report_year_window", raw, "ms");
    Bench("report_year_window_cpu", cpuTimes[cpuTimes.size() / 2], "ms");
    Bench("report_year_window_ratio", window / raw, "x");
    Bench("report_year_figures", figures, "ms");
    BenchRaw("report_year_figures", raw, "ms");
    Bench("report_year_group_figures", groupFigures, "ms");
    BenchRaw("report_year_group_figures", groupRaw, "ms");
    Bench("goods_stock_value_100000", stockValue, "ms");
    BenchRaw("goods_stock_value_100000", stockValueRaw, "ms");
    return 0;
}
