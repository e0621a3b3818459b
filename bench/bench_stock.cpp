// Times the stock documents and the movement history on 100,000 goods and 1,000,000 movements: opening a
// document over a group of 10,000 goods and over all goods, booking 10,000 and 100,000 rows (stock in and
// stocktake, each beside the same statements run as one script by raw SQLite), and a month of the history
// with its totals beside the same statement stepped through raw SQLite.
#include "BenchSupport.h"
#include "common/Seams.h"
#include "controls/CardDBGrid.h"
#include "data/MD.h"
#include "stock/BaseStor.h"
#include "stock/QStor.h"
#include "stock/StorIn.h"
#include "stock/StorList.h"
#include "stock/StorOk.h"
#include "stock/UntStor.h"

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <ctime>
#include <memory>

namespace {

constexpr int kBigGroup = 21; // the group that holds 10,000 goods
const QDate kFirstDay(2024, 1, 1);

class TSilentMessages : public IMessageSink {
public:
    bool Show(TMessageKind kind, const QString&, const QString& text) override {
        if (kind == TMessageKind::Error) std::fprintf(stderr, "error: %s\n", qPrintable(text));
        return true;
    }
};

// One group of 10,000 goods on top of the shared file's 20 groups.
void MakeBigGroup() {
    RawExec("insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (21,0,'大组')");
    RawExec("update Customer set TypeID=21 where rowid<=10000");
}

QTreeWidgetItem* Node(TFormBaseStor* form, const QString& name) {
    return form->tv1()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).value(0);
}

void ClickGroup(TFormBaseStor* form, const QString& name) {
    QTreeWidgetItem* node = Node(form, name);
    form->tv1()->setCurrentItem(node);
    emit form->tv1()->itemClicked(node, 0);
}

