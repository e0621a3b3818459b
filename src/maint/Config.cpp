/*
 * Builds the settings dialog's widgets in code at fixed positions and fills them from gConfig the
 * first time the dialog is shown. On OK it checks the label sizes and the password, and asks for
 * the stored password when that password is being changed or removed. It then saves an edited copy
 * of the settings and only afterwards puts the copy into gConfig. chkPassClick keeps the two
 * password edits in step with the checkbox, both on the first fill and on each click.
 */
#include "maint/Config.h"

#include "common/UException.h"
#include "fields/UntTitle.h"
#include "maint/Pass.h"
#include "maint/UntConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSpinBox>
#include <algorithm>

namespace {

QLineEdit* PasswordEdit(QWidget* parent, const char* name, int top) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setGeometry(96, top, 160, 24);
    return edit;
}

// The label sits 2 pixels lower than its row so its text lines up with the 24-pixel-high edit
// beside it.
void Caption(QWidget* parent, const char* name, const QString& text, int top, int left = 30, int width = 64) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(left, top + 2, width, 22);
}

QDoubleSpinBox* MmBox(QWidget* parent, const char* name, int left, int top, double most) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setDecimals(1);
    // The lower limit of 5 mm is below CheckLabelLayout's minimums (15 mm wide, 10 mm high), so a
    // value the box accepts can still be refused on OK.
    box->setRange(5, most);
    box->setSingleStep(0.5);
    box->setGeometry(left, top, 68, 24);
    return box;
}

QSpinBox* CountBox(QWidget* parent, const char* name, int left, int top) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // The grid's fit on A4 is checked on OK, not here.
    box->setRange(1, 40);
    box->setGeometry(left, top, 68, 24);
    return box;
}

} // namespace

TFormConfig::TFormConfig(QWidget* parent)
    : TFormBaseDlg(parent), m_chkPass(new QCheckBox(QStringLiteral("登录需输入密码"), pnlClient())),
      m_edtPass(PasswordEdit(pnlClient(), "edtPass", 62)),
      m_edtRePass(PasswordEdit(pnlClient(), "edtRePass", 100)),
      m_chkNoNegative(new QCheckBox(QStringLiteral("不允许负库存"), pnlClient())),
      m_cbbBarCode(new QComboBox(pnlClient())), m_edtShopName(new QLineEdit(pnlClient())) {
    setObjectName(QStringLiteral("TFormConfig"));
    setWindowTitle(QStringLiteral("软件设置"));
    m_chkPass->setObjectName(QStringLiteral("chkPass"));
    m_chkPass->setGeometry(30, 24, 200, 24);
    Caption(pnlClient(), "Label1", QStringLiteral("密码"), 62);
    Caption(pnlClient(), "Label2", QStringLiteral("再输入次"), 100);
    m_chkNoNegative->setObjectName(QStringLiteral("chkNoNegative"));
    m_chkNoNegative->setGeometry(30, 130, 200, 24);
    Caption(pnlClient(), "Label3", QStringLiteral("条码字段"), 158);
    m_cbbBarCode->setObjectName(QStringLiteral("cbbBarCode"));
    m_cbbBarCode->setGeometry(96, 158, 160, 24);
    BuildPaper();
    setFixedSize(290, 397);
    // clicked fires only on a user's click, not on setChecked, which is why FormShow calls
    // chkPassClick itself.
    connect(m_chkPass, &QCheckBox::clicked, this, Guarded([this] { chkPassClick(); }));
}

void TFormConfig::BuildPaper() {
    Caption(pnlClient(), "Label4", QStringLiteral("店铺名称"), 192);
    m_edtShopName->setObjectName(QStringLiteral("edtShopName"));
    m_edtShopName->setGeometry(96, 192, 160, 24);
    m_edtShopName->setPlaceholderText(QStringLiteral("打印在单据的抬头"));
    auto* group = new QGroupBox(QStringLiteral("标签尺寸(毫米)"), pnlClient());
    group->setObjectName(QStringLiteral("grpLabels"));
    group->setGeometry(20, 226, 250, 124);
    Caption(group, "Label5", QStringLiteral("A4 宽×高"), 26, 10, 76);
    // The upper limits match A4 (210 × 297) and the roll limits of 200 × 300 that CheckLabelLayout
    // enforces.
    m_edtLabelWidth = MmBox(group, "edtLabelWidth", 90, 26, 210);
    m_edtLabelHeight = MmBox(group, "edtLabelHeight", 166, 26, 297);
    Caption(group, "Label6", QStringLiteral("A4 列×行"), 56, 10, 76);
    m_edtLabelCols = CountBox(group, "edtLabelCols", 90, 56);
    m_edtLabelRows = CountBox(group, "edtLabelRows", 166, 56);
    Caption(group, "Label7", QStringLiteral("卷筒 宽×高"), 86, 10, 76);
    m_edtRollWidth = MmBox(group, "edtRollWidth", 90, 86, 200);
    m_edtRollHeight = MmBox(group, "edtRollHeight", 166, 86, 300);
}

