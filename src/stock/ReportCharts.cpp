/*
 * Builds the Qt Charts pictures of the report window from a TReport or a list of stock points,
 * each returned as a new QChart that owns its series and axes. NewChart gives every chart its
 * title, no animation and a bottom legend. SetWholeNumberRange sets the value axes of the bar and
 * line charts. InOutChart pairs a bar series on a quantity axis with two line series on an amount
 * axis over one category axis. ValueChart draws a pie, and StockChart draws a stepped line on a
 * date axis.
 */
#include "stock/ReportCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

QChart* NewChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(
        QChart::NoAnimation); // a saved picture shows the figures, not a frame of a move
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

} // namespace

void SetWholeNumberRange(QValueAxis* axis, double low, double top) {
    // An axis with nothing above its low end still gets a span of one, so an all-zero chart runs
    // from 0 to 1; otherwise the top has a tenth of headroom, so top 100 gives 110.
    const double high = top > low ? top * 1.1 : low + 1;
    axis->setRange(low, high);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    // Ticks a whole 1, 2 or 5 times a power of ten apart, from 0: labels in whole numbers never repeat
    // (an empty chart's 0 to 1 read "0 0 1 1 1" with the axis's own five ticks).
    const double span = high - low;
    // Starts from the power of ten at or below a quarter of the span, then takes the first of 1,
    // 2, 5 or 10 times it that leaves at most five intervals. For a span of 110, 27.5 gives 10; 11
    // and 5.5 intervals are too many, so the step is 50. For a span of 1 the step is 0.2, which is
    // raised to 1 below.
    double step = std::pow(10.0, std::floor(std::log10(span / 4)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (span / (step * m) <= 5) {
            step *= m;
            break;
        }
    axis->setTickType(QValueAxis::TicksDynamic);
    // Anchoring at 0 puts every tick on a multiple of the step, so they stay round numbers
    // whatever the low end is.
    axis->setTickAnchor(0);
    // A step below 1 would give fractional ticks that round to repeated whole-number labels.
    axis->setTickInterval(std::max(step, 1.0));
}

QChart* InOutChart(const TReport& report) {
    // The title is chosen by whether the periods are months or days.
    QChart* chart = NewChart(report.ByMonth ? QStringLiteral("每月进出货") : QStringLiteral("每日进出货"));
    auto* in = new QBarSet(QStringLiteral("进货数量"));
    auto* out = new QBarSet(QStringLiteral("出货数量"));
    auto* inAmount = new QLineSeries;
    inAmount->setName(QStringLiteral("进货金额"));
    auto* outAmount = new QLineSeries;
    outAmount->setName(QStringLiteral("出货金额"));
    QStringList labels;
    // Every extreme starts at 0, so both value axes always include zero even when all figures are
    // positive.
    double top = 0, topAmount = 0, low = 0, lowAmount = 0;
    for (size_t i = 0; i < report.Periods.size(); ++i) {
        const TReportPeriod& p = report.Periods[i];
        labels << p.Label;
        in->append(p.InQuantity.ToDouble());
        out->append(p.OutQuantity.ToDouble());
        // The x of each line point is the period's index, which is the position of its category on
        // the bar axis, so each amount sits over its own pair of bars.
        inAmount->append(double(i), p.InAmount.ToDouble());
        outAmount->append(double(i), p.OutAmount.ToDouble());
        top = std::max({top, p.InQuantity.ToDouble(), p.OutQuantity.ToDouble()});
        low = std::min({low, p.InQuantity.ToDouble(), p.OutQuantity.ToDouble()});
        topAmount = std::max({topAmount, p.InAmount.ToDouble(), p.OutAmount.ToDouble()});
        lowAmount = std::min({lowAmount, p.InAmount.ToDouble(), p.OutAmount.ToDouble()});
    }
    auto* bars = new QBarSeries;
    bars->append(in);
    bars->append(out);
    chart->addSeries(bars);
    chart->addSeries(inAmount);
    chart->addSeries(outAmount);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(labels);
    chart->addAxis(axisX, Qt::AlignBottom);
    auto* axisQuantity = new QValueAxis;
    axisQuantity->setTitleText(QStringLiteral("数量"));
    SetWholeNumberRange(axisQuantity, low, top);
    chart->addAxis(axisQuantity, Qt::AlignLeft);
    auto* axisAmount = new QValueAxis;
    axisAmount->setTitleText(QStringLiteral("金额"));
    SetWholeNumberRange(axisAmount, lowAmount, topAmount);
    chart->addAxis(axisAmount, Qt::AlignRight);
    // Series and axes must already be added to the chart before they are attached. The bars and
    // both lines share axisX, and only the lines use the amount axis on the right.
    bars->attachAxis(axisX);
    bars->attachAxis(axisQuantity);
    for (QLineSeries* line : {inAmount, outAmount}) {
        line->attachAxis(axisX);
        line->attachAxis(axisAmount);
    }
    return chart;
}

QChart* ValueChart(const TReport& report) {
    QChart* chart = NewChart(QStringLiteral("各分组库存金额"));
    auto* pie = new QPieSeries;
    TCurrency rest;
    for (size_t i = 0; i < report.StockValue.size(); ++i) {
        const TReportGroupValue& g = report.StockValue[i];
        // A pie shows shares of a whole: a group worth less than nothing has no slice (the table lists it).
        if (g.Value.Units() <= 0) continue;
        // The limit counts positions in StockValue, not slices: a skipped group still uses up one
        // of the first eight places. Every positive group from the ninth place on is added into
        // one remainder slice.
        if (i < 8)
            pie->append(g.Group, g.Value.ToDouble());
        else
            rest += g.Value;
    }
    // The remainder slice appears only when those later groups add up to more than nothing.
    if (rest.Units() > 0) pie->append(QStringLiteral("其他"), rest.ToDouble());
    for (QPieSlice* slice : pie->slices()) {
        // A slice's percentage is its share of the sum of all slices, so labels are set only after
        // every slice is in. A share of 0.253 reads as the label followed by "25.3%".
        slice->setLabel(
            QStringLiteral("%1 %2%").arg(slice->label()).arg(slice->percentage() * 100, 0, 'f', 1));
        slice->setLabelVisible(true);
    }
    chart->addSeries(pie);
    // The pie's legend goes to the right, replacing the bottom alignment that NewChart set.
    chart->legend()->setAlignment(Qt::AlignRight);
    return chart;
}

QChart* StockChart(const std::vector<TStockPoint>& line, const QString& title) {
    QChart* chart = NewChart(title);
    auto* series = new QLineSeries;
    series->setName(QStringLiteral("库存"));
    double low = 0, top = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        // QDateTimeAxis takes milliseconds since the epoch as the x value.
        const double x = double(line[i].At.toMSecsSinceEpoch());
        // The level holds until the next change: a step, not a slope.
        if (i > 0) series->append(x, line[i - 1].Level.ToDouble());
        series->append(x, line[i].Level.ToDouble());
        // As in InOutChart, low and top start at 0, so the axis always includes zero.
        low = std::min(low, line[i].Level.ToDouble());
        top = std::max(top, line[i].Level.ToDouble());
    }
    chart->addSeries(series);
    auto* axisX = new QDateTimeAxis;
    axisX->setFormat(QStringLiteral("MM-dd"));
    // The date range runs from the first to the last point, and the points are taken in the order
    // given.
    if (!line.empty())
        axisX->setRange(line.front().At, line.back().At);
    else
        axisX->setLabelsVisible(false); // no period of a record yet: no dates to name
    chart->addAxis(axisX, Qt::AlignBottom);
    auto* axisY = new QValueAxis;
    SetWholeNumberRange(axisY, low, top);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    return chart;
}
