/*
 * Builds the new-group dialog on the base dialog's client panel: a read-only position field above
 * the name field. When shown, it puts focus on the name, and OK is accepted only with a non-blank
 * name. ShowNewGroupDialog fills in the position, runs the dialog modally and hands back the typed
 * name only when the dialog is accepted.
 */
#include "tree/AddType.h"

#include "common/UException.h"
#include "common/UntPublic.h"
#include "controls/DateKeys.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

TFormAddType::TFormAddType(QWidget* parent)
    : TFormBaseDlg(parent), m_edtPos(new QLineEdit(pnlClient())), m_edtName(new QLineEdit(pnlClient())) {
    setObjectName(QStringLiteral("FormAddType"));
    setWindowTitle(QStringLiteral("新建组"));
    auto* grid = new QGridLayout(pnlClient());
    grid->setContentsMargins(24, 20, 24, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(14);
    auto* lblPos = new QLabel(QStringLiteral("所在位置"), pnlClient());
    lblPos->setObjectName(QStringLiteral("lblPos"));
    auto* lblName = new QLabel(QStringLiteral("组名"), pnlClient());
    lblName->setObjectName(QStringLiteral("lblName"));
    m_edtPos->setObjectName(QStringLiteral("edtPos"));
    m_edtPos->setReadOnly(true);
    // With ClickFocus the position field is reached only by clicking, never by Tab.
    m_edtPos->setFocusPolicy(Qt::ClickFocus);
    QPalette grey = m_edtPos->palette();
    // Painting the field's Base in the Window colour makes it look like the dialog background,
    // which sets it apart from the editable name.
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    m_edtPos->setPalette(grey);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    TDateKeyFilter::Install(m_edtName);
    lblPos->setBuddy(m_edtPos);
    lblName->setBuddy(m_edtName);
    grid->addWidget(lblPos, 0, 0);
    grid->addWidget(m_edtPos, 0, 1);
    grid->addWidget(lblName, 1, 0);
    grid->addWidget(m_edtName, 1, 1);
    grid->setRowStretch(2, 1);
    resize(374, 201);
}

void TFormAddType::showEvent(QShowEvent* event) {
    Guard([&] {
        TFormBaseDlg::showEvent(event);
        // Focus is set after the base showEvent has run, so the name field takes it when the
        // dialog opens.
        m_edtName->setFocus();
    });
}

void TFormAddType::btnOKClick() {
    // A name of only spaces is refused with a message and the dialog stays open. The name handed
    // back is the untrimmed text.
    if (m_edtName->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("名称不能为空!"));
        return;
    }
    accept();
}

int ShowNewGroupDialog(const QString& position, QString& name) {
    name.clear();
    TFormAddType dialog;
    dialog.edtPos()->setText(position);
    const int result = dialog.exec();
    if (result == QDialog::Accepted) name = dialog.edtName()->text();
    return result;
}
