/*
 * Builds the SQL and data behind the document history: the list of documents, the lines of one
 * document, the people who booked them, and a printable document. BillListSql adds up each
 * document's line count and total quantity over the three movement tables through PerDocument. It
 * narrows the list by group or search text with an exists test over those same tables. BillPrintOf
 * runs BillLinesSql for the document's kind and reads its columns by position, so the column order
 * there and the indexes here must change together.
 */
#include "stock/UntBillList.h"

#include "data/Engine.h"
#include "data/MD.h"
#include "goods/UntCustomer.h"
#include "stock/UntBill.h"

#include <QDir>

namespace {

// The tables holding document lines. PerDocument and BillListSql's exists test both walk this
// list, so a fourth table added here counts in both.
const char* const kMovementTables[] = {"StorIn", "StorOut", "StorOk"};

// The three movement tables' rows of document a, each through its number's index.
QString PerDocument(const QString& expression) {
    QStringList parts;
    // Nz turns a table with no lines of the document, whose sum is null, into 0, so the added
    // total is never null. For example, sum(m.SL) with 5 in StorIn and no rows elsewhere gives
    // 5+0+0.
    for (const char* table : kMovementTables)
        parts << QStringLiteral("Nz((select %1 from %2 m where m.BillNo=a.BillNo),0)")
                     .arg(expression, QLatin1String(table));
    return parts.join(QLatin1Char('+'));
}

} // namespace

QString BillListSql(const QDateTime& begin, const QDateTime& end, int groupIndex, const QString& queryItem,
                    const QString& queryText) {
    // 类型 maps 'in' and 'out' and shows any other kind as 盘点. 状态 checks VoidOf before VoidedBy.
    // "where 1=1" lets every later condition start with " and ".
    QString sql =
        QStringLiteral("select a.BillNo as 单据号,IIf(a.Kind='in','进货',IIf(a.Kind='out','出货','盘点')) "
                       "as 类型,a.CreateDate as 时间,") +
        PerDocument(QStringLiteral("count(*)")) + QStringLiteral(" as 行数,") +
        PerDocument(QStringLiteral("sum(m.SL)")) +
        QStringLiteral(" as 总数量,a.Operator as 经手人,a.ReMark as 备注,"
                       "IIf(Nz(a.VoidOf,'')<>'','作废单',IIf(Nz(a.VoidedBy,'')<>'','已作废','正常')) as "
                       "状态 from Bills a where 1=1 ") +
        PeriodCondition(begin, end);
    QString goods;
    if (groupIndex != 0) goods += QStringLiteral(" and b.TypeID=") + QString::number(groupIndex);
    if (!queryText.trimmed().isEmpty())
        goods += QStringLiteral(" and ") + queryItem + LikeContainsSql(queryText) + QStringLiteral("  ");
    // A document qualifies when any line in any of the three tables joins a goods record meeting
    // every condition. With no conditions there is no join, so documents whose goods were deleted
    // still appear.
    if (!goods.isEmpty()) {
        QStringList any;
        for (const char* table : kMovementTables)
            any << QStringLiteral("exists (select 1 from %1 m,Customer b where m.BillNo=a.BillNo and "
                                  "m.GUID=b.GUID%2)")
                       .arg(QLatin1String(table), goods);
        sql += QStringLiteral(" and (") + any.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    return sql + QStringLiteral(" order by a.CreateDate,a.BillNo");
}

// The Ok case leaves the switch and falls to the stocktake statement. The left join keeps lines of
// deleted goods with null code and name. In every layout the price is the last column.
QString BillLinesSql(TStorKind kind) {
    switch (kind) {
    case TStorKind::In:
        return QStringLiteral(
            "select b.商品编号,b.商品名称,a.SL as 进货数量,a.单价 from StorIn a left join Customer b on "
            "a.GUID=b.GUID where a.BillNo=? order by a.ID");
    case TStorKind::Out:
        return QStringLiteral(
            "select b.商品编号,b.商品名称,a.SL as 出货数量,a.单价 from StorOut a left join Customer b "
            "on a.GUID=b.GUID where a.BillNo=? order by a.ID");
    case TStorKind::Ok:
        break;
    }
    return QStringLiteral(
        "select b.商品编号,b.商品名称,a.Oldsl as 原库存,a.SL as 盘点数量,a.SL-a.Oldsl as 盈亏,a.单价 "
        "from StorOk a left join Customer b on a.GUID=b.GUID where a.BillNo=? order by a.ID");
}

// Takes the first non-blank of USER, USERNAME and LOGNAME, trimmed, and otherwise the home
// directory's name.
QString LoginName() {
    for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty()) return value;
    }
    return QDir::home().dirName();
}

QStringList KnownOperators() {
    // The login name goes first. Operators from Bills follow in name order, skipping an exact
    // repeat of it. Empty operators are filtered out by the query.
    QStringList names = {LoginName()};
    TResultSet rs(gDbAccess->Connection);
    rs.Open(QStringLiteral("select distinct Operator from Bills where Operator<>'' order by Operator"));
    for (int i = 0; i < rs.RecordCount(); ++i)
        if (!names.contains(rs.Text(i, 0))) names << rs.Text(i, 0);
    return names;
}

TBillPrint BillPrintOf(TDatabase& db, const QString& billNo) {
    const TBillInfo bill = LoadBill(db, billNo);
    TBillPrint doc;
    doc.billNo = bill.BillNo;
    doc.kindCaption = BillKindCaption(bill.Kind);
    doc.operatorName = bill.Operator;
    doc.remark = bill.Remark;
    doc.when = bill.CreateDate;
    TResultSet rs(&db);
    rs.Open(BillLinesSql(bill.Kind), {billNo});
    // The stocktake's quantity is the count.
    const int qty = bill.Kind == TStorKind::Ok ? 3 : 2;
    for (int i = 0; i < rs.RecordCount(); ++i) {
        TBillPrintLine line;
        line.code = rs.Text(i, 0);
        line.name = rs.Text(i, 1);
        line.qty = rs.Value(i, qty).toDouble();
        const int price = rs.FieldCount() - 1;
        // A null or unparsable price leaves hasPrice false. withPrices turns on as soon as any
        // line has a price.
        if (!rs.IsNull(i, price) && TCurrency::TryParse(rs.Text(i, price), line.price)) {
            // Quantities are whole numbers: the amount is exact in the currency's units.
            line.hasPrice = true;
            // int64_t(line.qty) truncates. For example, qty 3 at a price of 250 units gives 750
            // units.
            line.amount = TCurrency::FromUnits(line.price.Units() * int64_t(line.qty));
            doc.withPrices = true;
        }
        doc.lines.push_back(line);
    }
    return doc;
}

// Uses the shared connection.
TBillPrint BillPrintOf(const QString& billNo) {
    return BillPrintOf(*gDbAccess->Connection, billNo);
}
