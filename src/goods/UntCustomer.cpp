/*
 * Holds the shared goods-record object gCustomer and the helpers that build the goods screens'
 * SQL. TCustomer's methods run statements through gDbAccess: LoadGoods reads one Customer row into
 * the public fields and then calls GroupName, which runs its own query through the same gDbAccess,
 * so the row is read completely before that call. The free functions return statement text or
 * bound statements for a save batch, or run aggregate queries; currency sums are done in the
 * engine as whole ten-thousandths and turned back into TCurrency to stay exact.
 */
#include "goods/UntCustomer.h"

#include "common/UntPublic.h"
#include "data/MD.h"
#include "fields/UntTitle.h"

#include <cmath>
#include <memory>

namespace {
// The object lives for the whole program; gCustomer below is defined after it in this file, so it
// is initialised after the instance exists.
std::unique_ptr<TCustomer> gCustomerInstance = std::make_unique<TCustomer>();
}

TCustomer* gCustomer = gCustomerInstance.get();

void TCustomer::FillQueryItems(QStringList& items) {
    items.clear();
    items << QStringLiteral("商品编号") << QStringLiteral("商品名称");
    // The user field names follow the two fixed columns.
    items << TitleNames();
}

void TCustomer::DeleteAndRefresh(const QString& sql) {
    // Set before the statement runs, so LastSql names it even if ExecSql fails.
    LastSql = sql;
    ExecSql(sql);
    // Before the goods page ever ran its query there is nothing to show again.
    if (!gDbAccess->GridData->CommandText.isEmpty()) gDbAccess->RefreshGrid();
    ShowInfo(QStringLiteral("删除成功！"));
}

void TCustomer::DeleteGoods(const QString& guid) {
    DeleteAndRefresh(QStringLiteral("delete from Customer where GUID='%1' ").arg(guid));
}

void TCustomer::DeleteGroupGoods(const QString& groupIndex) {
    // The group index is inserted as a bare number, without quotes.
    DeleteAndRefresh(QStringLiteral("delete from Customer where TypeID=%1 ").arg(groupIndex));
}

void TCustomer::LoadGoods(const QString& guid) {
    LastSql = QStringLiteral("select * from Customer where GUID='%1' ").arg(guid);
    gDbAccess->OpenQuery(LastSql);
    TResultSet* q = gDbAccess->QueryData;
    // When no row matches, every field below is zero or empty.
    const bool found = !q->Eof();
    TypeID = found ? q->FieldByName(QStringLiteral("TypeID")).AsInteger() : 0;
    GoodsCode = found ? q->FieldByName(QStringLiteral("商品编号")).AsString() : QString();
    GoodsName = found ? q->FieldByName(QStringLiteral("商品名称")).AsString() : QString();
    GoodsRemark = found ? q->FieldByName(QStringLiteral("备注")).AsString() : QString();
    MinStock = found ? q->FieldByName(QStringLiteral("最低库存")).AsInteger() : 0;
    const auto price = [&](const char* column) {
        const TField f = q->FieldByName(QString::fromUtf8(column));
        // A missing row or a NULL price gives an empty text rather than 0.
        return !found || f.IsNull() ? QString() : f.AsCurrency().ToString();
    };
    CostPrice = price("进价");
    SalePrice = price("售价");
    // Last, because GroupName runs a query through gDbAccess; with no row found this looks up
    // group 0.
    GroupText = GroupName(TypeID);
}

QString TCustomer::GroupName(int groupIndex) {
    const QString sql =
        QStringLiteral("select TypeName from CustomerType where Selfindex=%1 ").arg(groupIndex);
    gDbAccess->OpenQuery(sql);
    TResultSet* q = gDbAccess->QueryData;
    // No group row gives an empty name.
    return q->Eof() ? QString() : q->Fields(0).AsString();
}

QString GoodsInsertSql(const QString& guid, int groupIndex, const QString& code, const QString& name,
                       const QString& remark, const QString& columns, const QString& values) {
    // The five fixed values in column order; each text has its quotes doubled by QuotedSql.
    QString cols, vals = QStringLiteral("'%1',%2,'%3','%4','%5'")
                             .arg(QuotedSql(guid), QString::number(groupIndex), QuotedSql(code),
                                  QuotedSql(name), QuotedSql(remark));
    // User fields are appended after 备注: columns "Color" and values "'red'" give "...,备注,Color)
    // values (...,'red')".
    if (!columns.isEmpty()) {
        cols = QStringLiteral("[GUID],TypeID,商品编号,商品名称,备注,%1").arg(columns);
        vals += QLatin1Char(',') + values;
    } else {
        cols = QStringLiteral("[GUID],TypeID,商品编号,商品名称,备注 ");
    }
    return QStringLiteral("insert into Customer(") + cols + QStringLiteral(") values (") + vals +
           QLatin1Char(')');
}

QString GoodsUpdateSql(const QString& guid, int groupIndex, const QString& code, const QString& name,
                       const QString& remark, const QString& updateList) {
    const QString fixed =
        QStringLiteral("TypeID=%1,商品编号='%2',商品名称='%3',备注='%4' ")
            .arg(QString::number(groupIndex), QuotedSql(code), QuotedSql(name), QuotedSql(remark));
    // The user fields' assignments come first, then the fixed ones, joined by one comma.
    const QString set = updateList.isEmpty() ? fixed : updateList + QLatin1Char(',') + fixed;
    return QStringLiteral("update Customer set ") + set + QStringLiteral(" where GUID='") + guid +
           QStringLiteral("' ");
}

