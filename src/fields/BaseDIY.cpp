/*
 * Builds a modal preview dialog with a client area above a sunken rule, and a fixed bottom bar
 * holding a hidden OK button and a default Close button that rejects the dialog. The field panel
 * is built into the client area only once, on the first show that is not spontaneous, right after
 * the dialog is centred on the main window. Nothing in the panel is read back when the dialog
 * closes.
 */
#include "fields/BaseDIY.h"

#include "common/BaseDlg.h"
#include "common/UException.h"
#include "common/WindowMessages.h"
#include "fields/DIYPanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

TFormBaseDIY::TFormBaseDIY(QWidget* parent)
    : QDialog(parent ? parent : qobject_cast<QWidget*>(MainWindowTarget()),
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TFormBaseDIY"));
    setWindowTitle(QStringLiteral("预览商品资料"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pnlClient = new QWidget(this);
    m_pnlClient->setObjectName(QStringLiteral("pnlClient"));
    // Stretch 1 gives the client area all extra height, while the bottom bar stays at 34 pixels.
    layout->addWidget(m_pnlClient, 1);
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    layout->addWidget(bevel);
    m_pnlBottom = new QFrame(this);
    m_pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    m_pnlBottom->setFixedHeight(34);
    auto* bottom = new QHBoxLayout(m_pnlBottom);
    bottom->setContentsMargins(8, 4, 8, 4);
    bottom->addStretch(1);
    m_btnOK = new QPushButton(QStringLiteral("确定(&O)"), m_pnlBottom);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnOK->hide();
    m_btnCancel = new QPushButton(QStringLiteral("关闭(&C)"), m_pnlBottom);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setMinimumSize(75, 25);
    // As the default button, Close answers Enter.
    m_btnCancel->setDefault(true);
    bottom->addWidget(m_btnOK);
    bottom->addWidget(m_btnCancel);
    layout->addWidget(m_pnlBottom);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 280);
}

void TFormBaseDIY::showEvent(QShowEvent* event) {
    Guard([&] {
        QDialog::showEvent(event);
        // Spontaneous shows, such as a restore by the window system, are skipped, and m_built
        // stops a second build when the same dialog is shown again.
        if (m_built || event->spontaneous()) return;
        m_built = true;
        CenterOnMainWindow(this);
        TDIYPanel::Build(m_pnlClient);
    });
}

void ShowBaseDIY() {
    // Lives on the stack, so the dialog and its panel are destroyed when exec returns.
    TFormBaseDIY dlg;
    dlg.exec();
}
