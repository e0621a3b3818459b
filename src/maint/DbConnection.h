#pragma once
// The "数据库连接" window: the local data file or a database server, and a test of the connection.
#include "common/BaseDlg.h"
#include "maint/UntDbConnection.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class TFormDbConnection : public TFormBaseDlg {
    Q_OBJECT
public:
    explicit TFormDbConnection(QWidget* parent = nullptr);

    QRadioButton* rbLocal() const { return m_rbLocal; }
    QRadioButton* rbServer() const { return m_rbServer; }
    QLabel* lblFile() const { return m_lblFile; }
    QLineEdit* edtHost() const { return m_edtHost; }
    QSpinBox* edtPort() const { return m_edtPort; }
    QLineEdit* edtDatabase() const { return m_edtDatabase; }
    QLineEdit* edtUser() const { return m_edtUser; }
    QLineEdit* edtPassword() const { return m_edtPassword; }
    QPushButton* btnTest() const { return m_btnTest; }

    // The choice as the boxes show it.
    TDbConnectionChoice Choice() const;
    // "测试连接": opens the chosen database and tells whether it could.
    void btnTestClick();

protected:
    // Keeps the choice (the password in the password file) and closes.
    void btnOKClick() override;

private:
    void KindClick();

    QRadioButton* m_rbLocal;
    QRadioButton* m_rbServer;
    QLabel* m_lblFile;
    QWidget* m_pnlServer;
    QLineEdit* m_edtHost;
    QSpinBox* m_edtPort;
    QLineEdit* m_edtDatabase;
    QLineEdit* m_edtUser;
    QLineEdit* m_edtPassword;
    QPushButton* m_btnTest;
};

// Runs the window on the kept choice; QDialog::Accepted when a new choice was kept.
int ShowDbConnection();
