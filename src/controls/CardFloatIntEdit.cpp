/*
 * Filters what may be typed into a numeric line edit and repairs its text when focus leaves. Key
 * presses, input-method commits, the paste key and the context menu's paste all go through the
 * same filter. Each character must pass KeyAccepted, and for whole numbers the resulting text must
 * pass Holds. Kept feeds pasted or composed characters one at a time, advancing a working copy of
 * the text and caret, so each character is judged against what came before. On focus out,
 * RepairedText turns a partial entry such as "-" or "5." into a number. NormalText skips all
 * filtering.
 */
#include "controls/CardFloatIntEdit.h"

#include "common/UException.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <memory>

// A new box starts at "0", which RepairedText leaves unchanged for both numeric types.
TCardFloatIntEdit::TCardFloatIntEdit(QWidget* parent) : QLineEdit(parent) {
    setText(QStringLiteral("0"));
}

bool TCardFloatIntEdit::KeyAccepted(TTextType type, bool zf, const QString& text, int caret, QChar key) {
    if (type == TTextType::NormalText) return true;
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    // Only digits, minus, point, backspace (8) and Enter (13) get past this; the checks below only
    // narrow it by type and position.
    const bool allowed = digit || key.unicode() == 8 || key.unicode() == 13 || key == QLatin1Char('-') ||
                         key == QLatin1Char('.');
    if (!allowed) return false;
    if (type == TTextType::IntegerText && key == QLatin1Char('.')) return false;
    if (key == QLatin1Char('-')) {
        if (!zf) return false;
        const int firstMinus = text.indexOf(QLatin1Char('-'));
        // A minus is taken only with the caret at 0 and no minus after the first character: with
        // text "12", caret 0 passes and caret 1 fails.
        if (firstMinus > 0 || caret != 0) return false;
    }
    // A second point is refused in FloatText, e.g. "3.5" plus "." is false.
    if (type == TTextType::FloatText && key == QLatin1Char('.') && text.contains(QLatin1Char('.')))
        return false;
    return true;
}

