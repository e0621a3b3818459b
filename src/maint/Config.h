#pragma once
// The settings dialog: whether a login password is asked for, and which; whether stock may go below zero; the
// shop's name on printed documents and the sizes of its labels.
#include "common/BaseDlg.h"
#include "goods/UntLabels.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

class TFormConfig : public TFormBaseDlg {
    Q_OBJECT
public:
    explicit TFormConfig(QWidget* parent = nullptr);
    QCheckBox* chkPass() const { return m_chkPass; }
    QLineEdit* edtPass() const { return m_edtPass; }
    QLineEdit* edtRePass() const { return m_edtRePass; }
    QCheckBox* chkNoNegative() const { return m_chkNoNegative; }
    // "条码字段": "(无)" or a user field.
    QComboBox* cbbBarCode() const { return m_cbbBarCode; }
    QLineEdit* edtShopName() const { return m_edtShopName; }
    // Labels in millimetres: the A4 sheet's label and its columns and rows, and the roll's label.
    QDoubleSpinBox* edtLabelWidth() const { return m_edtLabelWidth; }
    QDoubleSpinBox* edtLabelHeight() const { return m_edtLabelHeight; }
    QSpinBox* edtLabelCols() const { return m_edtLabelCols; }
    QSpinBox* edtLabelRows() const { return m_edtLabelRows; }
    QDoubleSpinBox* edtRollWidth() const { return m_edtRollWidth; }
    QDoubleSpinBox* edtRollHeight() const { return m_edtRollHeight; }

    void FormShow();
    void chkPassClick();

protected:
    void btnOKClick() override;
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* m_chkPass;
    QLineEdit* m_edtPass;
    QLineEdit* m_edtRePass;
    QCheckBox* m_chkNoNegative;
    QComboBox* m_cbbBarCode;
    QLineEdit* m_edtShopName;
    QDoubleSpinBox* m_edtLabelWidth;
    QDoubleSpinBox* m_edtLabelHeight;
    QSpinBox* m_edtLabelCols;
    QSpinBox* m_edtLabelRows;
    QDoubleSpinBox* m_edtRollWidth;
    QDoubleSpinBox* m_edtRollHeight;
    bool m_shown = false;

    void BuildPaper();
    TLabelLayout LabelLayout() const;
};

// Shows the settings dialog modally; it saves the settings itself before it closes with OK.
int ShowConfigDialog();
