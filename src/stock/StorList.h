#pragma once
// The goods list of a stock document on screen: its model (StorModel.h) typed into one numeric box at a
// time, so that a document of any size stays light.
#include "controls/CardFloatIntEdit.h"
#include "stock/StorModel.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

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