QString TCardFloatIntEdit::RepairedText(TTextType type, const QString& text) {
    switch (type) {
    case TTextType::IntegerText: {
        static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
        // Whole numbers must be an optional minus and digits within the 32-bit range, so "-" and
        // "2147483648" both become "0".
        if (!whole.match(text).hasMatch()) return QStringLiteral("0");
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        if (!ok || v < -2147483648LL || v > 2147483647LL) return QStringLiteral("0");
        return text;
    }
    case TTextType::FloatText: {
        QString t = text;
        const int dot = t.indexOf(QLatin1Char('.'));
        // A leading point gets a zero, ".5" becoming "0.5"; "-.5" has its point at 1, is left as
        // is and still matches the pattern below.
        if (dot == 0) t.prepend(QLatin1Char('0'));
        // An empty text also lands here: "no point" and "point at the end" are both position 0 then.
        const int dot2 = t.indexOf(QLatin1Char('.'));
        // A trailing point gets a zero, "5." becoming "5.0".
        if (t.isEmpty() || (dot2 >= 0 && dot2 == t.size() - 1)) t.append(QLatin1Char('0'));
        static const QRegularExpression decimal(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
        // Anything else, such as "-" or "1-2", becomes "0".
        if (!decimal.match(t).hasMatch()) return QStringLiteral("0");
        return t;
    }
    case TTextType::NormalText:
        break;
    }
    return text;
}

// Only IntegerText is range-checked, e.g. "2147483647" holds but "-2147483649" does not.
bool TCardFloatIntEdit::Holds(TTextType type, const QString& text) {
    if (type != TTextType::IntegerText) return true;
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
    if (!whole.match(text).hasMatch()) return true; // not yet a number ("-"): leaving repairs it
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    return ok && v >= -2147483648LL && v <= 2147483647LL;
}

int TCardFloatIntEdit::Caret() const {
    // Typing replaces a selection, so the character lands at the selection start.
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

QString TCardFloatIntEdit::TextAfterTyping(const QString& typed) const {
    QString t = text();
    if (hasSelectedText())
        t.replace(selectionStart(), selectedText().size(), typed);
    else
        t.insert(cursorPosition(), typed);
    return t;
}

// current and caret are copies that advance only when a character is kept. For IntegerText with a
// minus allowed, "" and typed "-1a2" keep "-", "1", drop "a", keep "2", giving "-12".
QString TCardFloatIntEdit::Kept(QString current, int caret, const QString& typed) const {
    QString kept;
    for (const QChar c : typed) {
        QString next = current;
        next.insert(caret, c);
        if (!KeyAccepted(m_textType, m_zf, current, caret, c) || !Holds(m_textType, next)) continue;
        kept += c;
        current = next;
        ++caret;
    }
    return kept;
}

void TCardFloatIntEdit::PasteFiltered(const QString& pasted) {
    if (isReadOnly()) return;
    QString current = text();
    int caret = Caret();
    // The selection is removed from the working copy first, so the filter sees the text the paste
    // will actually land in.
    if (hasSelectedText()) current.remove(caret, selectedText().size());
    const QString kept = Kept(current, caret, pasted);
    // Any dropped character is signalled by one beep for the whole paste.
    if (kept.size() != pasted.size()) QApplication::beep();
    insert(kept); // replaces the selection and can be undone like typing
}

void TCardFloatIntEdit::keyPressEvent(QKeyEvent* event) {
    Guard([&] {
        const bool drop = [&] {
            if (m_textType == TTextType::NormalText) return false;
            QChar ch;
            const int key = event->key();
            if (key == Qt::Key_Backspace)
                ch = QChar(8);
            else if (key == Qt::Key_Return || key == Qt::Key_Enter)
                ch = QChar(13);
            else if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
                return false; // select all, copy, cut, undo and the like edit; they type nothing
            else if (!event->text().isEmpty() && !event->text().front().isNull() &&
                     event->text().front() >= QChar(32) && event->text().front() != QChar(127))
                ch = event->text().front();
            else
                return false; // keys that type no character (arrows, Delete, Tab, Esc) are the edit's own
                              // business
            if (!KeyAccepted(m_textType, m_zf, text(), Caret(), ch)) return true;
            // Backspace and Enter add no character, so the range check is skipped for them.
            if (ch.unicode() == 8 || ch.unicode() == 13 || Holds(m_textType, TextAfterTyping(ch)))
                return false;
            // Characters KeyAccepted refuses are dropped silently; only an out-of-range whole
            // number beeps.
            QApplication::beep();
            return true;
        }();
        if (drop) {
            // The accepted event goes no further, so neither the edit nor its parent handles the
            // key.
            event->accept();
            return;
        }
        // Pasting types the clipboard's characters through the same filter.
        if (m_textType != TTextType::NormalText && event->matches(QKeySequence::Paste)) {
            event->accept();
            PasteFiltered(QGuiApplication::clipboard()->text());
            return;
        }
        QLineEdit::keyPressEvent(event);
    });
}

void TCardFloatIntEdit::inputMethodEvent(QInputMethodEvent* event) {
    Guard([&] {
        // Text composed by an input method is a sequence of typed characters; keep those the filter takes.
        if (m_textType != TTextType::NormalText && !event->commitString().isEmpty()) {
            const QString kept = Kept(text(), Caret(), event->commitString());
            if (kept != event->commitString()) {
                // The preedit, attributes and replacement range are kept; only the committed text
                // is cut down.
                QInputMethodEvent filtered(event->preeditString(), event->attributes());
                filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
                QLineEdit::inputMethodEvent(&filtered);
                return;
            }
        }
        QLineEdit::inputMethodEvent(event);
    });
}

void TCardFloatIntEdit::focusOutEvent(QFocusEvent* event) {
    Guard([&] {
        QLineEdit::focusOutEvent(event);
        // The box's context menu and a switch to another window leave the focus with the box: repairing then
        // would turn "" into "0" under a paste or "-" into "0" under the next digit.
        if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
        if (m_keepEmpty && text().isEmpty()) return;
        const QString repaired = RepairedText(m_textType, text());
        // Text that is already valid is not set again, so its undo history stays.
        if (repaired != text()) setText(repaired);
    });
}

void TCardFloatIntEdit::contextMenuEvent(QContextMenuEvent* event) {
    Guard([&] {
        // The menu is deleted when this scope ends, after exec returns.
        std::unique_ptr<QMenu> menu(createStandardContextMenu());
        // The menu's paste goes through the filter too. Its action is known by its caption or its keys.
        const QString pasteText = QLineEdit::tr("&Paste");
        const QString pasteKeys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        if (m_textType != TTextType::NormalText)
            for (QAction* a : menu->actions())
                if (a->objectName() == QLatin1String("edit-paste") ||
                    a->text().section(QLatin1Char('\t'), 0, 0) == pasteText ||
                    (!pasteKeys.isEmpty() && a->text().section(QLatin1Char('\t'), 1) == pasteKeys)) {
                    // This removes every receiver of triggered, the edit's own paste included, so
                    // only the filtered paste below runs.
                    QObject::disconnect(a, SIGNAL(triggered(bool)), nullptr, nullptr);
                    connect(a, &QAction::triggered, this,
                            Guarded([this] { PasteFiltered(QGuiApplication::clipboard()->text()); }));
                }
        menu->exec(event->globalPos());
    });
}
