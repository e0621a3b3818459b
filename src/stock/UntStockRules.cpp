/*
 * Enforces the setting that forbids negative stock when goods go out, and builds the low-stock
 * list. CheckStockOut reads the SysSet flag, then calls StockShortages. StockShortages reads the
 * current stock of the goods being taken out and lists each line that would bring stock below
 * zero. StockShortageMessage turns that list into the text thrown as EAppError.
 */
#include "stock/UntStockRules.h"

#include "common/UException.h"
#include "data/MD.h"

#include <QHash>
#include <algorithm>

namespace {
// Bound values per statement, well below the engine's limit of placeholders.
constexpr size_t kChunk = 500;

// A null stock is shown as "0", matching the 0.0 used in the comparison.
QString StockText(const TResultSet& rs, int row) {
    return rs.IsNull(row, 3) ? QStringLiteral("0") : rs.Text(row, 3);
}
} // namespace

bool NegativeStockForbidden() {
    return QueryInt(QStringLiteral("select bNoNegative from SysSet")) != 0;
}

std::vector<TStockShortage> StockShortages(const std::vector<TStorRow>& rows,
                                           const std::vector<QString>& quantities) {
    std::vector<size_t> taking;
    // Only lines with a positive quantity are checked. Lines beyond the shorter of the two vectors
    // are ignored.
    for (size_t i = 0; i < rows.size() && i < quantities.size(); ++i)
        if (QuantityValue(quantities[i]) > 0) taking.push_back(i);
    struct TNow {
        QString Code, Name, Stock;
        double Value;
    };
    QHash<QString, TNow> now;
    TResultSet rs(gDbAccess->Connection);
    // Takes the GUIDs in batches of at most kChunk placeholders. For example, 1203 lines run three
    // statements of 500, 500 and 203.
    for (size_t start = 0; start < taking.size(); start += kChunk) {
        const size_t end = std::min(taking.size(), start + kChunk);
        QString sql = QStringLiteral("select GUID,商品编号,商品名称,库存 from Customer where GUID in (");
        QVariantList params;
        for (size_t k = start; k < end; ++k) {
            sql += k == start ? QStringLiteral("?") : QStringLiteral(",?");
            params << rows[taking[k]].Guid;
        }
        gDbAccess->OpenInto(&rs, sql + QLatin1Char(')'), params);
        for (int r = 0; r < rs.RecordCount(); ++r)
            now.insert(rs.Text(r, 0), {rs.Text(r, 1), rs.Text(r, 2), StockText(rs, r),
                                       rs.IsNull(r, 3) ? 0.0 : rs.Value(r, 3).toDouble()});
        rs.Close();
    }
    std::vector<TStockShortage> shortages;
    for (size_t i : taking) {
        const auto it = now.constFind(rows[i].Guid);
        // Goods deleted since the list was filled are not booked against anything: no stock to keep.
        if (it == now.constEnd()) continue;
        const int64_t n = QuantityValue(quantities[i]);
        // Stock 4 with quantity 5 gives -1, a shortage. Stock 5 with quantity 5 gives 0, which is
        // allowed.
        if (it->Value - double(n) < 0) shortages.push_back({it->Code, it->Name, it->Stock, n});
    }
    return shortages;
}

QString StockShortageMessage(const std::vector<TStockShortage>& shortages) {
    QString text = QStringLiteral("不允许负库存,以下商品库存不足,不能出货:");
    for (const TStockShortage& s : shortages)
        text += QStringLiteral("\n%1 %2: 现有库存 %3, 出货数量 %4")
                    .arg(s.Code, s.Name, s.Stock, QString::number(s.Quantity));
    return text;
}

void CheckStockOut(const std::vector<TStorRow>& rows, const std::vector<QString>& quantities) {
    if (!NegativeStockForbidden()) return;
    const std::vector<TStockShortage> shortages = StockShortages(rows, quantities);
    // Any shortage at all throws with every short line listed. When the setting is off, no stock
    // is read.
    if (!shortages.empty()) throw EAppError(StockShortageMessage(shortages));
}

// Lists goods with a positive 最低库存 whose stock, with null read as 0, is below it. 缺货数量 is the gap:
// minimum 10 with stock 3 gives 7. The left join keeps goods whose group is gone, with a null
// 所属分组. The largest gap comes first, then ties go by code.
QString LowStockListSql(int groupIndex) {
    QString sql = QStringLiteral(
        "select a.商品编号,a.商品名称,b.TypeName as 所属分组,a.库存,a.最低库存,"
        "a.最低库存-coalesce(a.库存,0) as 缺货数量 from Customer a left join CustomerType b on "
        "a.TypeID=b.SelfIndex where a.最低库存>0 and coalesce(a.库存,0)<a.最低库存 ");
    if (groupIndex != 0) sql += QStringLiteral(" and a.TypeID=") + QString::number(groupIndex);
    return sql + QStringLiteral(" order by 缺货数量 desc,a.商品编号 ");
}
