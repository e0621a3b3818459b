#pragma once
// The shop's stock rules that a booking must keep: no stock out below zero when the shop forbids it.
#include "stock/UntStor.h"

#include <QString>
#include <cstdint>
#include <vector>

// A goods record a stock out would leave below zero, with its stock as the file holds it now.
struct TStockShortage {
    QString Code;
    QString Name;
    QString Stock;
    int64_t Quantity = 0;
};

// Whether the shop forbids stock below zero (the setting of the one SysSet row; no row: allowed).
bool NegativeStockForbidden();

// The rows of a stock out that take out more than their goods hold, in list order. Stock is read from the
// file, not from the list, so that a booking made elsewhere since the list was filled counts. Rows that put
// goods back (a negative quantity) are never short.
std::vector<TStockShortage> StockShortages(const std::vector<TStorRow>& rows,
                                           const std::vector<QString>& quantities);

// The refusal naming every short goods record and its stock.
QString StockShortageMessage(const std::vector<TStockShortage>& shortages);

// Refuses (EAppError) a stock out that would leave goods below zero when the shop forbids it.
void CheckStockOut(const std::vector<TStorRow>& rows, const std::vector<QString>& quantities);

// The reorder list: goods below their minimum stock, in the group (0 = every group; only the group's own
// goods, as the goods page lists them), the largest shortage first. Goods without a group row are listed
// too, so the list holds every goods record that "库存不足" counts.
QString LowStockListSql(int groupIndex);