TLabelLayout TFormConfig::LabelLayout() const {
    // Starting from the stored layout keeps Roll, which this dialog does not edit.
    TLabelLayout layout = gConfig->Labels;
    layout.SheetWidth = m_edtLabelWidth->value();
    layout.SheetHeight = m_edtLabelHeight->value();
    layout.Columns = m_edtLabelCols->value();
    layout.Rows = m_edtLabelRows->value();
    layout.RollWidth = m_edtRollWidth->value();
    layout.RollHeight = m_edtRollHeight->value();
    return layout;
}

void TFormConfig::showEvent(QShowEvent* event) {
    Guard([&] {
        TFormBaseDlg::showEvent(event);
        // Filling runs once, on the first show the application itself makes. Later shows, and
        // spontaneous ones from the window system, keep whatever was typed.
        if (m_shown || event->spontaneous()) return;
        m_shown = true;
        FormShow();
    });
}

void TFormConfig::FormShow() {
    m_chkPass->setChecked(gConfig->bPass);
    m_chkNoNegative->setChecked(gConfig->bNoNegative);
    // The shop's own fields; a chosen field that is gone reads as none.
    m_cbbBarCode->clear();
    m_cbbBarCode->addItem(QStringLiteral("(无)"));
    m_cbbBarCode->addItems(TitleNames());
    // findText gives -1 for an empty or vanished field name, which selects "(无)" at index 0.
    m_cbbBarCode->setCurrentIndex(std::max(0, m_cbbBarCode->findText(gConfig->BarCodeField)));
    m_edtShopName->setText(gConfig->ShopName);
    const TLabelLayout& labels = gConfig->Labels;
    m_edtLabelWidth->setValue(labels.SheetWidth);
    m_edtLabelHeight->setValue(labels.SheetHeight);
    m_edtLabelCols->setValue(labels.Columns);
    m_edtLabelRows->setValue(labels.Rows);
    m_edtRollWidth->setValue(labels.RollWidth);
    m_edtRollHeight->setValue(labels.RollHeight);
    // The edits follow the box from the start: open for typing exactly when a password is asked for.
    chkPassClick();
}

void TFormConfig::chkPassClick() {
    const bool on = m_chkPass->isChecked();
    m_edtPass->setEnabled(on);
    m_edtRePass->setEnabled(on);
    // Unchecking clears both edits, so the copy saved on OK holds an empty password.
    const QString text = on ? gConfig->PassWord : QString();
    m_edtPass->setText(text);
    m_edtRePass->setText(text);
}

void TFormConfig::btnOKClick() {
    // Refused before a password is asked for: the sizes are fixed first.
    const TLabelLayout labels = LabelLayout();
    CheckLabelLayout(labels);
    const bool on = m_chkPass->isChecked();
    if (on) {
        // A password of only spaces is refused, but any other password is kept exactly as typed,
        // spaces included.
        if (m_edtPass->text().trimmed().isEmpty()) {
            m_edtPass->setFocus();
            throw EAppError(QStringLiteral("密码不能为空!"));
        }
        if (m_edtPass->text() != m_edtRePass->text()) {
            m_edtPass->setFocus();
            throw EAppError(QStringLiteral("两次输入的密码不一样,请重新输入!"));
        }
        // The stored password is asked for only when there is one and the new password differs
        // from it. A cancelled prompt returns without an error, leaving the dialog open.
        if (!gConfig->PassWord.isEmpty() && gConfig->PassWord != m_edtPass->text() &&
            ShowPasswordDialog(gConfig->PassWord, QStringLiteral("请先输入旧密码")) != QDialog::Accepted)
            return;
    } else if (!gConfig->PassWord.isEmpty() &&
               ShowPasswordDialog(gConfig->PassWord, QStringLiteral("请先输入密码才可以取消登录密码")) !=
                   QDialog::Accepted) {
        return;
    }
    // Saved from a copy: a save that fails leaves the settings in memory as the file still holds them.
    TConfig changed = *gConfig;
    changed.bPass = on;
    changed.PassWord = m_edtPass->text();
    changed.bNoNegative = m_chkNoNegative->isChecked();
    // Index 0 is "(无)", which is saved as no field.
    changed.BarCodeField = m_cbbBarCode->currentIndex() > 0 ? m_cbbBarCode->currentText() : QString();
    changed.ShopName = m_edtShopName->text().trimmed();
    changed.Labels = labels;
    try {
        // If any save fails, only the copy's LastSql is carried back to gConfig; the other
        // settings in memory stay as they were.
        changed.Save();
        changed.SaveStockRules();
        changed.SavePaper();
    } catch (...) {
        gConfig->LastSql = changed.LastSql;
        throw;
    }
    *gConfig = changed;
    accept();
}

int ShowConfigDialog() {
    // The form lives on the stack for the length of the modal exec.
    TFormConfig form;
    return form.exec();
}
