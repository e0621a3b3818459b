#pragma once
// The goods list of a stock document: the listed rows stay in the database and are read as they are shown;
// only the rows the user typed into are kept here, so that a document over every goods costs what a
// screenful costs.
#include "stock/UntStor.h"

#include <QAbstractTableModel>
#include <QHash>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TResultSet;

// The rows whose quantity or price was typed away from where it started, in list order, each with the values
// it showed when it was typed: all that a document books and checks.
struct TStorEdits {
    std::vector<TStorRow> Rows;
    std::vector<QString> Quantities;
    std::vector<QString> Prices;
};

// Columns: sGUID, 商品编号, 商品名称, 现有库存, the quantity, 单价, 备注.
class TStorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { ColGuid, ColCode, ColName, ColStock, ColQuantity, ColPrice, ColRemark, ColumnCount };

    TStorModel(TStorKind kind, const QString& quantityTitle, QObject* parent);
    ~TStorModel() override;

    // Lists the rows of a statement with StorSelectSql's columns; what was typed is dropped. A statement
    // that fails leaves the list as it was.
    void Fill(const QString& sql);
    // A listed row: as it showed when its quantity or price was first typed, else as read now.
    TStorRow Row(int row) const;
    // The row's texts as typed, else where they start: a quantity at 0, a stocktake's count at the stock
    // shown, a price at StartPrice.
    QString Quantity(int row) const;
    QString Price(int row) const;
    void SetQuantity(int row, const QString& text);
    void SetPrice(int row, const QString& text);
    // The row of a goods record, -1 when it is not listed. The first look-up after a fill reads the keys
    // of the list once.
    int RowOfGuid(const QString& guid) const;
    // Where listed rows are found read already (the goods the scanning read whole): once rows are looked up
    // by GUID, a row found there is shown as read then instead of from its window, so that a scan deep in
    // a long list reads no rows around it.
    void SetKnownRows(std::function<const TStorRow*(const QString& guid)> known) {
        m_known = std::move(known);
    }
    // Lists a goods record at the top (a scanned record of another group); returns its row, 0.
    int InsertTop(const TStorRow& row);
    // Some quantity differs from the text it started with.
    bool Changed() const;
    TStorEdits Edited() const;
    // Visits every row in list order, the listed ones read in one run of the statement; visit returns false
    // to stop. It must not fill the list again.
    void ForEachRow(const std::function<bool(int row, const TStorRow& values)>& visit) const;
    // Rows the engine handed over since the list was filled.
    int64_t RowsRead() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // A typed row: its values as shown then, so that a window read again later cannot change what the
    // user saw (a stocktake books against that stock, and is refused where another till changed it).
    struct TTyped {
        TStorRow Row;
        QString Quantity;
        QString Price;
    };
    QString StartQuantity(const TStorRow& row) const;
    int Listed() const;
    int Top() const { return int(m_top.size()); }
    TTyped& TypedAt(int row);
    const TTyped* FindTyped(int row) const;

    TStorKind m_kind;
    QString m_quantityTitle;
    std::unique_ptr<TResultSet> m_rs;
    // Records listed at the top since the fill, in the order they came: the last is row 0.
    std::vector<TStorRow> m_top;
    QHash<QString, int> m_topByGuid;
    // Typed rows by key: a row's number less the rows at the top, so that a row listed at the top
    // renumbers nothing kept, and the keys in order are the list's order.
    std::map<int, TTyped> m_typed;
    // Listed rows by GUID, read at the first look-up after a fill.
    mutable QHash<QString, int> m_byGuid;
    mutable std::vector<QString> m_guids; // the listed rows' GUIDs in list order, made with m_byGuid
    std::function<const TStorRow*(const QString&)> m_known;
    mutable bool m_byGuidMade = false;
};
