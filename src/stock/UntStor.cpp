/*
 * Builds the SQL and bound values that book stock in, stock out and stocktake documents against
 * Customer's 库存, and the queries and totals of the movement history. Booking first puts the rows
 * in GUID order, reads each quantity box with QuantityValue and skips rows that change nothing.
 * Each remaining row then gets a movement insert followed by a stock update. StorBooking writes
 * these as literal statement texts, StorBookingRows as values for one insert and one update, and
 * the batch functions join the texts with BatchSeparator. Stocktake rows also record guards that
 * point at their update, so the caller can check that exactly one record changed.
 */
#include "stock/UntStor.h"

#include "common/Currency.h"
#include "common/UException.h"
#include "data/JetFunctions.h"
#include "data/MD.h"
#include "data/TillBooking.h"
#include "goods/UntCustomer.h"

#include <algorithm>
#include <numeric>

namespace {

// Blank search text adds no condition. Otherwise the item is pasted in as it stands and followed
// by LikeContainsSql's test, so it must already be a column name the SQL accepts.
QString SearchCondition(const QString& queryItem, const QString& queryText) {
    if (queryText.trimmed().isEmpty()) return QString();
    return QStringLiteral(" and ") + queryItem + LikeContainsSql(queryText) + QStringLiteral("  ");
}

// A whole number in the range of the box (an optional leading minus sign, digits).
bool WholeNumber(const QString& text, int64_t& value) {
    // On top of toInt's own parse, the text must equal its trimmed form and carry no '+'. So "12"
    // and "-3" pass, while " 12" and "+12" are refused. A value outside int's range fails toInt.
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || text.trimmed() != text || text.startsWith(QLatin1Char('+'))) return false;
    value = n;
    return true;
}

} // namespace

// The fifth column is a literal 0, so the select list keeps a fixed shape. "where 1=1" lets every
// later condition begin with " and ". Group 0 adds no TypeID test, and any other group matches
// only its own TypeID.
QString StorSelectSql(int groupIndex, const QString& queryItem, const QString& queryText) {
    QString sql =
        QStringLiteral("select GUID,商品编号,商品名称,库存,0,备注,进价,售价 from Customer where 1=1 ");
    if (groupIndex != 0) sql += QStringLiteral(" and TypeID=") + QString::number(groupIndex);
    return sql + SearchCondition(queryItem, queryText);
}

// Any text that is not a plain whole number, including an empty box, reads as 0. In and out
// bookings skip such a row, while a stocktake compares it with the listed stock like any other
// count.
int64_t QuantityValue(const QString& text) {
    int64_t n = 0;
    return WholeNumber(text, n) ? n : 0;
}

// Uses the same reading as the booking, so {"3","x","-1"} sums to 2.
int64_t QuantitySum(const std::vector<QString>& quantities) {
    int64_t sum = 0;
    for (const QString& q : quantities)
        sum += QuantityValue(q);
    return sum;
}

namespace {

// The rows of a document in the order of their goods' GUIDs.
std::vector<size_t> GuidOrder(const std::vector<TStorRow>& rows, const std::vector<QString>& quantities) {
    // Only the first min(rows, quantities) entries are booked. stable_sort keeps list order among
    // rows with the same GUID.
    const size_t count = std::min(rows.size(), quantities.size());
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return rows[a].Guid < rows[b].Guid; });
    return order;
}

// Reads the listed stock text with the same strict rule. A throw here leaves the caller with no
// booking at all, because the booking under construction is local.
int64_t ListedStock(const TStorRow& row) {
    int64_t old = 0;
    if (!WholeNumber(row.Stock, old))
        throw EAppError(
            QStringLiteral("商品“%1”的现有库存“%2”不是有效的整数，不能盘点!").arg(row.Code, row.Stock));
    return old;
}

} // namespace

// Ok leaves the switch, so every kind reaches a return.
QString MovementTable(TStorKind kind) {
    switch (kind) {
    case TStorKind::In:
        return QStringLiteral("StorIn");
    case TStorKind::Out:
        return QStringLiteral("StorOut");
    case TStorKind::Ok:
        break;
    }
    return QStringLiteral("StorOk");
}

