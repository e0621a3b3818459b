#include "fields/BaseDIY.h"

#include "common/UException.h"
#include "fields/DIYPanel.h"

#include <QFrame>
#include <QPushButton>
#include <QShowEvent>

TFormBaseDIY::TFormBaseDIY(QWidget* parent) : TFormBaseDlg(parent) {
    setObjectName(QStringLiteral("TFormBaseDIY"));
    setWindowTitle(QStringLiteral("预览商品资料"));
    // The panel starts at the window's top left corner: no line above it.
    Bevel1()->hide();
    // The preview saves nothing: its OK stays hidden and Enter closes it.
    btnOK()->hide();
    btnOK()->setDefault(false);
    btnCancel()->setText(QStringLiteral("关闭(&C)"));
    btnCancel()->setDefault(true);
    resize(640, 280);
}

void TFormBaseDIY::showEvent(QShowEvent* event) {
    Guard([&] {
        TFormBaseDlg::showEvent(event);
        if (m_built || event->spontaneous()) return;
        m_built = true;
        TDIYPanel::Build(pnlClient());
    });
}

void ShowBaseDIY() {
    TFormBaseDIY dlg;
    dlg.exec();
}
