#pragma once
// The figures of the report window: stock in and out per day or month, the goods most given out, the stock
// value by group, the gross margin and one goods record's stock over a period. Money in exact currency.
#include "common/Currency.h"
#include "data/WorkbookWriter.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

// The period (both ends included, to the second) and the goods group (0: every group; otherwise the goods
// directly in that group, as the history window counts them).
struct TReportQuery {
    QDateTime Begin;
    QDateTime End;
    int GroupIndex = 0;
};

// One day or month of the period.
struct TReportPeriod {
    QDate First; // the day, or the month's first day
    QString Label;
    TCurrency InQuantity;
    TCurrency InAmount;
    TCurrency OutQuantity;
    TCurrency OutAmount;
};

struct TReportGoods {
    QString Guid;
    QString Code;
    QString Name;
    TCurrency Quantity;
    TCurrency Amount;
};

struct TReportGroupValue {
    QString Group;
    TCurrency Value;
};

struct TReport {
    bool ByMonth = false;               // periods longer than 62 days are counted per month
    std::vector<TReportPeriod> Periods; // every day (month) of the period, those without movements included
    std::vector<TReportGoods> TopByQuantity;   // the 10 goods given out most, by quantity
    std::vector<TReportGoods> TopByAmount;     // and by amount
    std::vector<TReportGroupValue> StockValue; // 库存 × 进价 by group, largest first; today's stock
    // Stock out of the period that has a price: its amount, the same quantities at the goods' 进价 (0 where
    // the goods have none), and the difference. Stock out without a price, and that of goods deleted since
    // (which have no 进价 any more), is left out of all three and of the ranking; the periods count every
    // movement.
    TCurrency OutAmount;
    TCurrency OutCost;
    TCurrency Margin;
};

// Periods longer than this many days are counted per month.
constexpr int kReportDaysByDay = 62;

// The statements the report runs, in the program's SQL (the benchmark times them on their own).
QStringList ReportStatements(const TReportQuery& query);
// withStockValue false leaves StockValue empty, for a caller that has it (it does not depend on the period).
TReport BuildReport(const TReportQuery& query, bool withStockValue = true);

// One point of a stock line: the level from that moment on.
struct TStockPoint {
    QDateTime At;
    TCurrency Level;
    QString Change; // what changed it: "进货 5", "出货 3", "盘点 12"; empty for the ends
};
// A goods record's stock over the period from its movements: stock in adds, stock out takes away, a stocktake
// sets the level; the level before the first movement is 0. The first point is the level at the beginning,
// the last the level at the end.
std::vector<TStockPoint> StockLine(const QString& guid, const QDateTime& begin, const QDateTime& end);

// The report's tables as the window shows and exports them; money and quantities as exact decimal texts.
TComputedTable InOutTable(const TReport& report); // 日期, 进货数量, 进货金额, 出货数量, 出货金额, then 合计
TComputedTable TopTable(const TReport& report); // 排行, 排名, 商品编号, 商品名称, 出货数量, 出货金额
TComputedTable ValueTable(const TReport& report); // 分组, 库存金额, 占比(%), then 合计
TComputedTable StockTable(const std::vector<TStockPoint>& line); // 时间, 变动, 库存
