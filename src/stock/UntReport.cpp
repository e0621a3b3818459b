#include "stock/UntReport.h"

#include "data/JetFunctions.h"
#include "data/MD.h"
#include "goods/UntCustomer.h"
#include "stock/UntStor.h"

#include <QHash>

#include <algorithm>

namespace {

// Day or month sums of one statement: a compound statement of that many ranges stays well within what the
// engines take.
constexpr int kRangesPerStatement = 100;

TCurrency Quantity(const TResultSet& rs, int row, int column) {
    TCurrency value;
    TCurrency::TryParse(rs.Text(row, column), value);
    return value;
}

// Movements of the goods in the query's group. For every group all movements count, those of goods deleted
// since included: what came in and went out did.
QString MovementScope(const TReportQuery& q) {
    if (q.GroupIndex == 0) return QString();
    return QStringLiteral(" and a.GUID in (select GUID from Customer where TypeID=%1)").arg(q.GroupIndex);
}

const char* const kInOut[] = {"StorIn", "StorOut"};

// One table's movements of one day or month: a range of the date index, which holds the quantity and the
// price as well, so the sum reads no movement row; with a group, the goods index is walked per goods record.
QString RangeSumSql(int table, size_t at, const QDateTime& begin, const QDateTime& end,
                    const TReportQuery& q) {
    return QStringLiteral("select %1 as 表,%2 as 期,sum(a.sl) as 数量,%3 as 金额 from %4 a where 1=1")
               .arg(table)
               .arg(qulonglong(at))
               .arg(UnitsSumSql(QStringLiteral("a.sl*a.单价")), QLatin1String(kInOut[table])) +
           PeriodCondition(begin, end) + MovementScope(q);
}

// Whether the period holds most of the time the stock out spans (a year of a year's data, not a month of
// several years'): then its grouping walks the goods index, which is in the order it groups by and holds the
// date, instead of sorting the period's rows by goods.
bool MostOfTheStockOut(const TReportQuery& q) {
    TResultSet rs(gDbAccess->Connection);
    gDbAccess->OpenInto(
        &rs,
        QStringLiteral("select (select min(CreateDate) from StorOut),(select max(CreateDate) from StorOut)"));
    if (rs.RecordCount() == 0 || rs.IsNull(0, 0) || rs.IsNull(0, 1)) return false;
    const double first = rs.Value(0, 0).toDouble(), last = rs.Value(0, 1).toDouble();
    const double from = std::max(first, DateTimeToDays(q.Begin)), to = std::min(last, DateTimeToDays(q.End));
    return to - from >= (last - first) / 2;
}

// Stock out per goods record, with its goods record (goods deleted since have no name and no 进价 to set
// against, and are left out), grouped once: the 10 largest by quantity (排行 1) and by amount (排行 2) and
// the totals (排行 0: the amount, and the quantity that has a price at the goods' 进价) come from the same
// grouped rows.
QString OutByGoodsSql(const TReportQuery& q) {
    // A unary "+" keeps the engine from choosing the date index for the period's condition.
    const QString period = MostOfTheStockOut(q)
                               ? QStringLiteral(" and %1>=+a.CreateDate and +a.CreateDate>=%2 ")
                                     .arg(DayNumberText(q.End), DayNumberText(q.Begin))
                               : PeriodCondition(q.Begin, q.End);
    return QStringLiteral(
               "with g as (select o.GUID,c.商品编号,c.商品名称,o.数量,o.金额,round(o.计价数量*c.进价*10000) "
               "as 成本 from (select a.GUID,sum(a.sl) as 数量,coalesce(%1,0) as 金额,sum(iif(a.单价 is "
               "null,0,a.sl)) as 计价数量 from StorOut a where 1=1")
               .arg(UnitsSumSql(QStringLiteral("a.sl*a.单价"))) +
           period + MovementScope(q) +
           QStringLiteral(" group by a.GUID) o inner join Customer c on c.GUID=o.GUID) "
                          "select * from (select 1 as 排行,GUID,商品编号,商品名称,数量,金额 from g "
                          "order by 数量 desc,商品编号 limit 10) x "
                          "union all select * from (select 2,GUID,商品编号,商品名称,数量,金额 from g "
                          "order by 金额 desc,商品编号 limit 10) y "
                          "union all select 0,null,null,null,sum(金额),sum(成本) from g");
}

// Summed per group along the price index, which holds stock and group: "+0" keeps the engine from walking the
// group index for its order and reading every goods row. The few group names are looked up apart.
QString GroupValueSql(const TReportQuery& q) {
    QString sql = QStringLiteral("select TypeID+0 as 分组,%1 as 金额 from Customer where 进价 is not null")
                      .arg(UnitsSumSql(QStringLiteral("库存*进价")));
    if (q.GroupIndex != 0) sql += QStringLiteral(" and TypeID=%1").arg(q.GroupIndex);
    return sql + QStringLiteral(" group by TypeID+0");
}

void MakePeriods(TReport& report, const TReportQuery& q) {
    const QDate first = q.Begin.date(), last = q.End.date();
    report.ByMonth = first.daysTo(last) > kReportDaysByDay;
    if (!first.isValid() || !last.isValid() || first > last) return;
    if (report.ByMonth) {
        for (QDate m(first.year(), first.month(), 1); m <= last; m = m.addMonths(1))
            report.Periods.push_back({m, m.toString(QStringLiteral("yyyy-MM")), {}, {}, {}, {}});
    } else {
        // The day of the month, with its month where one begins: short enough for a month of bars.
        for (QDate d = first; d <= last; d = d.addDays(1))
            report.Periods.push_back(
                {d,
                 d == first || d.day() == 1 ? d.toString(QStringLiteral("M/d")) : QString::number(d.day()),
                 {},
                 {},
                 {},
                 {}});
    }
}

// The part of the query's period a day or month covers.
std::pair<QDateTime, QDateTime> PeriodRange(const TReport& report, size_t at, const TReportQuery& q) {
    const QDate first = report.Periods[at].First;
    const QDate last = report.ByMonth ? first.addMonths(1).addDays(-1) : first;
    const QDateTime begin(first, QTime(0, 0));
    const QDateTime end(last, QTime(23, 59, 59));
    return {std::max(begin, q.Begin), std::min(end, q.End)};
}

QStringList PeriodSums(const TReport& report, const TReportQuery& q) {
    QStringList ranges;
    for (int table = 0; table < 2; ++table)
        for (size_t i = 0; i < report.Periods.size(); ++i) {
            const auto [begin, end] = PeriodRange(report, i, q);
            ranges << RangeSumSql(table, i, begin, end, q);
        }
    QStringList sql;
    for (qsizetype i = 0; i < ranges.size(); i += kRangesPerStatement)
        sql << ranges.mid(i, kRangesPerStatement).join(QStringLiteral(" union all "));
    return sql;
}

void AddPeriodSums(TReport& report, const TReportQuery& q) {
    for (const QString& sql : PeriodSums(report, q)) {
        TResultSet rs(gDbAccess->Connection);
        gDbAccess->OpenInto(&rs, sql);
        for (int r = 0, n = rs.RecordCount(); r < n; ++r) {
            const size_t at = size_t(rs.Value(r, 1).toLongLong());
            if (at >= report.Periods.size()) continue;
            TReportPeriod& p = report.Periods[at];
            const bool in = rs.Value(r, 0).toInt() == 0;
            (in ? p.InQuantity : p.OutQuantity) += Quantity(rs, r, 2);
            (in ? p.InAmount : p.OutAmount) += UnitsSum(rs, r, 3);
        }
    }
}

std::vector<TReportGoods> Top(std::vector<TReportGoods> goods, bool byAmount) {
    const auto key = [byAmount](const TReportGoods& g) {
        return byAmount ? g.Amount.Units() : g.Quantity.Units();
    };
    std::stable_sort(goods.begin(), goods.end(), [&](const TReportGoods& a, const TReportGoods& b) {
        if (key(a) != key(b)) return key(a) > key(b);
        return a.Code < b.Code;
    });
    if (goods.size() > 10) goods.resize(10);
    return goods;
}

void AddOutByGoods(TReport& report, const TReportQuery& q) {
    TResultSet rs(gDbAccess->Connection);
    gDbAccess->OpenInto(&rs, OutByGoodsSql(q));
    std::vector<TReportGoods> byQuantity, byAmount;
    for (int r = 0, n = rs.RecordCount(); r < n; ++r) {
        const int list = rs.Value(r, 0).toInt();
        if (list == 0) {
            report.OutAmount = UnitsSum(rs, r, 4);
            report.OutCost = UnitsSum(rs, r, 5);
            continue;
        }
        (list == 1 ? byQuantity : byAmount)
            .push_back({rs.Text(r, 1), rs.Text(r, 2), rs.Text(r, 3), Quantity(rs, r, 4), UnitsSum(rs, r, 5)});
    }
    report.Margin = report.OutAmount - report.OutCost;
    // The ten came ranked; ranked again here so that ties go by code as in every other list of the program.
    report.TopByQuantity = Top(std::move(byQuantity), false);
    report.TopByAmount = Top(std::move(byAmount), true);
}

void AddStockValue(TReport& report, const TReportQuery& q) {
    TResultSet names(gDbAccess->Connection);
    gDbAccess->OpenInto(&names, QStringLiteral("select SelfIndex,TypeName from CustomerType"));
    QHash<int, QString> nameOf;
    for (int r = 0, n = names.RecordCount(); r < n; ++r)
        nameOf.insert(names.Value(r, 0).toInt(), names.Text(r, 1));
    TResultSet rs(gDbAccess->Connection);
    gDbAccess->OpenInto(&rs, GroupValueSql(q));
    for (int r = 0, n = rs.RecordCount(); r < n; ++r) {
        const TCurrency value = UnitsSum(rs, r, 1);
        // Goods of a group that is gone are not listed on the goods page either.
        const auto name = nameOf.constFind(rs.Value(r, 0).toInt());
        if (value != TCurrency() && name != nameOf.constEnd()) report.StockValue.push_back({*name, value});
    }
    std::stable_sort(report.StockValue.begin(), report.StockValue.end(),
                     [](const TReportGroupValue& a, const TReportGroupValue& b) {
                         return a.Value.Units() > b.Value.Units();
                     });
}

struct TMove {
    double Day;
    int Kind; // 0 in, 1 out, 2 stocktake
    TCurrency Quantity;
};

} // namespace

