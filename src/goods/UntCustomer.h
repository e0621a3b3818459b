#pragma once
// Goods records: the statements on one row of Customer that the goods screens share.
#include "common/Currency.h"

#include <QString>
#include <QStringList>

class TResultSet;
struct TBoundStatement;

class TCustomer {
public:
    // The record last read by LoadGoods.
    int TypeID = 0;
    QString GroupText;
    QString GoodsCode;
    QString GoodsName;
    QString GoodsRemark;
    int MinStock = 0;  // 最低库存; 0 = no minimum
    QString CostPrice; // 进价 as text, empty when the record has none
    QString SalePrice; // 售价 likewise
    QString LastSql;

    // Empties items, then "商品编号", "商品名称" and every user field name in stored order.
    void FillQueryItems(QStringList& items);
    // Deletes one record, re-runs the goods grid's query and shows "删除成功！".
    void DeleteGoods(const QString& guid);
    // Deletes every record of a group (index as decimal text), re-runs the grid's query, shows "删除成功！".
    void DeleteGroupGoods(const QString& groupIndex);
    void LoadGoods(const QString& guid);
    // The group's name; empty when the group has no row.
    QString GroupName(int groupIndex);

private:
    void DeleteAndRefresh(const QString& sql);
};

extern TCustomer* gCustomer;

// The statements of the goods entry dialogs. Texts go between quotes with their single quotes doubled;
// columns/values and updateList are the user fields' parts (empty when there are no user fields).
QString GoodsInsertSql(const QString& guid, int groupIndex, const QString& code, const QString& name,
                       const QString& remark, const QString& columns, const QString& values);
QString GoodsUpdateSql(const QString& guid, int groupIndex, const QString& code, const QString& name,
                       const QString& remark, const QString& updateList);

// Sets a goods record's minimum stock (0 = none); run in the batch that saves the record.
TBoundStatement MinStockStatement(const QString& guid, int minStock);

// A price as typed: empty is no price (true, out empty); a number of at least 0 is the price with at most
// four decimals; anything else is false.
bool ParsePriceText(const QString& text, QString& out);
// Sets a goods record's 进价 and 售价 (texts as ParsePriceText gives them; empty = none); run in the batch
// that saves the record.
TBoundStatement PriceStatement(const QString& guid, const QString& costPrice, const QString& salePrice);
// The value of all goods in stock: the sum of 库存 × 进价 in exact currency (goods without a price count 0),
// one sum in the engine.
TCurrency StockValue();
// The statement StockValue runs.
QString StockValueSql();
// "sum(round(<product>*10000))": products each rounded to the currency's four decimals and summed in the
// engine as whole ten-thousandths, so that no binary fraction accumulates; read with UnitsSum.
QString UnitsSumSql(const QString& product);
// A result's cell holding such a sum, as currency; no rows summed (NULL) is 0.
TCurrency UnitsSum(const TResultSet& rs, int row, int column);
// "库存金额：", the caption of the stock value in the goods page's status bar.
QString StockValueCaption();

// The notes the upgrade of the data file left for the owner (goods whose old price text was no number), not
// shown before; they count as shown from now on.
QStringList TakeUpgradeNotes();

// " like '%text%' escape '\'": matches values that hold the text as typed, its "%", "_" and "\" included,
// in any letter case; single quotes are doubled.
QString LikeContainsSql(const QString& text);

// The goods list of the goods page: fieldNames are the user field names joined by "," (may be empty);
// groupIndex 0 lists every group; a queryText of blanks only adds no search condition. The search text's
// single quotes are doubled; queryItem is a column name taken from the page's list and goes in as it is.
QString GoodsSelectSql(const QString& fieldNames, int groupIndex, const QString& queryItem,
                       const QString& queryText);

// Goods of the whole file whose stock is below their minimum (a minimum of 0 is none; no stock counts 0).
QString LowStockSql();

// The stock of all goods in the file, whatever is shown: "select sum(库存) from Customer "; 0 without goods.
TCurrency StockTotal();
// The sum of one column over all rows of a result in exact currency arithmetic (the engine's, for rows read
// as shown); a text that is not a number counts 0.
TCurrency SumColumn(const TResultSet& rows, int column);
