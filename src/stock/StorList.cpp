/*
 * Puts the goods rows of a stock document in a table in which only the quantity and price columns
 * are edited, each through a TCardFloatIntEdit opened by TQuantityDelegate. The delegate's event
 * filter turns keys into signals for row moves, column moves, leaving the list and cancelling, and
 * it picks out scanner codes typed into a quantity box. TStorListView connects those signals to
 * its own moves and keeps the current cell on an editable column. CommitOpenBox writes the open
 * box's repaired text into TStorModel before any move, leave or cancel. Drawing uses a cached
 * picture of an empty box, so the unedited cells look like the box they become.
 */
#include "stock/StorList.h"

#include "common/UException.h"
#include "controls/CardFloatIntEdit.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmapCache>

QWidget* TQuantityDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex&) const {
    auto* box = new TCardFloatIntEdit(parent);
    // The text type alone decides the role: a decimal box is the price editor, and any other box
    // is the quantity editor.
    const bool price = m_type == TTextType::FloatText;
    box->setObjectName(price ? QStringLiteral("edtPrice") : QStringLiteral("edtQuantity"));
    box->SetTextType(m_type);
    box->SetZF(!price);
    box->SetKeepEmpty(price);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

QString TQuantityDelegate::Repaired(const QString& text) const {
    // An emptied price stays empty instead of being repaired, and every other text goes through
    // RepairedText for its type.
    if (m_type == TTextType::FloatText && text.isEmpty()) return text;
    return TCardFloatIntEdit::RepairedText(m_type, text);
}

void TQuantityDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* box = static_cast<TCardFloatIntEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // The text is replaced only when it differs, so a refresh of an open box does not reset what
    // is being typed or its cursor.
    if (box->text() != text) box->setText(text);
}

void TQuantityDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
    auto* box = static_cast<TCardFloatIntEdit*>(editor);
    model->setData(index, Repaired(box->text()), Qt::EditRole);
}

void TQuantityDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
    // The box covers exactly the cell, matching the box picture that paint draws there.
    editor->setGeometry(option.rect);
}

namespace {

// The look of an empty box of the cell's size, drawn once per size and palette: a list repaints dozens of
// boxes at every scroll and scan, and drawing each frame anew was most of that.
QPixmap BoxLook(const QStyleOptionViewItem& option, QStyle* style, qreal ratio) {
    const QPalette& palette = option.palette;
    // The key holds every input that changes the picture: cell size, base and window colours,
    // device pixel ratio and the style's address. A change in any of them draws and caches a new
    // picture.
    const QString key = QStringLiteral("bk-box-%1x%2-%3-%4-%5-%6")
                            .arg(option.rect.width())
                            .arg(option.rect.height())
                            .arg(palette.color(QPalette::Base).rgba())
                            .arg(palette.color(QPalette::Window).rgba())
                            .arg(ratio)
                            .arg(reinterpret_cast<quintptr>(style));
    QPixmap look;
    if (QPixmapCache::find(key, &look)) return look;
    // The pixmap is made in device pixels and tagged with the ratio, so the frame below is drawn
    // in logical coordinates and stays sharp on high-DPI screens.
    look = QPixmap(option.rect.size() * ratio);
    look.setDevicePixelRatio(ratio);
    look.fill(palette.color(QPalette::Base));
    QPainter painter(&look);
    QStyleOptionFrame frame;
    // The frame is inset by one pixel so that the grid lines stay visible around it.
    frame.rect = QRect(QPoint(0, 0), option.rect.size()).adjusted(1, 1, -1, -1);
    frame.state = QStyle::State_Sunken | QStyle::State_Enabled;
    frame.lineWidth = 1;
    frame.palette = palette;
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, option.widget);
    painter.end();
    QPixmapCache::insert(key, look);
    return look;
}

} // namespace

void TQuantityDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    // initStyleOption fills in the cell's display text, which is then drawn centred over the
    // cached box in the text colour. No selection highlight is painted.
    initStyleOption(&opt, index);
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    painter->drawPixmap(option.rect.topLeft(),
                        BoxLook(option, style, painter->device()->devicePixelRatioF()));
    painter->save();
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(option.rect.adjusted(1, 1, -1, -1), Qt::AlignCenter, opt.text);
    painter->restore();
}

