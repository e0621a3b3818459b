/*
 * Implements the label dialog: the constructor loads the stored paper layout and the labels of
 * both choices up front, finds which codes cannot become bar codes, builds the form and wires
 * every control to ShowCount so the summary line follows each change. Labels combines the checked
 * choice with the copy count, and Layout is the stored layout with only Roll taken from the combo
 * box; preview and PDF export both start from these two and pass the skip count only for sheets.
 * After a preview, or a PDF export that returns a non-empty path, RememberLayout stores the paper
 * choice when it differs from the one loaded.
 */
#include "goods/Labels.h"

#include "common/PrintPreview.h"
#include "common/UException.h"
#include "goods/BarCode.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// A named caption label for one form row.
QLabel* Caption(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Lists, in label order and with duplicates kept, the labels whose code EncodeBarCode reports as
// not valid.
QStringList WithoutBarCode(const std::vector<TLabel>& labels) {
    QStringList plain;
    for (const TLabel& label : labels)
        if (!EncodeBarCode(label.Code).Valid) plain << (label.Code.isEmpty() ? label.Name : label.Code);
    return plain;
}

} // namespace

TFormLabels::TFormLabels(const QStringList& selected, int groupIndex, const QString& groupName,
                         QWidget* parent)
    : TFormBaseDlg(parent), m_layout(LoadLabelLayout()), m_selectedLabels(LabelsOfGoods(selected)),
      m_groupLabels(LabelsOfGroup(groupIndex)), m_rbSelected(new QRadioButton(pnlClient())),
      m_rbGroup(new QRadioButton(pnlClient())), m_cbbLayout(new QComboBox(pnlClient())),
      m_edtCopies(new QSpinBox(pnlClient())), m_edtSkip(new QSpinBox(pnlClient())),
      m_lblInfo(new QLabel(pnlClient())),
      m_btnLabelPdf(new QPushButton(QStringLiteral("导出PDF"), pnlBottom())) {
    setObjectName(QStringLiteral("TFormLabels"));
    setWindowTitle(QStringLiteral("打印标签"));
    // Found once here; ShowCount only picks between the two lists.
    m_selectedPlain = WithoutBarCode(m_selectedLabels);
    m_groupPlain = WithoutBarCode(m_groupLabels);
    m_rbSelected->setObjectName(QStringLiteral("rbSelected"));
    // The count is kinds of goods, not labels; copies are added later by Labels.
    m_rbSelected->setText(QStringLiteral("选中的商品 (%1种)").arg(m_selectedLabels.size()));
    m_rbGroup->setObjectName(QStringLiteral("rbGroup"));
    m_rbGroup->setText(
        QStringLiteral("分组\"%1\"的全部商品 (%2种)").arg(groupName).arg(m_groupLabels.size()));
    // Labels for what the user picked, unless he picked nothing.
    (m_selectedLabels.empty() ? m_rbGroup : m_rbSelected)->setChecked(true);
    // With nothing selected the button is disabled, so the group stays the only choice.
    m_rbSelected->setEnabled(!m_selectedLabels.empty());
    m_cbbLayout->setObjectName(QStringLiteral("cbbLayout"));
    m_cbbLayout->addItem(QStringLiteral("A4标签纸 (%1×%2个, %3×%4毫米)")
                             .arg(m_layout.Columns)
                             .arg(m_layout.Rows)
                             .arg(m_layout.SheetWidth)
                             .arg(m_layout.SheetHeight));
    m_cbbLayout->addItem(
        QStringLiteral("卷筒标签 (%1×%2毫米, 每页一个)").arg(m_layout.RollWidth).arg(m_layout.RollHeight));
    // Index 1 is the roll, matching the test in Layout.
    m_cbbLayout->setCurrentIndex(m_layout.Roll ? 1 : 0);
    m_edtCopies->setObjectName(QStringLiteral("edtCopies"));
    // At least one copy, so Labels is empty only when the chosen goods are.
    m_edtCopies->setRange(1, 999);
    m_edtSkip->setObjectName(QStringLiteral("edtSkip"));
    // The range stops one short of a full sheet's count as LabelsPerPage gives it for a non-roll
    // layout of these columns and rows, so at least one place of the sheet is always left to print
    // on.
    m_edtSkip->setRange(0, LabelsPerPage({false, 0, 0, m_layout.Columns, m_layout.Rows}) - 1);
    m_edtSkip->setToolTip(QStringLiteral("标签纸上已用掉的标签个数,从下一个位置开始打印"));
    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lblInfo->setWordWrap(true);

    auto* form = new QFormLayout(pnlClient());
    form->setContentsMargins(16, 12, 16, 8);
    auto* which = new QVBoxLayout;
    which->addWidget(m_rbSelected);
    which->addWidget(m_rbGroup);
    form->addRow(Caption(pnlClient(), "lblGoods", QStringLiteral("商品:")), which);
    form->addRow(Caption(pnlClient(), "lblLayout", QStringLiteral("纸张:")), m_cbbLayout);
    form->addRow(Caption(pnlClient(), "lblCopies", QStringLiteral("每种份数:")), m_edtCopies);
    form->addRow(Caption(pnlClient(), "lblSkip", QStringLiteral("跳过位置:")), m_edtSkip);
    form->addRow(m_lblInfo);

    // OK becomes the preview button, handled by btnOKClick.
    btnOK()->setText(QStringLiteral("打印预览(&P)"));
    btnCancel()->setText(QStringLiteral("关闭(&C)"));
    m_btnLabelPdf->setObjectName(QStringLiteral("btnLabelPdf"));
    // Without auto-default the PDF button does not take the Enter key when it has focus.
    m_btnLabelPdf->setAutoDefault(false);
    m_btnLabelPdf->setMinimumSize(75, 25);
    // The button goes second in the bottom bar when that bar is a box layout; with any other
    // layout it is not inserted.
    if (auto* bar = qobject_cast<QBoxLayout*>(pnlBottom()->layout())) bar->insertWidget(1, m_btnLabelPdf);
    setMinimumWidth(420);
    resize(440, 280);

    // Every control that changes the count or page number re-runs ShowCount.
    for (QRadioButton* b : {m_rbSelected, m_rbGroup})
        connect(b, &QRadioButton::toggled, this, Guarded([this] { ShowCount(); }));
    connect(m_cbbLayout, &QComboBox::currentIndexChanged, this, Guarded([this] { ShowCount(); }));
    connect(m_edtCopies, &QSpinBox::valueChanged, this, Guarded([this] { ShowCount(); }));
    connect(m_edtSkip, &QSpinBox::valueChanged, this, Guarded([this] { ShowCount(); }));
    connect(m_btnLabelPdf, &QPushButton::clicked, this, Guarded([this] { btnLabelPdfClick(); }));
    // Filled once now so the line is right before the first change.
    ShowCount();
}

