/*
 * Builds the one-row band above a stock document: the number the next document will get, an
 * editable operator box, a remark and print/PDF buttons for the last booked document. Load fills
 * the operators and shows the next number. Booked records the number just stored and refreshes the
 * band. m_lastNo is what the two buttons act on.
 */
#include "stock/StorBillBand.h"

#include "common/Seams.h"
#include "common/UException.h"
#include "data/MD.h"
#include "stock/BillPaper.h"
#include "stock/UntBill.h"
#include "stock/UntBillList.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Builds a caption label with an object name so that it can be found by name.
QLabel* Caption(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

TBillBand::TBillBand(TStorKind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
    setObjectName(QStringLiteral("pnlBill"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    m_lblBillNo = new QLabel(this);
    m_lblBillNo->setObjectName(QStringLiteral("lblBillNo"));
    m_lblBillNo->setMinimumWidth(130);
    m_lblBillNo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_cbbOperator = new QComboBox(this);
    m_cbbOperator->setObjectName(QStringLiteral("cbbOperator"));
    // A new name may be typed; it is remembered through the documents booked under it.
    m_cbbOperator->setEditable(true);
    // Typing a new name and pressing Enter does not add it to the list; Booked adds it only once a
    // document is stored under it.
    m_cbbOperator->setInsertPolicy(QComboBox::NoInsert);
    m_cbbOperator->setMinimumWidth(100);
    m_edtBillNote = new QLineEdit(this);
    m_edtBillNote->setObjectName(QStringLiteral("edtBillNote"));
    m_edtBillNote->setMaxLength(200);
    m_lblLastBill = new QLabel(this);
    m_lblLastBill->setObjectName(QStringLiteral("lblLastBill"));
    m_btnBillPrint = new QPushButton(QStringLiteral("打印"), this);
    m_btnBillPrint->setObjectName(QStringLiteral("btnBillPrint"));
    m_btnBillPdf = new QPushButton(QStringLiteral("导出PDF"), this);
    m_btnBillPdf->setObjectName(QStringLiteral("btnBillPdf"));
    // The buttons stay disabled until Booked gives a last document number for them to act on.
    for (QPushButton* b : {m_btnBillPrint, m_btnBillPdf}) {
        b->setAutoDefault(false);
        b->setEnabled(false);
        b->setToolTip(QStringLiteral("上一张单据"));
    }
    row->addWidget(Caption(QStringLiteral("单号:"), "lblBillNoCaption", this));
    row->addWidget(m_lblBillNo);
    row->addWidget(Caption(QStringLiteral("经手人:"), "lblOperator", this));
    row->addWidget(m_cbbOperator);
    row->addWidget(Caption(QStringLiteral("备注:"), "lblBillNote", this));
    row->addWidget(m_edtBillNote, 1);
    row->addWidget(m_lblLastBill);
    row->addWidget(m_btnBillPrint);
    row->addWidget(m_btnBillPdf);
    // m_lastNo is read at click time, so each click acts on the document booked most recently.
    connect(m_btnBillPrint, &QPushButton::clicked, this, Guarded([this] { PreviewStoredBill(m_lastNo); }));
    connect(m_btnBillPdf, &QPushButton::clicked, this, Guarded([this] { ExportStoredBillPdf(m_lastNo); }));
}

void TBillBand::Load() {
    m_cbbOperator->clear();
    m_cbbOperator->addItems(KnownOperators());
    // Selects the first name KnownOperators returns, and leaves the box empty when the list is
    // empty.
    m_cbbOperator->setCurrentIndex(0);
    ShowNextNo();
}

void TBillBand::ShowNextNo() {
    // Asks the database for the next number of this document kind for today's date. It is only
    // shown; the booking may use another one.
    m_shownNo = NextBillNo(*gDbAccess->Connection, m_kind, Now().date());
    m_lblBillNo->setText(m_shownNo);
}

QString TBillBand::OperatorName() const {
    return m_cbbOperator->currentText().trimmed();
}

QString TBillBand::Remark() const {
    return m_edtBillNote->text().trimmed();
}

void TBillBand::Booked(const QString& billNo) {
    // An empty number leaves the last document, the remark and the buttons as they were, but the
    // next number is still fetched again.
    if (!billNo.isEmpty()) {
        m_lastNo = billNo;
        m_lblLastBill->setText(QStringLiteral("上一单: ") + billNo);
        m_btnBillPrint->setEnabled(true);
        m_btnBillPdf->setEnabled(true);
        m_edtBillNote->clear();
        const QString who = OperatorName();
        // The name is added only when it is not blank and not already listed, so the list holds no
        // duplicates.
        if (!who.isEmpty() && m_cbbOperator->findText(who) < 0) m_cbbOperator->addItem(who);
    }
    ShowNextNo();
}
