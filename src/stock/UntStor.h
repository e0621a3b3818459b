#pragma once
// The statements of the stock documents and of the movement history, kept apart from their windows.
#include "common/Currency.h"
#include "common/UException.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <utility>
#include <vector>

class TDatabase;
class TResultSet;

enum class TStorKind { In, Out, Ok };

// One listed goods record of a stock document, as read when the list was filled.
struct TStorRow {
    QString Guid;
    QString Code;
    QString Name;
    QString Stock; // 库存 as text
    QString Remark;
    QString CostPrice{}; // 进价 as text, empty when none
    QString SalePrice{}; // 售价 likewise
};

// The table of a kind's movements: StorIn, StorOut or StorOk.
QString MovementTable(TStorKind kind);

// The goods a document lists: the group's own goods (0 = every goods record) that match the search. The
// search text's single quotes are doubled; the query item is a column name from the window's own list.
QString StorSelectSql(int groupIndex, const QString& queryItem, const QString& queryText);

// A box's text as a whole number, as the booking reads it: 0 when it is not one.
int64_t QuantityValue(const QString& text);
// The sum the check adds up.
int64_t QuantitySum(const std::vector<QString>& quantities);

// The booking of a document: per non-zero row (stocktake: per changed count) a movement row and the change
// of the stock, in the order of the goods' GUIDs whatever the order of the list, so that every till locks
// goods in one order and two documents never wait for each other in a cycle. quantities[i] belongs to
// rows[i]. A stocktake sets the stock only where it is still the listed one, and takes the old stock from
// the record as it is at booking. A stocktake row whose stock text is not a whole number raises EAppError
// before anything is built. A billNo is written on every movement row, and prices[i] (a price text; empty:
// none) as the unit price of rows[i]'s movement.
struct TStorBooking {
    QStringList Statements;
    // Updates that must change exactly one record (statement index, the goods as a message names them),
    // else another till changed the stock since the list was read.
    std::vector<std::pair<int, QString>> Guards;
    // The same booking as values (StorBookingRows), run before Statements: the movement rows inserted in
    // one go, then ChangeSql once per row of Changes; ChangeGuards index Changes as Guards index Statements.
    QString MovementTable;
    QStringList MovementColumns;
    std::vector<QVariantList> Movements;
    QString ChangeSql;
    std::vector<QVariantList> Changes;
    std::vector<std::pair<int, QString>> ChangeGuards;
    bool BooksAnything() const { return !Statements.isEmpty() || !Movements.empty() || !Changes.empty(); }
};
TStorBooking StorBooking(TStorKind kind, const std::vector<TStorRow>& rows,
                         const std::vector<QString>& quantities, const QString& billNo = QString(),
                         const std::vector<QString>& prices = {});
// What StorBooking writes, as values bound to one insert and one update instead of a text per row, so that
// a document over every goods costs no statement of its own per row. The stocktake's old stock is the listed
// one: its guarded update proves that the record still holds it, or the document is refused.
TStorBooking StorBookingRows(TStorKind kind, const std::vector<TStorRow>& rows,
                             const std::vector<QString>& quantities, const QString& billNo = QString(),
                             const std::vector<QString>& prices = {});
// The same statements as one batch text.
QString StorBookingBatch(TStorKind kind, const std::vector<TStorRow>& rows,
                         const std::vector<QString>& quantities, const QString& billNo = QString());

// A stocktake refused because another till changed the stock of listed goods since the list was read.
class EStockChanged : public EAppError {
public:
    using EAppError::EAppError;
};

// The same batch, each movement row carrying its unit price (prices[i]).
QString StorBookingBatch(TStorKind kind, const std::vector<TStorRow>& rows,
                         const std::vector<QString>& quantities, const std::vector<QString>& prices);
// A price as a document shows it and a statement writes it: its exact decimal form with at most four
// decimals; empty when the text is no number.
QString PriceText(const QString& text);
// The price a row of a document starts with: stock in and the stocktake at the record's 进价, stock out at
// its 售价.
QString StartPrice(TStorKind kind, const TStorRow& row);
// Rows of a stock-in document booked at a price other than their record's 进价.
std::vector<size_t> NewCostPriceRows(const std::vector<TStorRow>& rows,
                                     const std::vector<QString>& quantities,
                                     const std::vector<QString>& prices);
// Takes the booked prices of those rows as their records' 进价.
QString CostPriceUpdateBatch(const std::vector<TStorRow>& rows, const std::vector<QString>& prices,
                             const std::vector<size_t>& which);

// The window's caption, heading, quantity column, confirm button and success message.
struct TStorTexts {
    QString Caption;
    QString Heading;
    QString QuantityTitle;
    QString ConfirmButton;
    QString Success;
};
TStorTexts StorTexts(TStorKind kind);

// Movement history: page 0 stock in, 1 stock out, 2 stocktake.
QString HistoryBaseSql(int page);
// Where a page's rows hold the quantity it totals (the stocktake's: the difference 盘点数量 − 原库存), the
// unit price and the amount.
struct THistoryColumns {
    int Quantity;
    int Price;
    int Amount;
};
THistoryColumns HistoryColumns(int page);
// The totals of a page's rows: count, quantity and amount (quantity × 单价, rows without a price count 0), in
// exact currency.
struct THistoryTotals {
    int Count = 0;
    TCurrency Quantity;
    TCurrency Amount;
};
THistoryTotals HistoryTotals(const TResultSet& rows, int page);
// A moment as the engine's day number, to the second: days since 1899-12-30 with the time as fraction, in
// the shortest form with at most 15 significant digits.
QString DayNumberText(const QDateTime& moment);
// " and <end>>=CreateDate and CreateDate>=<begin> ".
QString PeriodCondition(const QDateTime& begin, const QDateTime& end);
// A page's movements in the order they were booked: by time, then by the movement's key, which sets every
// row apart (the result reads its last rows in the reversed order).
QString HistorySql(int page, const QDateTime& begin, const QDateTime& end, int groupIndex,
                   const QString& queryItem, const QString& queryText);
