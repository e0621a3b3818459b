#pragma once
// The window that lists the user-defined goods fields and offers new, change, delete and preview. Closing it
// after a change asks the main window to run its goods query again.
#include <QDialog>

class QAction;
class QFrame;
class QMenu;
class QPushButton;
class QTreeWidget;

class TFormCustomerDIY : public QDialog {
    Q_OBJECT
public:
    explicit TFormCustomerDIY(QWidget* parent = nullptr);

    QFrame* pnlTop() const { return m_pnlTop; }
    QPushButton* btnNew() const { return m_btnNew; }
    QPushButton* btnModify() const { return m_btnModify; }
    QPushButton* btnDelete() const { return m_btnDelete; }
    QPushButton* btnPreview() const { return m_btnPreview; }
    QPushButton* btnExit() const { return m_btnExit; }
    QTreeWidget* lv1() const { return m_lv1; }
    QMenu* pm1() const { return m_pm1; }
    QAction* actNew() const { return m_actNew; }
    QAction* actModify() const { return m_actModify; }
    QAction* actDelete() const { return m_actDelete; }
    QAction* actPreview() const { return m_actPreview; }

    bool Changed() const { return m_changed; }

    void FillList();
    void btnNewClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnPreviewClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_changed = false;
    bool m_filled = false;
    bool m_posted = false;

private:
    QFrame* m_pnlTop = nullptr;
    QPushButton* m_btnNew = nullptr;
    QPushButton* m_btnModify = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnPreview = nullptr;
    QPushButton* m_btnExit = nullptr;
    QTreeWidget* m_lv1 = nullptr;
    QMenu* m_pm1 = nullptr;
    QAction* m_actNew = nullptr;
    QAction* m_actModify = nullptr;
    QAction* m_actDelete = nullptr;
    QAction* m_actPreview = nullptr;
};

// Opens the custom field list window modally (the goods page's "自定义商品资料").
void ShowCustomerDIY();
