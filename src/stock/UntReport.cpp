#include "stock/UntReport.h"

#include "data/JetFunctions.h"
#include "data/MD.h"
#include "stock/UntStor.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Up to this many goods given out in the period, their records are looked up one by one.
constexpr int kFewGoods = 2000;

// Amounts are summed as whole ten-thousandths: each product is rounded to the currency's four decimals
// before it is added, so the sum of whole numbers is exact and no binary fraction accumulates.
QString AmountSum(const QString& product) {
    return QStringLiteral("sum(round(%1*10000))").arg(product);
}

TCurrency Units(const TResultSet& rs, int row, int column) {
    if (rs.IsNull(row, column)) return {};
    return TCurrency::FromUnits(std::llround(rs.Value(row, column).toDouble()));
}

TCurrency Quantity(const TResultSet& rs, int row, int column) {
    TCurrency value;
    TCurrency::TryParse(rs.Text(row, column), value);
    return value;
}

// Movements of the goods in the query's group. For every group all movements count, those of goods deleted
// since included: what came in and went out did, and a year's movements are read in one pass of the dates.
QString MovementScope(const TReportQuery& q) {
    if (q.GroupIndex == 0) return QString();
    return QStringLiteral(" and a.GUID in (select GUID from Customer where TypeID=%1)").arg(q.GroupIndex);
}

// One table's stock of one day or month: a sum over a range of the date index, no grouping to sort.
QString PeriodSumSql(const char* table, const QDateTime& begin, const QDateTime& end, const TReportQuery& q) {
    return QStringLiteral("select sum(a.sl) as 数量,%1 as 金额 from %2 a where 1=1")
               .arg(AmountSum(QStringLiteral("a.sl*a.单价")), QLatin1String(table)) +
           PeriodCondition(begin, end) + MovementScope(q);
}

// Stock out per goods record; the quantity that has a price is what its 进价 is set against.
QString OutByGoodsSql(const TReportQuery& q) {
    return QStringLiteral(
               "select a.GUID,sum(a.sl) as 数量,%1 as 金额,sum(iif(a.单价 is null,0,a.sl)) as 计价数量 "
               "from StorOut a where 1=1")
               .arg(AmountSum(QStringLiteral("a.sl*a.单价"))) +
           PeriodCondition(q.Begin, q.End) + MovementScope(q) + QStringLiteral(" group by a.GUID");
}

// The goods the stock out is told by: code, name and 进价. Few goods given out are looked up by their GUIDs;
// for many, one pass over the catalogue is quicker than as many look-ups.
QString GoodsOfReportSql(const TReportQuery& q, bool many) {
    if (many) {
        QString sql = QStringLiteral("select GUID,商品编号,商品名称,进价 from Customer");
        if (q.GroupIndex != 0) sql += QStringLiteral(" where TypeID=%1").arg(q.GroupIndex);
        return sql;
    }
    return QStringLiteral(
               "select GUID,商品编号,商品名称,进价 from Customer where GUID in (select a.GUID from "
               "StorOut a where 1=1") +
           PeriodCondition(q.Begin, q.End) + MovementScope(q) + QLatin1Char(')');
}

// Summed per group index without a join; the few group names are looked up apart.
QString StockValueSql(const TReportQuery& q) {
    QString sql = QStringLiteral("select TypeID,%1 as 金额 from Customer where 进价 is not null")
                      .arg(AmountSum(QStringLiteral("库存*进价")));
    if (q.GroupIndex != 0) sql += QStringLiteral(" and TypeID=%1").arg(q.GroupIndex);
    return sql + QStringLiteral(" group by TypeID");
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
    QStringList sql;
    for (const char* table : {"StorIn", "StorOut"})
        for (size_t i = 0; i < report.Periods.size(); ++i) {
            const auto [begin, end] = PeriodRange(report, i, q);
            sql << PeriodSumSql(table, begin, end, q);
        }
    return sql;
}

void AddPeriodSums(TReport& report, const TReportQuery& q) {
    const QStringList sql = PeriodSums(report, q);
    const size_t n = report.Periods.size();
    for (size_t k = 0; k < size_t(sql.size()); ++k) {
        TResultSet rs(gDbAccess->Connection);
        gDbAccess->OpenInto(&rs, sql.at(qsizetype(k)));
        if (rs.RecordCount() == 0) continue;
        TReportPeriod& p = report.Periods[k % n];
        const bool in = k < n;
        (in ? p.InQuantity : p.OutQuantity) += Quantity(rs, 0, 0);
        (in ? p.InAmount : p.OutAmount) += Units(rs, 0, 1);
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
    TResultSet out(gDbAccess->Connection);
    gDbAccess->OpenInto(&out, OutByGoodsSql(q));
    TResultSet known(gDbAccess->Connection);
    gDbAccess->OpenInto(&known, GoodsOfReportSql(q, out.RecordCount() > kFewGoods));
    QHash<QString, int> byGuid;
    byGuid.reserve(known.RecordCount());
    for (int r = 0, n = known.RecordCount(); r < n; ++r)
        byGuid.insert(known.Text(r, 0), r);
    std::vector<TReportGoods> goods;
    goods.reserve(size_t(out.RecordCount()));
    for (int r = 0, n = out.RecordCount(); r < n; ++r) {
        const auto it = byGuid.constFind(out.Text(r, 0));
        // The ranking names goods; one deleted since has no name and no 进价 to set against.
        if (it == byGuid.constEnd()) continue;
        const TCurrency amount = Units(out, r, 2);
        goods.push_back(
            {out.Text(r, 0), known.Text(*it, 1), known.Text(*it, 2), Quantity(out, r, 1), amount});
        TCurrency cost;
        if (TCurrency::TryParse(known.Text(*it, 3), cost)) report.OutCost += cost.Times(Quantity(out, r, 3));
        report.OutAmount += amount;
    }
    report.Margin = report.OutAmount - report.OutCost;
    report.TopByQuantity = Top(goods, false);
    report.TopByAmount = Top(std::move(goods), true);
}

void AddStockValue(TReport& report, const TReportQuery& q) {
    TResultSet names(gDbAccess->Connection);
    gDbAccess->OpenInto(&names, QStringLiteral("select SelfIndex,TypeName from CustomerType"));
    QHash<int, QString> nameOf;
    for (int r = 0, n = names.RecordCount(); r < n; ++r)
        nameOf.insert(names.Value(r, 0).toInt(), names.Text(r, 1));
    TResultSet rs(gDbAccess->Connection);
    gDbAccess->OpenInto(&rs, StockValueSql(q));
    for (int r = 0, n = rs.RecordCount(); r < n; ++r) {
        const TCurrency value = Units(rs, r, 1);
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
    return PeriodSums(periods, query) +
           QStringList{OutByGoodsSql(query), GoodsOfReportSql(query, true), StockValueSql(query)};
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
