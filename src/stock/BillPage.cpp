/*
 * TBillActions is a bar of buttons under a grid of stored documents, and it takes the document
 * number from column 0 of the grid's current row. Viewing lines, printing and PDF export pass that
 * number on. Voiding first checks the document, then asks, books the void through VoidBill, runs
 * the page's query again through the refresh callback and makes the voided row current again.
 * TFormBillLines reads one document's head with LoadBill and its lines into a result set it owns,
 * which a grid shows through a data source. ShowBillLines opens that window modally.
 */
#include "stock/BillPage.h"

#include "common/BaseDlg.h"
#include "common/UException.h"
#include "common/UntPublic.h"
#include "controls/CardDBGrid.h"
#include "data/MD.h"
#include "stock/BillPaper.h"
#include "stock/UntBill.h"
#include "stock/UntBillList.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Auto-default is turned off, so a button that takes focus does not become the default button that
// Enter would press.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The grid is not owned here and must outlive the bar, because the row mark and the double-click
// handler keep using it.
TBillActions::TBillActions(TCardDBGrid* grid, std::function<void()> refresh, QWidget* parent)
    : QWidget(parent), m_grid(grid), m_refresh(std::move(refresh)) {
    setObjectName(QStringLiteral("pnlBillActions"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    m_btnBillLines = Button(QStringLiteral("查看明细"), "btnBillLines", this);
    m_btnVoidBill = Button(QStringLiteral("作废单据"), "btnVoidBill", this);
    m_btnBillPrint = Button(QStringLiteral("打印"), "btnBillPrint", this);
    m_btnBillPdf = Button(QStringLiteral("导出PDF"), "btnBillPdf", this);
    auto* hint = new QLabel(QStringLiteral("双击单据查看明细"), this);
    hint->setObjectName(QStringLiteral("lblBillHint"));
    row->addWidget(hint);
    row->addStretch(1);
    for (QPushButton* b : {m_btnBillLines, m_btnVoidBill, m_btnBillPrint, m_btnBillPdf})
        row->addWidget(b);
    connect(m_btnBillLines, &QPushButton::clicked, this, Guarded([this] { btnBillLinesClick(); }));
    connect(m_btnVoidBill, &QPushButton::clicked, this, Guarded([this] { btnVoidBillClick(); }));
    connect(m_btnBillPrint, &QPushButton::clicked, this,
            Guarded([this] { PreviewStoredBill(RequireSelected()); }));
    connect(m_btnBillPdf, &QPushButton::clicked, this,
            Guarded([this] { ExportStoredBillPdf(RequireSelected()); }));
    // Voided documents and voids stand out even when the state column is scrolled away.
    m_grid->SetRowMark([grid](int row) {
        // The data set is read again on every call, so the mark follows each new query. Nothing is
        // marked when there is no data set, no 状态 column or the row is out of range; otherwise any
        // state text other than the normal one marks the row.
        const TResultSet* rows = grid->DataSet();
        const int state = rows ? rows->FindField(QStringLiteral("状态")) : -1;
        return state >= 0 && row < rows->RecordCount() &&
               rows->Text(row, state) != BillStateText(TBillState::Normal);
    });
    // A double click on empty grid space gives an invalid index and opens nothing.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, Guarded([this](const QModelIndex& index) {
                if (index.isValid()) btnBillLinesClick();
            }));
}

// This gives an empty string, never an error, when the data set is missing or inactive, when there
// is no current row (row -1), or when the row is past the record count.
QString TBillActions::SelectedBillNo() const {
    TResultSet* rows = m_grid->DataSet();
    const int row = m_grid->currentIndex().row();
    if (!rows || !rows->Active() || row < 0 || row >= rows->RecordCount()) return QString();
    return rows->Text(row, 0);
}

// An empty number throws EAppError with the "select first" message, so no handler goes on without
// a document.
QString TBillActions::RequireSelected() const {
    const QString no = SelectedBillNo();
    if (no.isEmpty()) throw EAppError(QStringLiteral("请先选择单据!"));
    return no;
}

void TBillActions::btnBillLinesClick() {
    ShowBillLines(RequireSelected());
}

