/*
 * Serves a stock document's goods list to a Qt view from three sources. Listed rows stay in a
 * TResultSet and are read by position when asked. Rows added by InsertTop sit above them, newest
 * at row 0. Rows the user typed into keep a copy of their values in m_typed. Fill resets all of
 * this and must come first. Row, Quantity and Price pick the source for each row in a fixed order,
 * and data, setData and Edited all go through them. RowOfGuid builds its GUID index lazily, and
 * that index is also what lets Row use the known rows.
 */
#include "stock/StorModel.h"

#include "common/UException.h"
#include "data/Engine.h"
#include "data/MD.h"

namespace {

// A row of StorSelectSql as a document lists it.
TStorRow ListedRow(const TResultSet& rs, int row) {
    // Result column 4 is not taken here; columns 6 and 7 pass through PriceText.
    return {rs.Text(row, 0),           rs.Text(row, 1), rs.Text(row, 2),
            rs.Text(row, 3),           rs.Text(row, 5), PriceText(rs.Text(row, 6)),
            PriceText(rs.Text(row, 7))};
}

} // namespace

TStorModel::TStorModel(TStorKind kind, const QString& quantityTitle, QObject* parent)
    : QAbstractTableModel(parent), m_kind(kind), m_quantityTitle(quantityTitle) {}

TStorModel::~TStorModel() = default;

void TStorModel::Fill(const QString& sql) {
    auto rs = std::make_unique<TResultSet>(gDbAccess->Connection);
    rs->ReadAsShown = true;
    // The result set is opened before beginResetModel, so a statement that throws leaves the old
    // rows and no reset begun without its end.
    gDbAccess->OpenInto(rs.get(), sql);
    // Rows closed under the list (the connection closing) leave it empty, and the view is told.
    rs->Subscribe([this] {
        beginResetModel();
        endResetModel();
    });
    beginResetModel();
    m_rs = std::move(rs);
    m_top.clear();
    m_topByGuid.clear();
    m_typed.clear();
    m_byGuid.clear();
    m_guids.clear();
    // The GUID index belongs to the old rows, so it is marked stale and RowOfGuid rebuilds it on
    // the next look-up.
    m_byGuidMade = false;
    endResetModel();
}

int TStorModel::Listed() const {
    // With no result set or a closed one, only the top rows count.
    return m_rs && m_rs->Active() ? m_rs->RecordCount() : 0;
}

QString TStorModel::StartQuantity(const TStorRow& row) const {
    // The count starts at the stock as shown.
    return m_kind == TStorKind::Ok ? row.Stock : QStringLiteral("0");
}

const TStorModel::TTyped* TStorModel::FindTyped(int row) const {
    const auto it = m_typed.find(row - Top());
    return it == m_typed.end() ? nullptr : &it->second;
}

// Keys stay fixed as rows go on top. With Top()=2, row 0 has key -2; after one more InsertTop that
// row is row 1, and 1-3 is still -2.
TStorModel::TTyped& TStorModel::TypedAt(int row) {
    const int key = row - Top();
    auto it = m_typed.find(key);
    if (it == m_typed.end()) {
        TStorRow values = Row(row);
        const QString quantity = StartQuantity(values);
        const QString price = StartPrice(m_kind, values);
        // The row is copied on the first write only, so later reads of its window cannot change
        // what the user saw.
        it = m_typed.emplace(key, TTyped{std::move(values), quantity, price}).first;
    }
    return it->second;
}

TStorRow TStorModel::Row(int row) const {
    if (const TTyped* typed = FindTyped(row)) return typed->Row;
    // m_top is in arrival order and is read backwards. With three records inserted, row 0 is
    // m_top[2].
    if (row < Top()) return m_top[size_t(Top() - 1 - row)];
    const int listed = row - Top();
    // m_guids is filled only by RowOfGuid, so known rows are consulted only after a look-up has
    // read the keys.
    if (m_known && listed < int(m_guids.size()))
        if (const TStorRow* known = m_known(m_guids[size_t(listed)])) return *known;
    return ListedRow(*m_rs, listed);
}

QString TStorModel::Quantity(int row) const {
    if (const TTyped* typed = FindTyped(row)) return typed->Quantity;
    // Only a count starts from the row's own values; a quantity needs no read of the row.
    return m_kind == TStorKind::Ok ? StartQuantity(Row(row)) : QStringLiteral("0");
}

QString TStorModel::Price(int row) const {
    if (const TTyped* typed = FindTyped(row)) return typed->Price;
    return StartPrice(m_kind, Row(row));
}

void TStorModel::SetQuantity(int row, const QString& text) {
    // An unchanged text makes no m_typed entry, so rows that are merely clicked through stay
    // unread and out of Edited.
    if (row < 0 || row >= rowCount() || Quantity(row) == text) return;
    TypedAt(row).Quantity = text;
    const QModelIndex cell = index(row, ColQuantity);
    emit dataChanged(cell, cell);
}

