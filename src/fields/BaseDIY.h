#pragma once
// The preview of the field panel as the goods entry dialog will show it. Entries made here are discarded.
#include "common/BaseDlg.h"

// On the dialog frame, with the panel from the top left corner and only "关闭(&C)" in the bottom bar.
class TFormBaseDIY : public TFormBaseDlg {
    Q_OBJECT
public:
    explicit TFormBaseDIY(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_built = false;
};

void ShowBaseDIY();