bool TQuantityDelegate::eventFilter(QObject* watched, QEvent* event) {
    bool filtered = false;
    // Guard wraps the whole handler. Each branch that handles a key sets filtered and returns from
    // the lambda, and every other event goes to the base filter at the end.
    Guard([&] {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The keypad modifier is ignored, so numeric-pad digits and Enter count as plain keys.
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            const QString typed = key->text();
            // Only a quantity box takes a scanner's digits; a price is typed, never scanned.
            const bool digit = m_type == TTextType::IntegerText && plain && typed.size() == 1 &&
                               typed[0].isDigit() && typed[0].unicode() < 128;
            const bool enter = plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
            if (digit) {
                // A run starts again in a new box or after a break. The box's text before the
                // first digit is kept so that it can be put back if the run turns out to be a
                // scanned code.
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
            // Any key other than a digit ends the run, including an Enter whose digits did fit as
            // a quantity; that Enter then moves down a row below.
            if (!digit) m_run.clear();
            int delta = 0;
            // Enter and Down move one row down, and Up moves one row up. Enter is handled here, so
            // it never presses a default button of the window.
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
            // Left counts as being at the start only with no selection, so with selected text Left
            // first works inside the box.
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
                // Only Tab without Shift goes forward, and Backtab or Shift+Tab goes backward.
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
    // Only the quantity delegate's scans are forwarded, because the price delegate never starts a
    // digit run.
    connect(m_delegate, &TQuantityDelegate::ScanTyped, this, &TStorListView::ScanTyped);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // CurrentChanged opens the box as soon as a cell becomes current, which EditCell relies on.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    setShowGrid(true);
    setSortingEnabled(false);
    setWordWrap(false);
    // With Tab navigation off inside the table, Tab reaches the delegate's filter and leaves the
    // list through LeaveList.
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
                    // The typed text is stored before the dialog is rejected. The connection is
                    // queued, so this runs after the key event has finished.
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
    // A missing model or a row out of range does nothing.
    if (!m_model || row < 0 || row >= m_model->rowCount()) return;
    const QModelIndex cell = m_model->index(row, column);
    // Changing the current cell opens its box through the CurrentChanged trigger. On the same
    // cell, edit is called only when no box is open yet.
    if (currentIndex() != cell)
        setCurrentIndex(cell); // opens the box through CurrentChanged
    else if (!OpenBox())
        edit(cell);
    scrollTo(cell);
    // The open box takes the focus with all its text selected, so typing replaces the value.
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
    // The delegate's editor is the cell's index widget; any other widget or none gives nullptr.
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
    // The repaired text is also put back into the box, so the box shows what the model received.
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
    // A signal from a box that is no longer the open one is ignored.
    if (!m_model || editor != OpenBox()) return;
    const int row = currentIndex().row() + delta;
    // Past the first or last row, the text is stored and the box stays where it is.
    if (row < 0 || row >= m_model->rowCount()) {
        CommitOpenBox();
        return;
    }
    CommitOpenBox();
    EditCell(row, currentIndex().column());
}

void TStorListView::MoveColumn(QWidget* editor, int delta) {
    if (!m_model || editor != OpenBox()) return;
    // There are only two edited columns, so the target is always the other one.
    const int column =
        currentIndex().column() == TStorModel::ColQuantity ? TStorModel::ColPrice : TStorModel::ColQuantity;
    // Right only leads from quantity to price, and Left only from price to quantity. For example,
    // Left in a quantity box gives price as the target, which does not match and is ignored.
    if ((delta > 0) != (column == TStorModel::ColPrice)) return; // no column further that way
    CommitOpenBox();
    EditCell(currentIndex().row(), column);
}

void TStorListView::focusInEvent(QFocusEvent* event) {
    Guard([&] {
        QTableView::focusInEvent(event);
        // Only Tab or Shift+Tab from another control reopens a box, at the current cell or at row
        // 0's quantity when there is none. An empty model opens nothing.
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
        // The walk skips the list's own children, such as the open box, and controls in other
        // windows. It also skips hidden or disabled controls, controls that take no Tab focus, and
        // controls with a focus proxy.
        if (isAncestorOf(w) || w->window() != window() || !w->isVisible() || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
}
