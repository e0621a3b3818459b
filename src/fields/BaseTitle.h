#pragma once
// The field editor: name, kind, default value or option list, required and unique. TFormAddTitle and
// TFormModTitle give it its two modes.
#include "common/BaseDlg.h"
#include "fields/UntTitle.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TFormBaseTitle : public TFormBaseDlg {
    Q_OBJECT
public:
    explicit TFormBaseTitle(QWidget* parent = nullptr);

    QLineEdit* edtName() const { return m_edtName; }
    QComboBox* cbbType() const { return m_cbbType; }
    QLabel* lblmrz() const { return m_lblmrz; }
    QLineEdit* edtmrz() const { return m_edtmrz; }
    QPlainTextEdit* mmomrz() const { return m_mmomrz; }
    QComboBox* cbbsj() const { return m_cbbsj; }
    QDateEdit* DBDate() const { return m_DBDate; }
    QCheckBox* chkwy() const { return m_chkwy; }
    QCheckBox* chkbt() const { return m_chkbt; }
    QGroupBox* grpType() const { return m_grpType; }
    QPlainTextEdit* mmo1() const { return m_mmo1; }

    // The definition as the controls hold it; the name as typed.
    TTitleDef Definition() const;
    // The TitleValues text that a save writes for the chosen kind.
    QString TitleValues() const;
    // Puts a stored definition into the controls (change mode).
    void LoadDefinition(const TTitleDef& def);

protected:
    void showEvent(QShowEvent* event) override;
    // Stops an empty name with a message and the focus in the name box; true when the name may go on.
    bool CheckNameNotEmpty();

private:
    void cbbTypeChange();
    void cbbsjChange();
    void ShowDescription();

protected:
    QLineEdit* m_edtName = nullptr;
    QComboBox* m_cbbType = nullptr;
    QLabel* m_lblmrz = nullptr;
    QLineEdit* m_edtmrz = nullptr;
    QPlainTextEdit* m_mmomrz = nullptr;
    QComboBox* m_cbbsj = nullptr;
    QDateEdit* m_DBDate = nullptr;
    QCheckBox* m_chkwy = nullptr;
    QCheckBox* m_chkbt = nullptr;
    QGroupBox* m_grpType = nullptr;
    QPlainTextEdit* m_mmo1 = nullptr;
};
