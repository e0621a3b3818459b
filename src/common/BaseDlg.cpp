/*
 * Builds the frame shared by the program's edit dialogs: a top bevel, a client panel that takes
 * all spare height, a second bevel and a fixed-height bottom bar with OK and Cancel at its right
 * end. OK runs the virtual btnOKClick under Guard, so an exception thrown by a subclass's check is
 * handled and the dialog stays open, while Cancel rejects. Without a parent, the dialog's parent
 * is the main window widget. On its first show the dialog centres itself once through
 * CenterOnMainWindow, which other windows can call as well.
 */
#include "common/BaseDlg.h"

#include "common/UException.h"
#include "common/WindowMessages.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

QFrame* Bevel(QWidget* parent, const char* name) {
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Null when MainWindowTarget returns nothing or an object that is not a widget; the dialog is then
// parentless and centring falls back to the screen.
QWidget* MainWindowWidget() {
    return qobject_cast<QWidget*>(MainWindowTarget());
}

} // namespace

TFormBaseDlg::TFormBaseDlg(QWidget* parent)
    : QDialog(parent ? parent : MainWindowWidget(), Qt::Dialog | Qt::CustomizeWindowHint |
                                                        Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                        Qt::WindowCloseButtonHint),
      m_Bevel1(Bevel(this, "Bevel1")), m_pnlClient(new QWidget(this)), m_pnlBottom(new QFrame(this)),
      m_btnOK(new QPushButton(QStringLiteral("确定(&O)"), m_pnlBottom)),
      m_btnCancel(new QPushButton(QStringLiteral("取消(&C)"), m_pnlBottom)) {
    setObjectName(QStringLiteral("TFormBaseDlg"));
    setModal(true);
    setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_Bevel1);
    m_pnlClient->setObjectName(QStringLiteral("pnlClient"));
    // Stretch factor 1 gives the client panel every extra pixel of height; the bevels keep their
    // natural size and the bottom bar its fixed 34.
    layout->addWidget(m_pnlClient, 1);
    layout->addWidget(Bevel(this, "Bevel2"));

    m_pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    m_pnlBottom->setFixedHeight(34);
    auto* bottom = new QHBoxLayout(m_pnlBottom);
    bottom->setContentsMargins(8, 4, 8, 4);
    bottom->setSpacing(8);
    // The stretch placed before the buttons pushes OK and Cancel to the right end of the bar.
    bottom->addStretch(1);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* button : {m_btnOK, m_btnCancel}) {
        button->setMinimumSize(75, 25);
        bottom->addWidget(button);
    }
    layout->addWidget(m_pnlBottom);

    // As the default button, OK is clicked by Enter anywhere in the dialog.
    m_btnOK->setDefault(true);
    connect(m_btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(400, 260);
}

void TFormBaseDlg::btnOKClick() {}

void TFormBaseDlg::showEvent(QShowEvent* event) {
    Guard([&] {
        QDialog::showEvent(event);
        // Only the first show that the program triggers centres the dialog; a spontaneous show,
        // such as a restore from minimised, and any later show keep the place the user moved it
        // to.
        if (m_placed || event->spontaneous()) return;
        m_placed = true;
        CenterOnMainWindow(this);
    });
}

void CenterOnMainWindow(QWidget* window) {
    QRect area;
    // A main window that exists but is hidden is not used; the screen's available area is taken
    // instead.
    if (QWidget* main = MainWindowWidget(); main && main->isVisible())
        area = main->frameGeometry();
    else if (QScreen* s = window->screen())
        area = s->availableGeometry();
    // move() places the frame, so the frame (title bar included, once known) is what gets centred.
    if (area.isValid())
        window->move(area.center() - QRect(QPoint(), window->frameGeometry().size()).center());
}