QStringList ReportStatements(const TReportQuery& query) {
    TReport periods;
    MakePeriods(periods, query);
    return PeriodSums(periods, query) + QStringList{OutByGoodsSql(query), GroupValueSql(query)};
}

TReport BuildReport(const TReportQuery& query, bool withStockValue) {
    TReport report;
    MakePeriods(report, query);
    AddPeriodSums(report, query);
    AddOutByGoods(report, query);
    if (withStockValue) AddStockValue(report, query);
    return report;
}

std::vector<TStockPoint> StockLine(const QString& guid, const QDateTime& begin, const QDateTime& end) {
    std::vector<TMove> moves;
    const char* const tables[] = {"StorIn", "StorOut", "StorOk"};
    const QString until = DayNumberText(end);
    for (int kind = 0; kind < 3; ++kind) {
        TResultSet rs(gDbAccess->Connection);
        gDbAccess->OpenInto(
            &rs,
            QStringLiteral("select CreateDate,sl from %1 where GUID=? and CreateDate<=%2 order by ID")
                .arg(QLatin1String(tables[kind]), until),
            {guid});
        for (int r = 0, n = rs.RecordCount(); r < n; ++r)
            moves.push_back({rs.Value(r, 0).toDouble(), kind, Quantity(rs, r, 1)});
    }
    // In time order; moves of one moment keep the order of their tables and rows.
    std::stable_sort(moves.begin(), moves.end(),
                     [](const TMove& a, const TMove& b) { return a.Day < b.Day; });
    const double from = DateTimeToDays(
        QDateTime(begin.date(), QTime(begin.time().hour(), begin.time().minute(), begin.time().second())));
    static const char* const names[] = {"进货 ", "出货 ", "盘点 "};
    std::vector<TStockPoint> line;
    TCurrency level;
    bool started = false;
    for (const TMove& m : moves) {
        if (!started && m.Day >= from) {
            line.push_back({begin, level, {}});
            started = true;
        }
        level = m.Kind == 0 ? level + m.Quantity : m.Kind == 1 ? level - m.Quantity : m.Quantity;
        if (started)
            line.push_back(
                {DaysToDateTime(m.Day), level, QString::fromUtf8(names[m.Kind]) + m.Quantity.ToString()});
    }
    if (!started) line.push_back({begin, level, {}});
    line.push_back({end, level, {}});
    return line;
}