// Each Movements entry follows MovementColumns in order: {GUID, SL, 单价, BillNo}, with Oldsl after
// SL for a stocktake. Each Changes entry fills ChangeSql's placeholders: {n, guid} for in and out,
// and {n, guid, old} for a stocktake, where the last value is the guard on the old stock.
TStorBooking StorBookingRows(TStorKind kind, const std::vector<TStorRow>& rows,
                             const std::vector<QString>& quantities, const QString& billNo,
                             const std::vector<QString>& prices) {
    const std::vector<size_t> order = GuidOrder(rows, quantities);
    TStorBooking booking;
    // Here ok means the stocktake kind.
    const bool ok = kind == TStorKind::Ok;
    booking.MovementTable = MovementTable(kind);
    booking.MovementColumns =
        ok ? QStringList{QStringLiteral("GUID"), QStringLiteral("SL"), QStringLiteral("Oldsl"),
                         QStringLiteral("单价"), QStringLiteral("BillNo")}
           : QStringList{QStringLiteral("GUID"), QStringLiteral("SL"), QStringLiteral("单价"),
                         QStringLiteral("BillNo")};
    switch (kind) {
    case TStorKind::In:
        booking.ChangeSql = QStringLiteral("update Customer set 库存=库存+? where [GUID]=?");
        break;
    case TStorKind::Out:
        booking.ChangeSql = QStringLiteral("update Customer set 库存=库存-? where [GUID]=?");
        break;
    case TStorKind::Ok:
        booking.ChangeSql = QStringLiteral("update Customer set 库存=? where [GUID]=? and 库存=?");
        break;
    }
    // No number and no price are written as NULL, as a row that names neither column gets.
    const QVariant no = billNo.isEmpty() ? QVariant() : QVariant(billNo);
    booking.Movements.reserve(order.size());
    booking.Changes.reserve(order.size());
    for (const size_t i : order) {
        const qlonglong n = QuantityValue(quantities[i]);
        const QString& guid = rows[i].Guid;
        // A prices list shorter than the rows leaves the extra rows priceless, and they are
        // written as NULL.
        const QString priceText = i < prices.size() ? PriceText(prices[i]) : QString();
        const QVariant price = priceText.isEmpty() ? QVariant() : QVariant(priceText);
        if (!ok) {
            if (n == 0) continue;
            booking.Movements.push_back({guid, n, price, no});
            booking.Changes.push_back({n, guid});
            continue;
        }
        // For example, listed 10 and counted 10 books nothing. Counted 7 adds the movement {guid,
        // 7, 10, price, no} and the change "set 库存=7 where 库存=10".
        const qlonglong old = ListedStock(rows[i]);
        if (n == old) continue;
        booking.Movements.push_back({guid, n, old, price, no});
        // The index is taken before the push_back, so it names the change about to be added.
        booking.ChangeGuards.emplace_back(int(booking.Changes.size()),
                                          QStringLiteral("“%1 %2”").arg(rows[i].Code, rows[i].Name));
        booking.Changes.push_back({n, guid, old});
    }
    return booking;
}

// Everything goes into the statement text: GUID and quantity as they stand, the bill number
// through QuotedSql, and the price as PriceText's decimal form.
TStorBooking StorBooking(TStorKind kind, const std::vector<TStorRow>& rows,
                         const std::vector<QString>& quantities, const QString& billNo,
                         const std::vector<QString>& prices) {
    const std::vector<size_t> order = GuidOrder(rows, quantities);
    const size_t count = order.size();
    // The document's number, as an extra column of every movement row.
    const QString noColumn = billNo.isEmpty() ? QString() : QStringLiteral(",BillNo");
    const QString noValue =
        billNo.isEmpty() ? QString() : QStringLiteral(",'") + QuotedSql(billNo) + QLatin1Char('\'');
    TStorBooking booking;
    // Reserves room for at most two statements per row: the movement insert and its stock update.
    booking.Statements.reserve(int(count) * 2);
    for (const size_t i : order) {
        const int64_t n = QuantityValue(quantities[i]);
        const QString& guid = rows[i].Guid;
        const QString num = QString::number(n);
        const QString price = i < prices.size() ? PriceText(prices[i]) : QString();
        // A row without a price names no price column, as older rows were written.
        const QString priceColumn = price.isEmpty() ? QString() : QStringLiteral(",单价");
        const QString priceValue = price.isEmpty() ? QString() : QLatin1Char(',') + price;
        switch (kind) {
        case TStorKind::In:
            if (n == 0) continue;
            booking.Statements << QStringLiteral("insert into StorIn ([GUID],SL") + priceColumn + noColumn +
                                      QStringLiteral(") values ('") + guid + QStringLiteral("',") + num +
                                      priceValue + noValue + QStringLiteral(") ")
                               << QStringLiteral("update Customer set 库存=库存+") + num +
                                      QStringLiteral(" where [GUID]='") + guid + QStringLiteral("' ");
            break;
        case TStorKind::Out:
            if (n == 0) continue;
            booking.Statements << QStringLiteral("insert into StorOut ([GUID],SL") + priceColumn + noColumn +
                                      QStringLiteral(") values ('") + guid + QStringLiteral("',") + num +
                                      priceValue + noValue + QStringLiteral(") ")
                               // "库存--1" would start a comment: a negative quantity goes in parentheses.
                               << QStringLiteral("update Customer set 库存=库存-") +
                                      (n < 0 ? QLatin1Char('(') + num + QLatin1Char(')') : num) +
                                      QStringLiteral(" where [GUID]='") + guid + QStringLiteral("' ");
            break;
        case TStorKind::Ok: {
            // The listed stock only decides whether the row is booked. The insert below takes
            // Oldsl from the record's 库存 at the moment it runs.
            const int64_t old = ListedStock(rows[i]);
            if (n == old) continue;
            booking.Statements << QStringLiteral("insert into StorOk ([GUID],SL,Oldsl") + priceColumn +
                                      noColumn + QStringLiteral(") select [GUID],") + num +
                                      QStringLiteral(",库存") + priceValue + noValue +
                                      QStringLiteral(" from Customer where [GUID]='") + guid +
                                      QStringLiteral("' ");
            // Statements.size() is read before the update is appended, so the guard holds the
            // update's index. For the first changed row, the insert sits at 0 and the guard and
            // update at 1.
            booking.Guards.emplace_back(int(booking.Statements.size()),
                                        QStringLiteral("“%1 %2”").arg(rows[i].Code, rows[i].Name));
            // The where clause compares 库存 with the listed text. If another till has changed the
            // stock, the update touches no record and the guard catches it.
            booking.Statements << QStringLiteral("update Customer set 库存=") + num +
                                      QStringLiteral(" where [GUID]='") + guid +
                                      QStringLiteral("' and 库存=") + rows[i].Stock + QLatin1Char(' ');
            break;
        }
        }
    }
    return booking;
}