QString GoodsSelectSql(const QString& fieldNames, int groupIndex, const QString& queryItem,
                       const QString& queryText) {
    QString sql =
        fieldNames.isEmpty()
            ? QStringLiteral("select a.GUID,b.TypeName as 所属分组,商品编号,商品名称,库存,进价,售价,备注 "
                             "from Customer a, CustomerType b  where a.TypeID=b.SelfIndex ")
            : QStringLiteral("select a.GUID,b.TypeName as 所属分组,商品编号,商品名称,库存,进价,售价,") +
                  fieldNames +
                  QStringLiteral(",备注 from Customer a, CustomerType b  where a.TypeID=b.SelfIndex ");
    // Group 0 adds no group condition, so every group is listed.
    if (groupIndex != 0) sql += QStringLiteral(" and TypeID=") + QString::number(groupIndex);
    if (!queryText.trimmed().isEmpty())
        sql += QStringLiteral(" and ") + queryItem + LikeContainsSql(queryText) + QStringLiteral("  ");
    return sql;
}

TBoundStatement MinStockStatement(const QString& guid, int minStock) {
    // Values bind in placeholder order: the minimum, then the GUID.
    return {QStringLiteral("update Customer set 最低库存=? where GUID=?"), {minStock, guid}};
}

bool ParsePriceText(const QString& text, QString& out) {
    // Cleared first, so a false result always leaves out empty.
    out.clear();
    if (text.trimmed().isEmpty()) return true;
    TCurrency value;
    // Negative prices are refused like texts that are not numbers.
    if (!TCurrency::TryParse(text, value) || value.Units() < 0) return false;
    out = value.ToString();
    return true;
}

namespace {
// A price text as its bound value: none is NULL. Four decimals read back from the number as the same price.
QVariant PriceValue(const QString& text) {
    TCurrency value;
    if (text.isEmpty() || !TCurrency::TryParse(text, value)) return QVariant();
    return value.ToDouble();
}
} // namespace

// A text that is empty or does not parse binds as NULL.
TBoundStatement PriceStatement(const QString& guid, const QString& costPrice, const QString& salePrice) {
    return {QStringLiteral("update Customer set 进价=?,售价=? where GUID=?"),
            {PriceValue(costPrice), PriceValue(salePrice), guid}};
}

QString StockValueSql() {
    // Goods without 进价 are left out; a NULL 库存 makes its product NULL, which sum ignores.
    return QStringLiteral("select %1 from Customer where 进价 is not null ")
        .arg(UnitsSumSql(QStringLiteral("库存*进价")));
}

TCurrency StockValue() {
    TResultSet rs(gDbAccess->Connection);
    gDbAccess->OpenInto(&rs, StockValueSql());
    // A result with no row counts 0; a NULL sum is handled by UnitsSum.
    return rs.RecordCount() ? UnitsSum(rs, 0, 0) : TCurrency();
}

QString UnitsSumSql(const QString& product) {
    // 库存 3 at 进价 1.25 gives round(3*1.25*10000) = 37500 units.
    return QStringLiteral("sum(round(%1*10000))").arg(product);
}

TCurrency UnitsSum(const TResultSet& rs, int row, int column) {
    if (rs.IsNull(row, column)) return {};
    // The sum is read as a double and rounded to the nearest whole unit, so 37500 becomes
    // FromUnits(37500).
    return TCurrency::FromUnits(std::llround(rs.Value(row, column).toDouble()));
}

QStringList TakeUpgradeNotes() {
    TResultSet rs(gDbAccess->Connection);
    gDbAccess->OpenInto(&rs, QStringLiteral("select Note from UpgradeNotes where bShown=0 "));
    QStringList notes;
    for (int r = 0, n = rs.RecordCount(); r < n; ++r)
        notes << rs.Text(r, 0);
    // The result is closed before the update runs on the same connection.
    rs.Close();
    // Every unshown note is marked shown only when some were read, so an empty read runs no
    // update.
    if (!notes.isEmpty()) ExecSql(QStringLiteral("update UpgradeNotes set bShown=-1 where bShown=0 "));
    return notes;
}

QString StockValueCaption() {
    return QStringLiteral("库存金额：");
}

QString LikeContainsSql(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 4);
    // Each backslash, percent or underscore gets a backslash before it: "50%" becomes "50\%",
    // giving " like '%50\%%' escape '\'".
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // Quotes are doubled after the escaping, which adds no quotes of its own.
    return QStringLiteral(" like '%") + QuotedSql(escaped) + QStringLiteral("%' escape '\\'");
}

QString LowStockSql() {
    // A missing stock is treated as 0, so such goods count as low whenever they have a minimum.
    return QStringLiteral("select GUID from Customer where 最低库存>0 and coalesce(库存,0)<最低库存 ");
}

TCurrency StockTotal() {
    gDbAccess->OpenQuery(QStringLiteral("select sum(库存) from Customer "));
    TResultSet* q = gDbAccess->QueryData;
    // No row or a NULL sum gives zero.
    return q->Eof() || q->Fields(0).IsNull() ? TCurrency() : q->Fields(0).AsCurrency();
}

TCurrency SumColumn(const TResultSet& rows, int column) {
    // The summing is done by TResultSet::Sum.
    return rows.Sum(column);
}
