#pragma once
// A single-line box that lets only a number be typed and repairs its text when the user leaves it. It holds
// the number as text; whoever reads it converts the text.
#include <QLineEdit>

enum class TTextType { FloatText, IntegerText, NormalText };

class TCardFloatIntEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCardFloatIntEdit(QWidget* parent = nullptr);

    // Setting either only stores it; the current text is left alone.
    TTextType TextType() const { return m_textType; }
    void SetTextType(TTextType type) { m_textType = type; }
    bool ZF() const { return m_zf; } // a minus sign may be typed
    void SetZF(bool zf) { m_zf = zf; }
    // An emptied box stays empty on leaving (a price not known yet), instead of becoming 0.
    bool KeepEmpty() const { return m_keepEmpty; }
    void SetKeepEmpty(bool keep) { m_keepEmpty = keep; }

    // Whether a typed character may go into text with the caret (selection start) at caret. Backspace is
    // character 8 and Enter character 13.
    static bool KeyAccepted(TTextType type, bool zf, const QString& text, int caret, QChar key);
    // The text after the user leaves the box.
    static QString RepairedText(TTextType type, const QString& text);
    // Whether text, once typed, is a number the box can hold: a whole number past the range of a quantity
    // would only turn into 0 on leaving, so its last digit is refused as it is typed.
    static bool Holds(TTextType type, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int Caret() const;
    // Types text at the caret as if its characters were keyed in one by one; those refused are left out.
    void PasteFiltered(const QString& text);
    // The characters of typed that the filter takes, one after the other, into current at caret.
    QString Kept(QString current, int caret, const QString& typed) const;
    // The text with the selection replaced by typed.
    QString TextAfterTyping(const QString& typed) const;
    TTextType m_textType = TTextType::FloatText;
    bool m_keepEmpty = false;
    bool m_zf = true;
};
