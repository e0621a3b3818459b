#pragma once
// The document band of the stock documents: the number the next document gets, the person who books it,
// a remark, and the print of the document last booked.
#include "stock/UntStor.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TBillBand : public QWidget {
    Q_OBJECT
public:
    TBillBand(TStorKind kind, QWidget* parent);

    QLabel* lblBillNo() const { return m_lblBillNo; }
    QComboBox* cbbOperator() const { return m_cbbOperator; }
    QLineEdit* edtBillNote() const { return m_edtBillNote; }
    QLabel* lblLastBill() const { return m_lblLastBill; }
    QPushButton* btnBillPrint() const { return m_btnBillPrint; }
    QPushButton* btnBillPdf() const { return m_btnBillPdf; }

    // The people known so far, the login name chosen, and the next number.
    void Load();
    // The number shown (the booking takes the next free one when another till took it).
    QString ShownNo() const { return m_shownNo; }
    QString OperatorName() const;
    QString Remark() const;
    // After a booking: the number given is the last document, the remark is emptied, the next number shown.
    void Booked(const QString& billNo);
    QString LastBillNo() const { return m_lastNo; }

private:
    void ShowNextNo();

    TStorKind m_kind;
    QLabel* m_lblBillNo = nullptr;
    QComboBox* m_cbbOperator = nullptr;
    QLineEdit* m_edtBillNote = nullptr;
    QLabel* m_lblLastBill = nullptr;
    QPushButton* m_btnBillPrint = nullptr;
    QPushButton* m_btnBillPdf = nullptr;
    QString m_shownNo;
    QString m_lastNo;
};
