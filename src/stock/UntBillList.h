#pragma once
// What the history window's document page lists and opens: the documents of a period, the lines of one,
// and the people who book them.
#include "stock/UntStor.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// One row per document stamped in the period that has a line of goods directly in the group (0 = every
// group) matching the search: 单据号, 类型, 时间, 行数, 总数量, 经手人, 备注, 状态.
QString BillListSql(const QDateTime& begin, const QDateTime& end, int groupIndex, const QString& queryItem,
                    const QString& queryText);
// The lines of a document of kind, in the order booked, with one ? for its number. Lines of goods deleted
// since are listed without code and name.
QString BillLinesSql(TStorKind kind);

// The computer user's login name, the default person of a document.
QString LoginName();
// The people who booked documents before, the login name first.
QStringList KnownOperators();