void Line(const char* name, double value, const char* unit, const char* limit = nullptr) {
    if (limit)
        std::printf("BENCH %s %.1f %s limit %s\n", name, value, unit, limit);
    else
        std::printf("BENCH %s %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

// The processor time of this process so far, in milliseconds (the machine may be shared with other work).
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct TTimes {
    std::vector<double> wall, cpu;
};

} // namespace

int main(int argc, char** argv) {
    DefaultToOffscreen();
    QApplication app(argc, argv);
    TSilentMessages messages;
    SetMessageSink(&messages);
    // The shared file of scripts/bench.sh; run by hand without it, its content is generated first.
    TBenchDataFile file(TBenchData::Shared);
    MakeBigGroup();

    const double resident = ResidentMb(), peak = ResidentMb("VmHWM:");
    double heldMb = 0; // while the document is open
    Line("stock_open_all_100000",
         MedianMs(3,
                  [&] {
                      TFormStorIn form;
                      form.show();
                      heldMb = ResidentMb() - resident;
                  }),
         "ms", "2000");
    // The document holds the rows it shows, not every goods row it lists.
    Line("stock_open_all_100000_memory", heldMb, "MB");
    Line("stock_open_all_100000_peak_memory", ResidentMb("VmHWM:") - peak, "MB");
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    {
        // From another group to the group of 10,000 goods: the list of a document over that group.
        TFormStorIn form;
        form.show();
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            ClickGroup(&form, QStringLiteral("组1"));
            QElapsedTimer t;
            t.start();
            ClickGroup(&form, QStringLiteral("大组"));
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        Line("stock_open_group_10000", median(times), "ms", "500");
    }

    // The booking alone, the list that follows it included; the window's opening is not counted.
    double lastCpu = 0;
    auto book = [&lastCpu](auto* form, const QString& group, TStorKind kind) {
        ClickGroup(form, group);
        TStorModel* model = form->Model();
        // Every row typed, the rows walked in one run of the list's statement.
        model->ForEachRow([&](int r, const TStorRow& row) {
            model->SetQuantity(r, kind == TStorKind::Ok ? QString::number(row.Stock.toInt() + 1)
                                                        : QStringLiteral("1"));
            return true;
        });
        QElapsedTimer t;
        t.start();
        const double cpu = CpuMs();
        form->btnOK()->click();
        lastCpu = CpuMs() - cpu;
        return t.nsecsElapsed() / 1e6;
    };
    // The same statements as one script stepped by SQLite itself, without the window, the batch's checks
    // and the list that follows the booking. Each statement of a script is compiled with the file's date
    // triggers (they convert a date text written by any client); without them the script costs only its own
    // statements, the harder mark to beat.
    auto rawScript = [&](TFormBaseStor* form, TStorKind kind, TTimes& times, int runs, bool dateTriggers) {
        std::vector<QByteArray> triggers;
        if (!dateTriggers) {
            std::vector<QByteArray> names;
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(RawHandle(), "select name,sql from main.sqlite_master where type='trigger'",
                               -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                triggers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            }
            sqlite3_finalize(st);
            for (const QByteArray& name : names)
                RawExec(("DROP TRIGGER main." + name).constData());
        }
        std::vector<TStorRow> rows;
        form->Model()->ForEachRow([&](int, const TStorRow& row) {
            rows.push_back(row);
            return true;
        });
        for (int i = 0; i < runs; ++i) {
            std::vector<QString> quantities;
            for (const TStorRow& row : rows)
                quantities.push_back(kind == TStorKind::Ok ? QString::number(row.Stock.toLongLong() + 1 + i)
                                                           : QStringLiteral("1"));
            QString script = StorBookingBatch(kind, rows, quantities);
            script.replace(QString::fromLatin1(BatchSeparator), QStringLiteral(";"));
            const QByteArray sql = "BEGIN;" + script.toUtf8() + ";COMMIT;";
            QElapsedTimer t;
            t.start();
            const double cpu = CpuMs();
            RawExec(sql.constData());
            times.cpu.push_back(CpuMs() - cpu);
            times.wall.push_back(t.nsecsElapsed() / 1e6);
        }
        for (const QByteArray& trigger : triggers)
            RawExec(trigger.constData());
    };
    auto compare = [&](const std::string& n, const TTimes& ours, const TTimes& raw, const char* limit) {
        Line((n + "_raw_sqlite").c_str(), median(raw.wall), "ms");
        std::printf("BENCH %s_ratio %.2f x%s%s\n", n.c_str(), median(ours.wall) / median(raw.wall),
                    limit ? " limit " : "", limit ? limit : "");
        Line((n + "_cpu").c_str(), median(ours.cpu), "ms");
        Line((n + "_cpu_raw_sqlite").c_str(), median(raw.cpu), "ms");
        std::printf("BENCH %s_cpu_ratio %.2f x%s%s\n", n.c_str(), median(ours.cpu) / median(raw.cpu),
                    limit ? " limit " : "", limit ? limit : "");
        std::fflush(stdout);
    };
    // Medians of five bookings of every goods beside five runs of the same statements as a script without
    // the date triggers; wall and processor time.
    auto bigBooking = [&](TFormBaseStor* form, TStorKind kind, const char* name) {
        TTimes ours, raw;
        for (int i = 0; i < 5; ++i) {
            ours.wall.push_back(book(form, QStringLiteral("全部商品"), kind));
            ours.cpu.push_back(lastCpu);
        }
        rawScript(form, kind, raw, 5, false);
        Line(name, median(ours.wall), "ms", "5000");
        compare(name, ours, raw, "0.5");
    };
    // The booking of a group of 10,000 goods beside the script as any SQLite client runs it on the data file,
    // date triggers included (three runs of each).
    auto groupBooking = [&](TFormBaseStor* form, TStorKind kind, const char* name) {
        TTimes ours, raw;
        for (int i = 0; i < 3; ++i) {
            ours.wall.push_back(book(form, QStringLiteral("大组"), kind));
            ours.cpu.push_back(lastCpu);
        }
        Line(name, median(ours.wall), "ms", "1000");
        rawScript(form, kind, raw, 3, true);
        compare(std::string(name) + "_with_date_triggers", ours, raw, nullptr);
    };
    {
        TFormStorIn in;
        in.show();
        groupBooking(&in, TStorKind::In, "stock_in_10000");
        bigBooking(&in, TStorKind::In, "stock_in_100000");
    }
    {
        TFormStorOk ok;
        ok.show();
        groupBooking(&ok, TStorKind::Ok, "stocktake_10000");
        bigBooking(&ok, TStorKind::Ok, "stocktake_100000");
    }

    // A month of stock-in movements; the page's time covers the grid query, fitting and the totals.
    TFormQStor history;
    history.show();
    TQStorPage* page = history.PageAt(0);
    page->dtpBegin()->setDate(QDate(2024, 6, 1));
    page->dtpEnd()->setDate(QDate(2024, 6, 30));
    const QString sql = HistorySql(0, QDateTime(QDate(2024, 6, 1), QTime(0, 0)),
                                   QDateTime(QDate(2024, 6, 30), QTime(23, 59, 59)), 0, QString(), QString());
    int rows = 0;
    const double raw = MedianMs(5, [&] { rows = RawRows(sql); });
    const double paged = MedianMs(5, [&] { page->Query(); });
    std::fprintf(stderr, "  history month: %d rows\n", rows);
    Line("history_month_raw_sqlite", raw, "ms");
    Line("history_month_page", paged, "ms");
    std::printf("BENCH history_month_ratio %.2f x limit 1.3\n", paged / raw);
    SetMessageSink(nullptr);
    return 0;
}