void TBillActions::btnVoidBillClick() {
    const QString no = RequireSelected();
    // Refused before the question: a voided document or a void is told at once.
    CheckVoidable(LoadBill(*gDbAccess->Connection, no));
    // On No the method returns before anything is booked or listed again.
    if (!AskYesNo(QStringLiteral("确定要作废单据 %1 吗？\n将按相反数量记一张作废单，原单据保留。").arg(no)))
        return;
    // VoidBill returns the number of the new void document; the original stays and is reported
    // beside it.
    const QString voidNo = VoidBill(*gDbAccess->Connection, no, LoginName());
    // The refresh replaces the grid's rows, so the data set is fetched again below rather than
    // reused.
    m_refresh();
    TResultSet* rows = m_grid->DataSet();
    // This finds the voided document by number in the new list. If it is no longer listed, this
    // loop does not move the current row; if it is listed twice, the last match stays current.
    for (int r = 0; rows && r < rows->RecordCount(); ++r)
        if (rows->Text(r, 0) == no) m_grid->setCurrentIndex(m_grid->model()->index(r, 0));
    ShowInfo(QStringLiteral("单据 %1 已作废，作废单号 %2。").arg(no, voidNo));
}

// The head is loaded before anything is built, because its kind decides both the caption and the
// SQL used for the lines.
TFormBillLines::TFormBillLines(const QString& billNo, QWidget* parent)
    : QDialog(parent), m_billNo(billNo), m_rows(std::make_unique<TResultSet>(gDbAccess->Connection)),
      m_source(new TDataSource(this)) {
    setObjectName(QStringLiteral("TFormBillLines"));
    const TBillInfo bill = LoadBill(*gDbAccess->Connection, billNo);
    setWindowTitle(BillKindCaption(bill.Kind) + QLatin1Char(' ') + billNo);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    m_lblHead = new QLabel(this);
    m_lblHead->setObjectName(QStringLiteral("lblHead"));
    m_lblHead->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QString head = QStringLiteral("单号: %1    类型: %2    时间: %3    经手人: %4    状态: %5")
                       .arg(billNo, BillKindCaption(bill.Kind),
                            bill.CreateDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), bill.Operator,
                            BillStateText(bill.State()));
    // The void's number is shown only when this document has been voided, and the remark gets a
    // line of its own only when it is set.
    if (!bill.VoidedBy.isEmpty()) head += QStringLiteral("（作废单 %1）").arg(bill.VoidedBy);
    if (!bill.Remark.isEmpty()) head += QStringLiteral("\n备注: ") + bill.Remark;
    m_lblHead->setText(head);
    layout->addWidget(m_lblHead);
    m_grid = new TCardDBGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->SetGridEvenColor(QColor(255, 251, 240));
    layout->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btnBillPrint = Button(QStringLiteral("打印"), "btnBillPrint", this);
    m_btnBillPdf = Button(QStringLiteral("导出PDF"), "btnBillPdf", this);
    QPushButton* close = Button(QStringLiteral("关闭(&C)"), "btnClose", this);
    for (QPushButton* b : {m_btnBillPrint, m_btnBillPdf, close})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(m_btnBillPrint, &QPushButton::clicked, this, Guarded([this] { PreviewStoredBill(m_billNo); }));
    connect(m_btnBillPdf, &QPushButton::clicked, this, Guarded([this] { ExportStoredBillPdf(m_billNo); }));
    // Close only rejects the dialog; nothing here was edited, so there is nothing to save.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The source is wired to the grid before the rows are opened, so the grid sees the data as
    // soon as it arrives.
    m_source->SetDataSet(m_rows.get());
    m_grid->SetDataSource(m_source);
    // The document number is passed as a bound parameter of the kind's lines query.
    gDbAccess->OpenInto(m_rows.get(), BillLinesSql(bill.Kind), {billNo});
    // Column widths are fitted after the open, so they follow the loaded lines rather than an
    // empty set.
    m_grid->FitColumnWidths();
    resize(560, 380);
}

TFormBillLines::~TFormBillLines() {
    // The grid lets go of the rows before they go.
    m_grid->SetDataSource(nullptr);
    m_source->SetDataSet(nullptr);
}

// The window takes the active modal window as its parent when there is one, and no parent
// otherwise. It lives on the stack and is destroyed when exec returns.
void ShowBillLines(const QString& billNo) {
    TFormBillLines form(billNo, qobject_cast<QWidget*>(QApplication::activeModalWidget()));
    CenterOnMainWindow(&form);
    form.exec();
}