TComputedTable InOutTable(const TReport& report) {
    TComputedTable t{
        {QStringLiteral("日期"), QStringLiteral("进货数量"), QStringLiteral("进货金额"),
         QStringLiteral("出货数量"), QStringLiteral("出货金额")},
        {TCellKind::Text, TCellKind::Number, TCellKind::Number, TCellKind::Number, TCellKind::Number},
        {}};
    TReportPeriod sum;
    for (const TReportPeriod& p : report.Periods) {
        t.Rows.push_back({report.ByMonth ? p.Label : p.First.toString(QStringLiteral("yyyy-MM-dd")),
                          p.InQuantity.ToString(), p.InAmount.ToString(), p.OutQuantity.ToString(),
                          p.OutAmount.ToString()});
        sum.InQuantity += p.InQuantity;
        sum.InAmount += p.InAmount;
        sum.OutQuantity += p.OutQuantity;
        sum.OutAmount += p.OutAmount;
    }
    t.Rows.push_back({QStringLiteral("合计"), sum.InQuantity.ToString(), sum.InAmount.ToString(),
                      sum.OutQuantity.ToString(), sum.OutAmount.ToString()});
    return t;
}

TComputedTable TopTable(const TReport& report) {
    TComputedTable t{{QStringLiteral("排行"), QStringLiteral("排名"), QStringLiteral("商品编号"),
                      QStringLiteral("商品名称"), QStringLiteral("出货数量"), QStringLiteral("出货金额")},
                     {TCellKind::Text, TCellKind::Number, TCellKind::Text, TCellKind::Text, TCellKind::Number,
                      TCellKind::Number},
                     {}};
    const auto add = [&t](const QString& by, const std::vector<TReportGoods>& goods) {
        for (size_t i = 0; i < goods.size(); ++i)
            t.Rows.push_back({by, QString::number(i + 1), goods[i].Code, goods[i].Name,
                              goods[i].Quantity.ToString(), goods[i].Amount.ToString()});
    };
    add(QStringLiteral("按数量"), report.TopByQuantity);
    add(QStringLiteral("按金额"), report.TopByAmount);
    return t;
}

TComputedTable ValueTable(const TReport& report) {
    TComputedTable t{{QStringLiteral("分组"), QStringLiteral("库存金额"), QStringLiteral("占比(%)")},
                     {TCellKind::Text, TCellKind::Number, TCellKind::Number},
                     {}};
    TCurrency total;
    for (const TReportGroupValue& g : report.StockValue)
        total += g.Value;
    for (const TReportGroupValue& g : report.StockValue) {
        const double share = total.Units() ? 100.0 * double(g.Value.Units()) / double(total.Units()) : 0.0;
        t.Rows.push_back({g.Group, g.Value.ToString(), QString::number(share, 'f', 2)});
    }
    t.Rows.push_back(
        {QStringLiteral("合计"), total.ToString(), total.Units() ? QStringLiteral("100") : QString()});
    return t;
}

TComputedTable StockTable(const std::vector<TStockPoint>& line) {
    TComputedTable t{{QStringLiteral("时间"), QStringLiteral("变动"), QStringLiteral("库存")},
                     {TCellKind::Date, TCellKind::Text, TCellKind::Number},
                     {}};
    for (const TStockPoint& p : line)
        t.Rows.push_back(
            {p.At.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), p.Change, p.Level.ToString()});
    return t;
}
