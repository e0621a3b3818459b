#pragma once
// The charts of the report window, made from its figures.
#include "stock/UntReport.h"

#include <vector>

class QChart;
class QValueAxis;

// Stock in and out per day or month: quantities as bars, amounts as lines on their own axis.
QChart* InOutChart(const TReport& report);
// The stock value by group as a pie; the smallest groups beyond the eighth share one slice "其他".
QChart* ValueChart(const TReport& report);
// A goods record's stock as a stepped line over the period.
QChart* StockChart(const std::vector<TStockPoint>& line, const QString& title);
// A value axis from low to a little above top, labelled in whole numbers that never repeat.
void SetWholeNumberRange(QValueAxis* axis, double low, double top);
