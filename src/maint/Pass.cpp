/*
 * A password dialog that accepts only when the typed text equals the expected one. The constructor
 * lays a label and a masked line edit on the base dialog's client panel at fixed positions.
 * showEvent centres the window and puts the cursor in the field. btnOKClick either throws
 * EAppError or accepts. ShowPasswordDialog runs the dialog modally and hands back its result.
 */
#include "maint/Pass.h"

#include "common/UException.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>

TFormPass::TFormPass(const QString& expected, QWidget* parent)
    : TFormBaseDlg(parent), m_expected(expected), m_edtPass(new QLineEdit(pnlClient())) {
    setObjectName(QStringLiteral("TFormPass"));
    setWindowTitle(QStringLiteral("请输入密码"));
    auto* label = new QLabel(QStringLiteral("输入密码"), pnlClient());
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(24, 36, 64, 22);
    m_edtPass->setObjectName(QStringLiteral("edtPass"));
    m_edtPass->setEchoMode(QLineEdit::Password);
    m_edtPass->setGeometry(92, 34, 180, 24);
    setFixedSize(300, 160);
}

void TFormPass::showEvent(QShowEvent* event) {
    Guard([&] {
        // The base class is shown first, so that frameGeometry holds the real frame size when the
        // position is worked out.
        TFormBaseDlg::showEvent(event);
        // Centred on the screen: at start there is no main window to centre on yet.
        if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - QRect(QPoint(), frameGeometry().size()).center());
        // Focus goes to the field so the user can type at once, without clicking.
        m_edtPass->setFocus();
    });
}

void TFormPass::btnOKClick() {
    // The comparison is exact and case-sensitive; an empty expected text accepts only an empty
    // field.
    if (m_edtPass->text() != m_expected) throw EAppError(QStringLiteral("密码输入错误!"));
    accept();
}

int ShowPasswordDialog(const QString& expected, const QString& caption) {
    TFormPass form(expected);
    if (!caption.isEmpty()) form.setWindowTitle(caption);
    // exec returns QDialog::Accepted only after accept has run, so callers can test the result for
    // that.
    return form.exec();
}
