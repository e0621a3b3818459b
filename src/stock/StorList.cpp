#include "stock/StorList.h"

#include "common/UException.h"
#include "controls/CardFloatIntEdit.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

TStorModel::TStorModel(const QString& quantityTitle, QObject* parent)
    : QAbstractTableModel(parent), m_quantityTitle(quantityTitle) {}

void TStorModel::SetRows(std::vector<TStorRow> rows, std::vector<QString> starts,
                         std::vector<QString> prices) {
    beginResetModel();
    m_rows = std::move(rows);
    m_starts = std::move(starts);
    m_starts.resize(m_rows.size(), QStringLiteral("0"));
    m_quantities = m_starts;
    m_prices = std::move(prices);
    m_prices.resize(m_rows.size());
    m_byGuid.clear();
    m_byGuidMade = false;
    m_shift = 0;
    endResetModel();
}

int TStorModel::RowOfGuid(const QString& guid) const {
    if (!m_byGuidMade) {
        m_byGuid.clear();
        m_byGuid.reserve(int(m_rows.size()));
        for (size_t i = m_rows.size(); i-- > 0;)
            m_byGuid.insert(m_rows[i].Guid, int(i) - m_shift); // the first row of a GUID wins
        m_byGuidMade = true;
    }
    const auto it = m_byGuid.constFind(guid);
    return it == m_byGuid.constEnd() ? -1 : *it + m_shift;
}

int TStorModel::InsertTop(const TStorRow& row, const QString& start, const QString& price) {
    beginInsertRows({}, 0, 0);
    m_rows.insert(m_rows.begin(), row);
    m_prices.insert(m_prices.begin(), price);
    m_starts.insert(m_starts.begin(), start);
    m_quantities.insert(m_quantities.begin(), start);
    ++m_shift;
    if (m_byGuidMade) m_byGuid.insert(row.Guid, -m_shift);
    endInsertRows();
    return 0;
}

void TStorModel::SetQuantity(int row, const QString& text) {
    if (row < 0 || row >= int(m_rows.size()) || m_quantities[size_t(row)] == text) return;
    m_quantities[size_t(row)] = text;
    const QModelIndex cell = index(row, ColQuantity);
    emit dataChanged(cell, cell);
}

void TStorModel::SetPrice(int row, const QString& text) {
    if (row < 0 || row >= int(m_rows.size()) || m_prices[size_t(row)] == text) return;
    m_prices[size_t(row)] = text;
    const QModelIndex cell = index(row, ColPrice);
    emit dataChanged(cell, cell);
}

bool TStorModel::Changed() const {
    for (size_t i = 0; i < m_quantities.size(); ++i)
        if (m_quantities[i] != m_starts[i]) return true;
    return false;
}

int TStorModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}
int TStorModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TStorModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const TStorRow& r = m_rows[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case ColGuid:
            return r.Guid;
        case ColCode:
            return r.Code;
        case ColName:
            return r.Name;
        case ColStock:
            return r.Stock;
        case ColQuantity:
            return m_quantities[size_t(index.row())];
        case ColPrice:
            return m_prices[size_t(index.row())];
        case ColRemark:
            return r.Remark;
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole &&
        (index.column() == ColName || index.column() == ColQuantity || index.column() == ColPrice))
        return int(Qt::AlignCenter);
    return {};
}

bool TStorModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    if (index.column() == ColQuantity)
        SetQuantity(index.row(), value.toString());
    else if (index.column() == ColPrice)
        SetPrice(index.row(), value.toString());
    else
        return false;
    return true;
}

Qt::ItemFlags TStorModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColQuantity || index.column() == ColPrice) f |= Qt::ItemIsEditable;
    return f;
}

QVariant TStorModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[] = {"sGUID", "商品编号", "商品名称", "现有库存", "", "单价", "备注"};
    if (section == ColQuantity) return m_quantityTitle;
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

QWidget* TQuantityDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex&) const {
    auto* box = new TCardFloatIntEdit(parent);
    const bool price = m_type == TTextType::FloatText;
    box->setObjectName(price ? QStringLiteral("edtPrice") : QStringLiteral("edtQuantity"));
    box->SetTextType(m_type);
    box->SetZF(!price);
    box->SetKeepEmpty(price);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

QString TQuantityDelegate::Repaired(const QString& text) const {
    if (m_type == TTextType::FloatText && text.isEmpty()) return text;
    return TCardFloatIntEdit::RepairedText(m_type, text);
}

void TQuantityDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* box = static_cast<TCardFloatIntEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    if (box->text() != text) box->setText(text);
}

void TQuantityDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
    auto* box = static_cast<TCardFloatIntEdit*>(editor);
    model->setData(index, Repaired(box->text()), Qt::EditRole);
}

void TQuantityDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

void TQuantityDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    QStyleOptionFrame frame;
    frame.rect = option.rect.adjusted(1, 1, -1, -1);
    frame.state = QStyle::State_Sunken | QStyle::State_Enabled;
    frame.lineWidth = 1;
    frame.palette = option.palette;
    painter->save();
    painter->fillRect(option.rect, option.palette.base());
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, painter, w);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(frame.rect, Qt::AlignCenter, opt.text);
    painter->restore();
}

bool TQuantityDelegate::eventFilter(QObject* watched, QEvent* event) {
    bool filtered = false;
    Guard([&] {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            const QString typed = key->text();
            // Only a quantity box takes a scanner's digits; a price is typed, never scanned.
            const bool digit = m_type == TTextType::IntegerText && plain && typed.size() == 1 &&
                               typed[0].isDigit() && typed[0].unicode() < 128;
            const bool enter = plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
            if (digit) {
                if (m_runBox != watched || m_run.isEmpty()) {
                    m_runBox = watched;
                    m_run.clear();
                    m_runStart = static_cast<TCardFloatIntEdit*>(watched)->text();
                }
                m_run += typed;
            } else if (enter && m_runBox == watched && !m_run.isEmpty() &&
                       !TCardFloatIntEdit::Holds(TTextType::IntegerText, m_run)) {
                const QString code = m_run;
                m_run.clear();
                static_cast<TCardFloatIntEdit*>(watched)->setText(m_runStart);
                filtered = true;
                emit ScanTyped(code);
                return;
            }
            if (!digit) m_run.clear();
            int delta = 0;
            if (plain &&
                (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Down))
                delta = 1;
            else if (plain && key->key() == Qt::Key_Up)
                delta = -1;
            if (delta != 0) {
                filtered = true; // an Enter never reaches the window's buttons
                if (auto* editor = qobject_cast<QWidget*>(watched)) emit MoveRequested(editor, delta);
                return;
            }
            auto* box = qobject_cast<TCardFloatIntEdit*>(watched);
            const bool atEnd = box && box->cursorPosition() == box->text().size();
            const bool atStart = box && box->cursorPosition() == 0 && !box->hasSelectedText();
            if (plain &&
                ((key->key() == Qt::Key_Right && atEnd) || (key->key() == Qt::Key_Left && atStart))) {
                filtered = true;
                emit ColumnRequested(box, key->key() == Qt::Key_Right ? 1 : -1);
                return;
            }
            // The item delegate would reopen the box in the same row for Tab and close it for Esc: the user
            // means to go to the next control, or to close the window as Cancel does.
            const bool shiftOnly = (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == 0;
            if (shiftOnly && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
                filtered = true;
                emit LeaveRequested(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
                return;
            }
            if (plain && key->key() == Qt::Key_Escape) {
                filtered = true;
                emit CancelRequested();
                return;
            }
        }
        filtered = QStyledItemDelegate::eventFilter(watched, event);
    });
    return filtered;
}

TStorListView::TStorListView(QWidget* parent)
    : QTableView(parent), m_delegate(new TQuantityDelegate(this)),
      m_priceDelegate(new TQuantityDelegate(this, TTextType::FloatText)) {
    connect(m_delegate, &TQuantityDelegate::ScanTyped, this, &TStorListView::ScanTyped);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    setShowGrid(true);
    setSortingEnabled(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(23);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    setItemDelegateForColumn(TStorModel::ColQuantity, m_delegate);
    setItemDelegateForColumn(TStorModel::ColPrice, m_priceDelegate);
    for (TQuantityDelegate* d : {m_delegate, m_priceDelegate}) {
        connect(d, &TQuantityDelegate::MoveRequested, this,
                Guarded([this](QWidget* editor, int delta) { Move(editor, delta); }));
        connect(d, &TQuantityDelegate::ColumnRequested, this,
                Guarded([this](QWidget* editor, int delta) { MoveColumn(editor, delta); }));
        connect(d, &TQuantityDelegate::LeaveRequested, this,
                Guarded([this](bool forward) { LeaveList(forward); }));
        // Queued: the window may ask about typed quantities, which must not run inside the box's key event.
        connect(d, &TQuantityDelegate::CancelRequested, this, Guarded([this] {
                    CommitOpenBox();
                    if (auto* dlg = qobject_cast<QDialog*>(window())) dlg->reject();
                }),
                Qt::QueuedConnection);
    }
}

TQuantityDelegate* TStorListView::DelegateOf(int column) const {
    return column == TStorModel::ColPrice ? m_priceDelegate : m_delegate;
}

void TStorListView::SetStorModel(TStorModel* model) {
    m_model = model;
    setModel(model);
    QHeaderView* h = horizontalHeader();
    // The fixed columns cannot be resized, which keeps the boxes where the quantity column is.
    const int widths[] = {1, 120, 180, 70, 80, 70, 150};
    for (int c = 0; c < TStorModel::ColumnCount; ++c) {
        h->setSectionResizeMode(c,
                                c == TStorModel::ColRemark ? QHeaderView::Interactive : QHeaderView::Fixed);
        h->resizeSection(c, widths[c]);
    }
    setColumnHidden(TStorModel::ColGuid, true);
}

void TStorListView::EditRow(int row) {
    EditCell(row, TStorModel::ColQuantity);
}

void TStorListView::EditCell(int row, int column) {
    if (!m_model || row < 0 || row >= m_model->rowCount()) return;
    const QModelIndex cell = m_model->index(row, column);
    if (currentIndex() != cell)
        setCurrentIndex(cell); // opens the box through CurrentChanged
    else if (!OpenBox())
        edit(cell);
    scrollTo(cell);
    if (TCardFloatIntEdit* box = OpenBox()) {
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
    }
}

TCardFloatIntEdit* TStorListView::OpenBox() const {
    if (!m_model) return nullptr;
    const QModelIndex cell = currentIndex();
    if (!cell.isValid() ||
        (cell.column() != TStorModel::ColQuantity && cell.column() != TStorModel::ColPrice))
        return nullptr;
    return qobject_cast<TCardFloatIntEdit*>(indexWidget(cell));
}

int TStorListView::OpenBoxRow() const {
    return OpenBox() ? currentIndex().row() : -1;
}

void TStorListView::CommitOpenBox() {
    TCardFloatIntEdit* box = OpenBox();
    if (!box) return;
    const int column = currentIndex().column();
    const QString repaired = DelegateOf(column)->Repaired(box->text());
    if (repaired != box->text()) box->setText(repaired);
    if (column == TStorModel::ColPrice)
        m_model->SetPrice(currentIndex().row(), repaired);
    else
        m_model->SetQuantity(currentIndex().row(), repaired);
}

void TStorListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    Guard([&] {
        // Whatever else is clicked in a row, its quantity is what gets typed.
        if (current.isValid() && current.column() != TStorModel::ColQuantity &&
            current.column() != TStorModel::ColPrice) {
            setCurrentIndex(current.sibling(current.row(), TStorModel::ColQuantity));
            return;
        }
        QTableView::currentChanged(current, previous);
    });
}

void TStorListView::Move(QWidget* editor, int delta) {
    if (!m_model || editor != OpenBox()) return;
    const int row = currentIndex().row() + delta;
    if (row < 0 || row >= m_model->rowCount()) {
        CommitOpenBox();
        return;
    }
    CommitOpenBox();
    EditCell(row, currentIndex().column());
}

void TStorListView::MoveColumn(QWidget* editor, int delta) {
    if (!m_model || editor != OpenBox()) return;
    const int column =
        currentIndex().column() == TStorModel::ColQuantity ? TStorModel::ColPrice : TStorModel::ColQuantity;
    if ((delta > 0) != (column == TStorModel::ColPrice)) return; // no column further that way
    CommitOpenBox();
    EditCell(currentIndex().row(), column);
}

void TStorListView::focusInEvent(QFocusEvent* event) {
    Guard([&] {
        QTableView::focusInEvent(event);
        if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
            const QModelIndex cell = currentIndex();
            EditCell(cell.isValid() ? cell.row() : 0,
                     cell.isValid() ? cell.column() : int(TStorModel::ColQuantity));
        }
    });
}

void TStorListView::LeaveList(bool forward) {
    CommitOpenBox();
    QWidget* w = this;
    // The focus chain is a ring; a window without another control leaves the focus where it is.
    for (int guard = 0; guard < 1000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == this) return;
        if (isAncestorOf(w) || w->window() != window() || !w->isVisible() || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
}
