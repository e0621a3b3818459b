/*
 * Builds the connection dialog inside the base dialog's client panel: a pair of radio buttons for
 * the local data file (its path shown as a label) or a server, whose host, port, database, user
 * and password boxes sit in one panel together with a test button. The boxes start from the kept
 * choice, except the password, which is never filled in. Choice reads the boxes back, and both the
 * test button and OK pass it, together with the typed password, to the shared connection
 * functions. KindClick keeps enabled only the part that belongs to the checked kind.
 */
#include "maint/DbConnection.h"

#include "common/UException.h"
#include "common/UntPublic.h"
#include "data/MD.h"

#include <QButtonGroup>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFormDbConnection::TFormDbConnection(QWidget* parent) : TFormBaseDlg(parent) {
    setObjectName(QStringLiteral("TFormDbConnection"));
    setWindowTitle(QStringLiteral("数据库连接"));
    auto* layout = new QVBoxLayout(pnlClient());
    layout->setContentsMargins(16, 12, 16, 8);

    m_rbLocal = new QRadioButton(QStringLiteral("本机数据文件"), pnlClient());
    m_rbLocal->setObjectName(QStringLiteral("rbLocal"));
    m_lblFile = new QLabel(QDir::toNativeSeparators(TDbAccess::DataFilePath()), pnlClient());
    m_lblFile->setObjectName(QStringLiteral("lblFile"));
    m_lblFile->setIndent(20);
    m_rbServer = new QRadioButton(QStringLiteral("服务器"), pnlClient());
    m_rbServer->setObjectName(QStringLiteral("rbServer"));
    // A QButtonGroup is exclusive by default, so exactly one of the two kinds stays checked once
    // one is set.
    auto* kinds = new QButtonGroup(this);
    kinds->setObjectName(QStringLiteral("rgKind"));
    kinds->addButton(m_rbLocal);
    kinds->addButton(m_rbServer);

    m_pnlServer = new QWidget(pnlClient());
    m_pnlServer->setObjectName(QStringLiteral("pnlServer"));
    auto* form = new QFormLayout(m_pnlServer);
    form->setContentsMargins(20, 0, 0, 0);
    const auto box = [&](QLineEdit*& edit, const char* name, const QString& label) {
        edit = new QLineEdit(m_pnlServer);
        edit->setObjectName(QLatin1String(name));
        form->addRow(label, edit);
    };
    box(m_edtHost, "edtHost", QStringLiteral("服务器地址"));
    m_edtPort = new QSpinBox(m_pnlServer);
    m_edtPort->setObjectName(QStringLiteral("edtPort"));
    // setValue clamps a kept port outside this range, so a stored 0 shows as 1 and is saved as 1
    // on OK.
    m_edtPort->setRange(1, 65535);
    form->addRow(QStringLiteral("端口"), m_edtPort);
    box(m_edtDatabase, "edtDatabase", QStringLiteral("数据库"));
    box(m_edtUser, "edtUser", QStringLiteral("用户名"));
    box(m_edtPassword, "edtPassword", QStringLiteral("密码"));
    m_edtPassword->setEchoMode(QLineEdit::Password);
    // The password box is not part of Choice; its text goes as a separate argument to the test and
    // save calls, empty included.
    m_edtPassword->setPlaceholderText(QStringLiteral("留空则使用已保存的密码"));
    m_btnTest = new QPushButton(QStringLiteral("测试连接"), m_pnlServer);
    m_btnTest->setObjectName(QStringLiteral("btnTest"));
    m_btnTest->setAutoDefault(false);
    form->addRow(QString(), m_btnTest);

    layout->addWidget(m_rbLocal);
    layout->addWidget(m_lblFile);
    layout->addWidget(m_rbServer);
    layout->addWidget(m_pnlServer);
    layout->addStretch(1);

    // The kept choice decides which radio button starts checked; the exclusive group unchecks the
    // other one.
    const TDbConnectionChoice kept = LoadDbConnectionChoice();
    (kept.Server ? m_rbServer : m_rbLocal)->setChecked(true);
    m_edtHost->setText(kept.Host);
    m_edtPort->setValue(kept.Port);
    m_edtDatabase->setText(kept.Database);
    m_edtUser->setText(kept.User);
    // setChecked does not emit idClicked, so the enabled state has to be set once by hand here;
    // after that, only user clicks update it through the connection below.
    KindClick();

    connect(kinds, &QButtonGroup::idClicked, this, Guarded([this] { KindClick(); }));
    connect(m_btnTest, &QPushButton::clicked, this, Guarded([this] { btnTestClick(); }));
    resize(420, 370);
}

// Disabling the server panel also disables the test button inside it, so a test can run only while
// the server kind is chosen.
void TFormDbConnection::KindClick() {
    m_pnlServer->setEnabled(m_rbServer->isChecked());
    m_lblFile->setEnabled(m_rbLocal->isChecked());
}

// The texts are trimmed, so " host " is kept as "host". The port comes straight from the spin box.
TDbConnectionChoice TFormDbConnection::Choice() const {
    TDbConnectionChoice c;
    c.Server = m_rbServer->isChecked();
    c.Host = m_edtHost->text().trimmed();
    c.Port = m_edtPort->value();
    c.Database = m_edtDatabase->text().trimmed();
    c.User = m_edtUser->text().trimmed();
    return c;
}

void TFormDbConnection::btnTestClick() {
    // An empty failure text means the connection opened; otherwise that text follows "连接失败：".
    const QString failure = TestDbConnection(Choice(), m_edtPassword->text());
    if (failure.isEmpty())
        ShowInfo(QStringLiteral("连接成功!"));
    else
        ShowError(QStringLiteral("连接失败：") + failure);
}

// Saves without testing first; a choice that cannot connect is still kept.
void TFormDbConnection::btnOKClick() {
    SaveDbConnectionChoice(Choice(), m_edtPassword->text());
    accept();
}

// Returns QDialog::Accepted only when OK reached accept.
int ShowDbConnection() {
    TFormDbConnection form;
    return form.exec();
}