void TStorModel::SetPrice(int row, const QString& text) {
    if (row < 0 || row >= rowCount() || Price(row) == text) return;
    TypedAt(row).Price = text;
    const QModelIndex cell = index(row, ColPrice);
    emit dataChanged(cell, cell);
}

int TStorModel::RowOfGuid(const QString& guid) const {
    const auto top = m_topByGuid.constFind(guid);
    // The stored value is the record's arrival index. Two inserts give indexes 0 and 1; with
    // Top()=2, the second maps to 2-1-1=0.
    if (top != m_topByGuid.constEnd()) return Top() - 1 - *top;
    if (!m_byGuidMade && Listed() > 0) {
        m_byGuid.clear();
        m_byGuid.reserve(Listed());
        std::vector<QString> guids;
        guids.reserve(size_t(Listed()));
        // One full scan fills both the map and the GUID list used by Row. A GUID listed twice maps
        // to its first row.
        m_rs->Scan([&](int r) {
            guids.push_back(m_rs->Text(r, 0));
            if (!m_byGuid.contains(guids.back())) m_byGuid.insert(guids.back(), r); // the first row wins
            return true;
        });
        m_guids = std::move(guids);
        m_byGuidMade = true;
    }
    const auto it = m_byGuid.constFind(guid);
    return it == m_byGuid.constEnd() ? -1 : *it + Top();
}

int TStorModel::InsertTop(const TStorRow& row) {
    beginInsertRows({}, 0, 0);
    // QHash::insert replaces an earlier entry, so a GUID inserted twice at the top resolves to its
    // latest copy.
    m_topByGuid.insert(row.Guid, Top());
    m_top.push_back(row);
    endInsertRows();
    return 0;
}

bool TStorModel::Changed() const {
    for (const auto& [key, typed] : m_typed)
        if (typed.Quantity != StartQuantity(typed.Row)) return true;
    return false;
}

TStorEdits TStorModel::Edited() const {
    TStorEdits edits;
    for (const auto& [key, typed] : m_typed) {
        // A row typed and then typed back to where it started is left out.
        if (typed.Quantity == StartQuantity(typed.Row) && typed.Price == StartPrice(m_kind, typed.Row))
            continue;
        edits.Rows.push_back(typed.Row);
        edits.Quantities.push_back(typed.Quantity);
        edits.Prices.push_back(typed.Price);
    }
    return edits;
}

void TStorModel::ForEachRow(const std::function<bool(int row, const TStorRow& values)>& visit) const {
    for (int row = 0; row < Top(); ++row)
        if (!visit(row, Row(row))) return;
    if (Listed() == 0) return;
    const int top = Top();
    // Scan gives result-set positions, which are shifted by the top rows. Row still prefers typed
    // copies and known rows over the scanned values.
    m_rs->Scan([&](int r) { return visit(r + top, Row(r + top)); });
}

int64_t TStorModel::RowsRead() const {
    return m_rs ? m_rs->RowsRead() : 0;
}

int TStorModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Top() + Listed();
}
int TStorModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TStorModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == ColName || index.column() == ColQuantity || index.column() == ColPrice
                   ? QVariant(int(Qt::AlignCenter))
                   : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // Rows are read here, inside the view's painting: a row that cannot be read any more (the connection
    // closed, rows deleted since the count) shows empty rather than ending the paint.
    try {
        // Quantity and price come from the typed texts or their start values, so they never need a
        // whole row unless the kind is a stocktake.
        switch (index.column()) {
        case ColQuantity:
            return Quantity(index.row());
        case ColPrice:
            return Price(index.row());
        default:
            break;
        }
        const TStorRow r = Row(index.row());
        switch (index.column()) {
        case ColGuid:
            return r.Guid;
        case ColCode:
            return r.Code;
        case ColName:
            return r.Name;
        case ColStock:
            return r.Stock;
        case ColRemark:
            return r.Remark;
        default:
            return {};
        }
    } catch (const EAppError&) {
        return {};
    }
}

bool TStorModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || (index.column() != ColQuantity && index.column() != ColPrice)) return false;
    // A box left on a row that cannot be read any more keeps nothing; the user is told why.
    Guard([&] {
        if (index.column() == ColQuantity)
            SetQuantity(index.row(), value.toString());
        else
            SetPrice(index.row(), value.toString());
    });
    return true;
}

Qt::ItemFlags TStorModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the quantity and price cells open an editor; setData refuses every other column.
    if (index.column() == ColQuantity || index.column() == ColPrice) f |= Qt::ItemIsEditable;
    return f;
}

QVariant TStorModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The fifth title is empty because that column's header is m_quantityTitle, which is returned
    // first.
    static const char* const titles[] = {"sGUID", "商品编号", "商品名称", "现有库存", "", "单价", "备注"};
    if (section == ColQuantity) return m_quantityTitle;
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}
