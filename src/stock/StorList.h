#pragma once
// The goods list of a stock document: the rows read when the list was filled and one quantity per row, held
// by a model and typed into one numeric box at a time, so that a document of any size stays light.
#include "controls/CardFloatIntEdit.h"
#include "stock/UntStor.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <vector>

// Columns: sGUID, 商品编号, 商品名称, 现有库存, the quantity, 单价, 备注.
class TStorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { ColGuid, ColCode, ColName, ColStock, ColQuantity, ColPrice, ColRemark, ColumnCount };

    TStorModel(const QString& quantityTitle, QObject* parent);

    // Replaces the rows; every quantity starts at its start text, every price at its own (none when missing).
    void SetRows(std::vector<TStorRow> rows, std::vector<QString> starts, std::vector<QString> prices = {});
    const std::vector<TStorRow>& Rows() const { return m_rows; }
    const std::vector<QString>& Quantities() const { return m_quantities; }
    const std::vector<QString>& Prices() const { return m_prices; }
    void SetQuantity(int row, const QString& text);
    void SetPrice(int row, const QString& text);
    // The row of a goods record, -1 when it is not listed.
    int RowOfGuid(const QString& guid) const;
    // Lists a goods record at the top (a scanned record of another group); returns its row, 0.
    int InsertTop(const TStorRow& row, const QString& start, const QString& price = {});
    // Some quantity differs from the text it started with.
    bool Changed() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString m_quantityTitle;
    std::vector<TStorRow> m_rows;
    std::vector<QString> m_quantities;
    std::vector<QString> m_starts;
    std::vector<QString> m_prices;
    // Rows by GUID, made at the first look-up after a fill: a row is its value plus m_shift, the number of
    // rows inserted at the top since, so an insertion does not renumber the others.
    mutable QHash<QString, int> m_byGuid;
    mutable bool m_byGuidMade = false;
    int m_shift = 0;
};

// Edits a quantity in a numeric box for whole numbers (or a price, in one for decimals that may stay empty);
// Enter and Down ask for the next row, Up for the previous one, Right at the end of the text for the next
// column and Left at its start for the previous one; Tab and Shift+Tab leave the list, Esc cancels the
// window.
class TQuantityDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TQuantityDelegate(QObject* parent, TTextType type = TTextType::IntegerText)
        : QStyledItemDelegate(parent), m_type(type) {}
    TTextType TextType() const { return m_type; }
    // The text a box leaves behind: repaired as on leaving; an emptied price stays empty.
    QString Repaired(const QString& text) const;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Stores the text repaired as on leaving the box.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // Quantity cells look like the box they turn into.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

signals:
    // Digits typed in a row, more than a quantity holds, ended by Enter: a scanner's code, not a quantity.
    // The box has its text from before the digits back.
    void ScanTyped(const QString& code) const;
    void MoveRequested(QWidget* editor, int delta) const;
    void ColumnRequested(QWidget* editor, int delta) const;
    void LeaveRequested(bool forward) const;
    void CancelRequested() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTextType m_type;
    // The digits typed in a row into the open box, and the box's text before the first of them.
    QPointer<QObject> m_runBox;
    QString m_run;
    QString m_runStart;
};

class TStorListView : public QTableView {
    Q_OBJECT
public:
    explicit TStorListView(QWidget* parent = nullptr);
    void SetStorModel(TStorModel* model);
    TStorModel* StorModel() const { return m_model; }

    // The quantity box of a row: opens it there with the focus.
    void EditRow(int row);
    // The box of a cell (quantity or price).
    void EditCell(int row, int column);
    // The box now open, or nullptr.
    TCardFloatIntEdit* OpenBox() const;
    int OpenBoxRow() const;
    // Puts the open box's text, repaired as on leaving, into the model (the box stays open).
    void CommitOpenBox();

signals:
    // A code scanned into a quantity box (the box keeps its quantity).
    void ScanTyped(const QString& code);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // Coming back into the list opens the current row's box again.
    void focusInEvent(QFocusEvent* event) override;

private:
    void Move(QWidget* editor, int delta);
    void MoveColumn(QWidget* editor, int delta);
    TQuantityDelegate* DelegateOf(int column) const;
    // Keeps what was typed and gives the focus to the next (or previous) control outside the list.
    void LeaveList(bool forward);
    TStorModel* m_model = nullptr;
    TQuantityDelegate* m_delegate;
    TQuantityDelegate* m_priceDelegate;
};
