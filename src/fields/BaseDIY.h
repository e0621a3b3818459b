#pragma once
// The preview of the field panel as the goods entry dialog will show it. Entries made here are discarded.
#include <QDialog>

class QFrame;
class QPushButton;

class TFormBaseDIY : public QDialog {
    Q_OBJECT
public:
    explicit TFormBaseDIY(QWidget* parent = nullptr);

    QWidget* pnlClient() const { return m_pnlClient; }
    QFrame* pnlBottom() const { return m_pnlBottom; }
    QPushButton* btnOK() const { return m_btnOK; } // kept hidden: the preview saves nothing
    QPushButton* btnCancel() const { return m_btnCancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_built = false;
    QWidget* m_pnlClient = nullptr;
    QFrame* m_pnlBottom = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
};

void ShowBaseDIY();