// Returns a copy of the list behind the checked button.
std::vector<TLabel> TFormLabels::Chosen() const {
    return m_rbSelected->isChecked() ? m_selectedLabels : m_groupLabels;
}

TLabelLayout TFormLabels::Layout() const {
    TLabelLayout layout = m_layout;
    // Only the paper type comes from the dialog; sizes, columns and rows stay as loaded.
    layout.Roll = m_cbbLayout->currentIndex() == 1;
    return layout;
}

// Each chosen label repeated copies times back to back: goods A and B with 3 copies give A, A, A,
// B, B, B.
std::vector<TLabel> TFormLabels::Labels() const {
    std::vector<TLabel> labels;
    const int copies = m_edtCopies->value();
    for (const TLabel& label : Chosen())
        labels.insert(labels.end(), size_t(copies), label);
    return labels;
}

void TFormLabels::ShowCount() {
    const TLabelLayout layout = Layout();
    // Skipping places only means something on a sheet, so the box is disabled for the roll.
    m_edtSkip->setEnabled(!layout.Roll);
    const std::vector<TLabel> labels = Labels();
    QString text =
        QStringLiteral("共%1个标签, %2页")
            .arg(labels.size())
            .arg(labels.empty() ? 0 : LabelPageCount(layout, int(labels.size()), m_edtSkip->value()));
    // The same test as Chosen, so the list matches the labels counted.
    const QStringList& plain = m_rbSelected->isChecked() ? m_selectedPlain : m_groupPlain;
    // Codes a scanner cannot read from bars still get their label, with the code written only.
    if (!plain.isEmpty())
        text += QStringLiteral("\n以下编号不能生成条码,标签上只印文字: ") +
                plain.mid(0, 5).join(QStringLiteral(", ")) +
                (plain.size() > 5 ? QStringLiteral(" 等%1个").arg(plain.size()) : QString());
    m_lblInfo->setText(text);
}

void TFormLabels::RememberLayout() {
    // The paper chosen last is the one offered next time.
    const TLabelLayout layout = Layout();
    // Layout copies everything but Roll from m_layout, so Roll is the only thing that can differ.
    if (layout.Roll == m_layout.Roll) return;
    SaveLabelLayout(layout);
    // Updating the loaded layout keeps a second preview with the same paper from saving again.
    m_layout = layout;
}

void TFormLabels::btnOKClick() {
    const std::vector<TLabel> labels = Labels();
    // The exception leaves the dialog open with nothing printed.
    if (labels.empty()) throw EAppError(QStringLiteral("没有要打印的商品!"));
    const TLabelLayout layout = Layout();
    // The skip box value is ignored for the roll even if it was set before switching.
    const int skip = layout.Roll ? 0 : m_edtSkip->value();
    // Stored before the preview opens, so the choice is kept however the preview ends.
    RememberLayout();
    PreviewPages(QStringLiteral("商品标签"), LabelPageLayout(layout),
                 [&](QPagedPaintDevice& device, QPainter& painter) {
                     PaintLabels(device, painter, layout, labels, skip);
                 });
}

void TFormLabels::btnLabelPdfClick() {
    const std::vector<TLabel> labels = Labels();
    if (labels.empty()) throw EAppError(QStringLiteral("没有要打印的商品!"));
    const TLabelLayout layout = Layout();
    const int skip = layout.Roll ? 0 : m_edtSkip->value();
    // The layout is remembered only when ExportPdf returns a non-empty path.
    if (!ExportPdf([&](const QString& path) { WriteLabelsPdf(path, layout, labels, skip); }).isEmpty())
        RememberLayout();
}

// Runs the dialog modally on the stack and returns exec's result.
int ShowLabels(const QStringList& selected, int groupIndex, const QString& groupName) {
    TFormLabels form(selected, groupIndex, groupName);
    return form.exec();
}
