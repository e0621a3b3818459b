/*
 * Reads and changes a group table of SelfIndex, ParentIndex and TypeName rows, whose name is given
 * at construction. Index 0 is the root and is left out of every read. Names are kept unique across
 * the whole table, and new indices are counted up from the current maximum. Deleting removes a
 * node and its descendants in one batch. Queries go through the shared gDbAccess result set, so
 * each method reads its rows before returning.
 */
#include "tree/TreeTable.h"

#include "common/UException.h"
#include "data/MD.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <utility>

const char* const PathSeparator = "->";

namespace {
const QString kNameExists = QStringLiteral("该名称已经存在，请重新输入！");
} // namespace

TTreeTable::TTreeTable(QString tableName) : m_tableName(std::move(tableName)) {}

// Returns every non-root row in ascending SelfIndex order.
std::vector<TTreeRow> TTreeTable::Rows() const {
    gDbAccess->OpenQuery(
        QStringLiteral(
            "select SelfIndex,ParentIndex,TypeName from %1 where SelfIndex <>0 order by SelfIndex asc")
            .arg(m_tableName));
    // Copied out at once: the shared result set is free again for whatever the caller runs next.
    std::vector<TTreeRow> rows;
    TResultSet* rs = gDbAccess->QueryData;
    for (rs->First(); !rs->Eof(); rs->Next())
        rows.push_back({rs->Fields(0).AsInteger(), rs->Fields(1).AsInteger(), rs->Fields(2).AsString()});
    return rows;
}

int TTreeTable::MaxSelfIndex() const {
    return QueryInt(QStringLiteral("select max(SelfIndex) from %1 ").arg(m_tableName));
}

bool TTreeTable::NameExists(const QString& name) const {
    gDbAccess->OpenQuery(
        QStringLiteral("select TypeName from %1 where SelfIndex <>0 and TypeName=?").arg(m_tableName),
        {name});
    // Compared here as well, so that the answer does not hang on how the engine compares text.
    TResultSet* rs = gDbAccess->QueryData;
    for (rs->First(); !rs->Eof(); rs->Next())
        if (rs->Fields(0).AsString() == name) return true;
    return false;
}

// Names must be unique across the table, not only among siblings. The new index is one above the
// larger of the current maximum and atLeast: a maximum of 7 with atLeast 10 gives 11, and a
// maximum of 12 gives 13.
TTreeRow TTreeTable::Add(int parentIndex, const QString& name, int atLeast) {
    if (NameExists(name)) throw EAppError(kNameExists);
    const TTreeRow row{std::max(MaxSelfIndex(), atLeast) + 1, parentIndex, name};
    ExecSql(QStringLiteral("insert into %1(SelfIndex,ParentIndex,TypeName) values (?,?,?)").arg(m_tableName),
            {row.SelfIndex, row.ParentIndex, row.TypeName});
    return row;
}

void TTreeTable::Rename(int selfIndex, const QString& name) {
    if (NameExists(name)) throw EAppError(kNameExists);
    ExecSql(QStringLiteral("update %1 set TypeName=? where SelfIndex=? ").arg(m_tableName),
            {name, selfIndex});
}

QList<int> TTreeTable::Subtree(const std::vector<TTreeRow>& rows, int selfIndex) {
    QMultiHash<int, int> children;
    for (const TTreeRow& row : rows)
        if (row.SelfIndex != row.ParentIndex) children.insert(row.ParentIndex, row.SelfIndex);
    // Breadth first; the set keeps a damaged table whose parents run in a circle from looping.
    QList<int> result{selfIndex};
    QSet<int> seen{selfIndex};
    // The result list doubles as the queue, and it starts with selfIndex itself.
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QList<int> below = children.values(result.at(i));
        for (auto it = below.crbegin(); it != below.crend(); ++it)
            if (!seen.contains(*it)) {
                seen.insert(*it);
                result << *it;
            }
    }
    return result;
}

// The root is refused. Everything else removes the node and every descendant found from the
// current rows, one bound delete per index, all in a single ExecSql batch, and returns the removed
// indices.
QList<int> TTreeTable::DeleteSubtree(int selfIndex) {
    if (selfIndex == 0) throw EAppError(QStringLiteral("不能删除根分组！"));
    const QList<int> removed = Subtree(Rows(), selfIndex);
    std::vector<TBoundStatement> batch;
    const QString sql = QStringLiteral("delete from %1 where SelfIndex=? ").arg(m_tableName);
    for (const int index : removed)
        batch.push_back({sql, {index}});
    ExecSql(batch);
    return removed;
}

QString TTreeTable::PathText(int selfIndex, const QString& rootCaption) const {
    QHash<int, TTreeRow> byIndex;
    for (const TTreeRow& row : Rows())
        if (!byIndex.contains(row.SelfIndex)) byIndex.insert(row.SelfIndex, row);
    QStringList names;
    QSet<int> seen;
    // A group whose parent is missing hangs under the root, as the tree shows it.
    for (int at = selfIndex; at != 0 && byIndex.contains(at) && !seen.contains(at);
         at = byIndex.value(at).ParentIndex) {
        seen.insert(at);
        names.prepend(byIndex.value(at).TypeName);
    }
    names.prepend(rootCaption);
    return names.join(QLatin1String(PathSeparator));
}
