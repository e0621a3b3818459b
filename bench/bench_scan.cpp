// Times bar-code scans into a stock-in document that lists all of 100,000 goods: the first scan (which reads
// the goods once) and each of 1,000 scans by 商品编号, by bar code and with a count, the window's events
// included.
#include "BenchSupport.h"
#include "common/Seams.h"
#include "stock/BaseStor.h"
#include "stock/StorIn.h"
#include "stock/StorList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <random>

namespace {

class TSilentMessages : public IMessageSink {
public:
    // Every message is answered true at once, so no box waits during the timed scans; only errors
    // are printed, to standard error.
    bool Show(TMessageKind kind, const QString&, const QString& text) override {
        if (kind == TMessageKind::Error) std::fprintf(stderr, "error: %s\n", qPrintable(text));
        return true;
    }
};

// Emitting returnPressed acts like pressing Enter in the scan field; processEvents then lets the
// window handle what the scan queued, so those events are counted in the timing.
void Scan(TFormBaseStor* form, const QString& text) {
    form->edtScan()->setText(text);
    emit form->edtScan()->returnPressed();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    DefaultToOffscreen();
    QApplication app(argc, argv);
    TSilentMessages messages;
    SetMessageSink(&messages);
    TBenchDataFile file;
    GenerateGoods(kBenchGoods, 2);
    // The second field is the shop's bar code: 13 digits per goods record.
    const QString bar = BenchFieldName(1);
    // The padded rowid gives 13-digit codes that match the scans' n + 1: n = 41 is scanned as
    // 6900000000042, which is rowid 42's code.
    ExecSql(QStringLiteral("update Customer set %1='69'||substr('00000000000'||rowid,-11)").arg(bar));
    ExecSql(QStringLiteral("update SysSet set BarCodeField=?"), {bar});

    TFormStorIn form;
    form.show();
    QApplication::processEvents();
    // The run is timed only when the document lists every goods record; otherwise it reports the
    // count and ends with 1.
    if (form.Model()->rowCount() != kBenchGoods) {
        std::fprintf(stderr, "the document lists %d goods\n", form.Model()->rowCount());
        return 1;
    }
    // The fixed seed makes every run scan the same goods.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, kBenchGoods - 1);
    QStringList scans;
    for (int i = 0; i < 1000; ++i) {
        const int n = pick(random);
        // The scans cycle in threes: a 商品编号 such as SP000005, a bar code, and a bar code with a
        // count of 3.
        if (i % 3 == 0)
            scans << QStringLiteral("SP%1").arg(n, 6, 10, QLatin1Char('0'));
        else if (i % 3 == 1)
            scans << QStringLiteral("69%1").arg(n + 1, 11, 10, QLatin1Char('0'));
        else
            scans << QStringLiteral("3*69%1").arg(n + 1, 11, 10, QLatin1Char('0'));
    }
    QElapsedTimer timer;
    timer.start();
    // The first scan is timed on its own, apart from the rest.
    Scan(&form, scans[0]);
    const double first = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    for (int i = 1; i < scans.size(); ++i)
        Scan(&form, scans[i]);
    // The rest of the timed span is divided over the 999 scans that follow the first.
    const double each = double(timer.nsecsElapsed()) / 1e6 / double(scans.size() - 1);
    int64_t booked = 0;
    for (const QString& q : form.Model()->Edited().Quantities)
        booked += QuantityValue(q);
    // The i % 3 == 0 case covers 334 of the 1,000 scans and the other two cases 333 each. So 334 +
    // 333 single bookings plus 333 × 3 counted ones gives 1,666.
    if (booked != 1 + 333 + 333 + 3 * 333) {
        std::fprintf(stderr, "the scans booked %lld\n", static_cast<long long>(booked));
        return 1;
    }
    Bench("scan_first_of_100000_goods", first, "ms");
    Bench("scan_each_of_1000_in_100000_goods", each, "ms", 5);
    return 0;
}