// Every statement, the first included, is preceded by the separator. A booking with nothing to do
// yields an empty text.
QString StorBookingBatch(TStorKind kind, const std::vector<TStorRow>& rows,
                         const std::vector<QString>& quantities, const QString& billNo) {
    static const QString sep = QString::fromLatin1(BatchSeparator);
    QString batch;
    for (const QString& statement : StorBooking(kind, rows, quantities, billNo).Statements)
        batch += sep + statement;
    return batch;
}

// Same join, with prices and no bill number.
QString StorBookingBatch(TStorKind kind, const std::vector<TStorRow>& rows,
                         const std::vector<QString>& quantities, const std::vector<QString>& prices) {
    static const QString sep = QString::fromLatin1(BatchSeparator);
    QString batch;
    for (const QString& statement : StorBooking(kind, rows, quantities, QString(), prices).Statements)
        batch += sep + statement;
    return batch;
}

// Blank or unparseable text gives an empty result, which the bookings treat as no price. Anything
// else comes back in TCurrency's own text form.
QString PriceText(const QString& text) {
    TCurrency value;
    if (text.trimmed().isEmpty() || !TCurrency::TryParse(text, value)) return QString();
    return value.ToString();
}

QString StartPrice(TStorKind kind, const TStorRow& row) {
    return kind == TStorKind::Out ? row.SalePrice : row.CostPrice;
}

// Only indices inside all three lists are looked at, and rows with quantity 0 or no valid price
// are skipped. A row is listed when its record has no 进价, its 进价 does not parse, or the two differ
// as TCurrency values rather than as text.
std::vector<size_t> NewCostPriceRows(const std::vector<TStorRow>& rows,
                                     const std::vector<QString>& quantities,
                                     const std::vector<QString>& prices) {
    std::vector<size_t> out;
    for (size_t i = 0; i < rows.size() && i < quantities.size() && i < prices.size(); ++i) {
        const QString price = PriceText(prices[i]);
        if (QuantityValue(quantities[i]) == 0 || price.isEmpty()) continue;
        TCurrency typed, known;
        // The result is not checked because price already came through PriceText, which parsed it.
        TCurrency::TryParse(price, typed);
        if (rows[i].CostPrice.isEmpty() || !TCurrency::TryParse(rows[i].CostPrice, known) || known != typed)
            out.push_back(i);
    }
    return out;
}

// Indices outside rows or prices, and rows whose price is not valid, are skipped. Each update gets
// its own separator in front.
QString CostPriceUpdateBatch(const std::vector<TStorRow>& rows, const std::vector<QString>& prices,
                             const std::vector<size_t>& which) {
    static const QString sep = QString::fromLatin1(BatchSeparator);
    QString batch;
    for (const size_t i : which)
        if (i < rows.size() && i < prices.size() && !PriceText(prices[i]).isEmpty())
            batch += sep + QStringLiteral("update Customer set 进价=") + PriceText(prices[i]) +
                     QStringLiteral(" where [GUID]='") + rows[i].Guid + QStringLiteral("' ");
    return batch;
}

// Ok leaves the switch and falls to the stocktake texts.
TStorTexts StorTexts(TStorKind kind) {
    switch (kind) {
    case TStorKind::In:
        return {QStringLiteral("商品进货"), QStringLiteral("商  品  进  货"), QStringLiteral("进货数量"),
                QStringLiteral("确定进货(&S)"), QStringLiteral("进货成功!")};
    case TStorKind::Out:
        return {QStringLiteral("商品出货"), QStringLiteral("商  品  出  货"), QStringLiteral("出货数量"),
                QStringLiteral("确定出货(&S)"), QStringLiteral("出货成功!")};
    case TStorKind::Ok:
        break;
    }
    return {QStringLiteral("商品盘点"), QStringLiteral("商  品  盘  点"), QStringLiteral("盘点数量"),
            QStringLiteral("确定盘点(&S)"), QStringLiteral("盘点成功!")};
}

// Page 0 is stock in, 1 is stock out, and any other page is the stocktake. Amounts are rounded to
// four decimals, and the stocktake prices the difference sl−Oldsl.
QString HistoryBaseSql(int page) {
    switch (page) {
    case 0:
        return QStringLiteral(
            "select b.商品编号,b.商品名称,a.sl as 进货数量,a.单价,round(a.sl*a.单价,4) as 金额,"
            "a.CreateDate as 进货时间  from StorIn a,Customer b where a.GUID=b.GUID  ");
    case 1:
        return QStringLiteral(
            "select b.商品编号,b.商品名称,a.sl as 出货数量,a.单价,round(a.sl*a.单价,4) as 金额,"
            "a.CreateDate as 出货时间  from StorOut a,Customer b where a.GUID=b.GUID  ");
    default:
        return QStringLiteral(
            "select b.商品编号,b.商品名称,a.Oldsl as 原库存,a.sl as 盘点数量,a.sl-a.Oldsl as "
            "差异数量,a.单价,round((a.sl-a.Oldsl)*a.单价,4) as 差异金额,a.CreateDate as 盘点时间  from "
            "StorOk a,Customer b where a.GUID=b.GUID  ");
    }
}

// These are indices into HistoryBaseSql's select lists. Pages 0 and 1 hold sl, 单价 and 金额 at 2, 3
// and 4. The stocktake holds 差异数量, 单价 and 差异金额 at 4, 5 and 6. Every page other than 2 uses the
// first layout.
THistoryColumns HistoryColumns(int page) {
    if (page == 2) return {4, 5, 6};
    return {2, 3, 4};
}

THistoryTotals HistoryTotals(const TResultSet& rows, int page) {
    const THistoryColumns c = HistoryColumns(page);
    THistoryTotals totals;
    totals.Count = rows.RecordCount();
    // The engine's exact sums: each amount is already rounded to the currency's four decimals, so adding them
    // in whole units gives no binary fractions, and a year of rows is never walked.
    const std::vector<TCurrency> sums = rows.Sums({c.Quantity, c.Amount});
    // Sums answers in the order asked: quantity first, then amount. The Price column is not used
    // here.
    totals.Quantity = sums[0];
    totals.Amount = sums[1];
    return totals;
}

QString DayNumberText(const QDateTime& moment) {
    const QTime t = moment.time();
    // Milliseconds are dropped, so 10:15:30.750 and 10:15:30.000 give the same day number.
    const QDateTime second(moment.date(), QTime(t.hour(), t.minute(), t.second()));
    return QString::number(DateTimeToDays(second), 'g', 15);
}

QString PeriodCondition(const QDateTime& begin, const QDateTime& end) {
    // Both ends are inclusive, and the end is compared first.
    return QStringLiteral(" and ") + DayNumberText(end) + QStringLiteral(">=CreateDate and CreateDate>=") +
           DayNumberText(begin) + QLatin1Char(' ');
}

QString HistorySql(int page, const QDateTime& begin, const QDateTime& end, int groupIndex,
                   const QString& queryItem, const QString& queryText) {
    QString sql = HistoryBaseSql(page) + PeriodCondition(begin, end);
    if (groupIndex != 0) sql += QStringLiteral(" and b.TypeID=") + QString::number(groupIndex);
    // Rows with the same CreateDate are ordered by a.ID.
    return sql + SearchCondition(queryItem, queryText) + QStringLiteral(" order by a.CreateDate, a.ID");
}
