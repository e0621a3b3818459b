#include "stock/BaseStor.h"

#include "common/UException.h"
#include "common/UntPublic.h"
#include "controls/CardFloatIntEdit.h"
#include "controls/SearchBand.h"
#include "data/MD.h"
#include "goods/AddCustomer.h"
#include "goods/UntCustomer.h"
#include "stock/StorBillBand.h"
#include "stock/StorList.h"
#include "stock/UntBill.h"
#include "stock/UntStockRules.h"
#include "tree/UntTree.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kDiscardQuestion = QStringLiteral("输入的数量尚未保存，确定要放弃吗？");
}

TFormBaseStor::TFormBaseStor(TStorKind kind, QWidget* parent) : TFormBaseDlg(parent), m_kind(kind) {
    const TStorTexts texts = StorTexts(kind);
    setObjectName(QStringLiteral("TFormBaseStor"));
    setWindowTitle(texts.Caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(pnlClient());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_lblTitle = new QLabel(texts.Heading, pnlClient());
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    m_lblTitle->setFixedHeight(49);
    m_lblTitle->setAlignment(Qt::AlignCenter);
    m_lblTitle->setAutoFillBackground(true);
    QPalette cream = m_lblTitle->palette();
    cream.setColor(QPalette::Window, QColor(255, 251, 240));
    m_lblTitle->setPalette(cream);
    QFont heading(QStringLiteral("黑体"));
    heading.setPixelSize(21);
    m_lblTitle->setFont(heading);
    layout->addWidget(m_lblTitle);
    BuildScanBox();
    m_billBand = new TBillBand(kind, pnlClient());
    layout->addWidget(m_billBand);

    m_splitter = new QSplitter(Qt::Horizontal, pnlClient());
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setChildrenCollapsible(false);
    m_tv1 = new QTreeWidget(m_splitter);
    m_tv1->setObjectName(QStringLiteral("tv1"));
    m_tv1->setHeaderHidden(true);
    m_tv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model = new TStorModel(kind, texts.QuantityTitle, this);
    m_model->SetKnownRows(
        [this](const QString& guid) { return m_scanIndex.Loaded() ? m_scanIndex.FindGuid(guid) : nullptr; });
    m_lv1 = new TStorListView(m_splitter);
    m_lv1->setObjectName(QStringLiteral("lv1"));
    m_lv1->SetStorModel(m_model);
    m_splitter->addWidget(m_tv1);
    m_splitter->addWidget(m_lv1);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({172, 628});
    layout->addWidget(m_splitter, 1);

    auto* band = new QWidget(pnlClient());
    band->setObjectName(QStringLiteral("pnlSearch"));
    auto* search = new QHBoxLayout(band);
    search->setContentsMargins(8, 4, 8, 4);
    const TSearchBand widgets = AddSearchBand(band, search, {QStringLiteral("查询内容")});
    m_cbbQuery = widgets.cbbQuery;
    m_edtQuery = widgets.edtQuery;
    m_btnQuery = widgets.btnQuery;
    layout->addWidget(band);

    // Enter in a quantity box moves to the next row; no button of the window is the default, so a stray
    // Enter never books a half-typed document.
    btnOK()->setText(texts.ConfirmButton);
    btnOK()->setMinimumWidth(100);
    for (QPushButton* b : {btnOK(), btnCancel(), m_btnQuery}) {
        b->setDefault(false);
        b->setAutoDefault(false);
    }

    m_tree = std::make_unique<TCardTree>(m_tv1, QStringLiteral("全部商品"), QStringLiteral("Customertype"));
    connect(m_tv1, &QTreeWidget::itemClicked, this, Guarded([this] { tv1Click(); }));
    connect(m_lv1, &TStorListView::ScanTyped, this, Guarded([this](const QString& code) { Scan(code); }));
    connect(m_edtScan, &QLineEdit::returnPressed, this, Guarded([this] { edtScanReturn(); }));
    connect(m_btnNewGoods, &QPushButton::clicked, this, Guarded([this] { btnNewGoodsClick(); }));
    connect(m_btnQuery, &QPushButton::clicked, this, Guarded([this] { btnQueryClick(); }));
    connect(m_edtQuery, &QLineEdit::returnPressed, this, Guarded([this] { btnQueryClick(); }));
    resize(800, 520);
}

TFormBaseStor::~TFormBaseStor() = default;

void TFormBaseStor::showEvent(QShowEvent* event) {
    Guard([&] {
        TFormBaseDlg::showEvent(event);
        if (!event->spontaneous()) FormShow();
    });
}

void TFormBaseStor::FormShow() {
    if (m_shown) return;
    m_shown = true;
    TWaitingScope waiting(QStringLiteral("正在查询数据,请稍候..."));
    m_tree->LoadGroups();
    QStringList items;
    gCustomer->FillQueryItems(items);
    m_cbbQuery->clear();
    m_cbbQuery->addItems(items);
    m_cbbQuery->setCurrentIndex(0);
    m_billBand->Load();
    RunQuery();
}

QComboBox* TFormBaseStor::cbbOperator() const {
    return m_billBand->cbbOperator();
}
QLineEdit* TFormBaseStor::edtBillNote() const {
    return m_billBand->edtBillNote();
}

void TFormBaseStor::tv1Click() {
    QueryGoods();
}
void TFormBaseStor::btnQueryClick() {
    QueryGoods();
}

bool TFormBaseStor::MayDiscard() {
    m_lv1->CommitOpenBox();
    return !m_model->Changed() || AskYesNo(kDiscardQuestion);
}

void TFormBaseStor::RestoreQueriedNode() {
    QTreeWidgetItem* node = m_queriedNode ? m_queriedNode : m_tree->RootNode;
    if (m_tv1->currentItem() != node) m_tv1->setCurrentItem(node);
}

void TFormBaseStor::QueryGoods() {
    if (!MayDiscard()) {
        RestoreQueriedNode();
        if (m_model->rowCount() > 0) m_lv1->EditRow(std::max(0, m_lv1->currentIndex().row()));
        return;
    }
    RunQuery();
}

void TFormBaseStor::RunQuery() {
    TWaitingScope waiting(QStringLiteral("正在查询数据,请稍候..."));
    QTreeWidgetItem* node = m_tree->Selected();
    const QString sql =
        StorSelectSql(m_tree->SelectedGroupIndex(), m_cbbQuery->currentText(), m_edtQuery->text());
    // Stock may have changed: the next scan reads the goods again.
    m_scanIndex.Clear();
    m_scanned.clear();
    m_model->Fill(sql);
    m_queriedNode = node;
    if (m_model->rowCount() > 0) m_lv1->EditRow(0);
}

void TFormBaseStor::CheckQuantities() {
    // The box being typed in counts as if it had been left.
    m_lv1->CommitOpenBox();
    if (m_model->rowCount() == 0) throw EAppError(QStringLiteral("没有商品信息,不能进行此操作!"));
    // A count of 0 is a count: sold-out goods are counted to 0, and a stocktake that finds every stock right
    // books nothing and still succeeds.
    if (m_kind != TStorKind::Ok && QuantitySum(m_model->Edited().Quantities) == 0) {
        m_lv1->EditRow(0);
        throw EAppError(QStringLiteral("请先输入数量!"));
    }
}

void TFormBaseStor::btnOKClick() {
    CheckQuantities();
    // Only the typed rows book anything, each with the values it showed when it was typed.
    const TStorEdits edits = m_model->Edited();
    // Refused before anything is booked; the typed quantities stay for the user to correct.
    if (m_kind == TStorKind::Out) CheckStockOut(edits.Rows, edits.Quantities);
    // Asked once for the whole document; the new prices are taken in the same transaction as the booking.
    QString newPrices;
    if (m_kind == TStorKind::In) {
        const std::vector<size_t> changed = NewCostPriceRows(edits.Rows, edits.Quantities, edits.Prices);
        if (!changed.empty() && AskYesNo(QStringLiteral("是否用本次进价更新商品进价？")))
            newPrices = CostPriceUpdateBatch(edits.Rows, edits.Prices, changed);
    }
    try {
        TWaitingScope waiting(QStringLiteral("正在保存数据,请稍候..."));
        m_billBand->Booked(BookStorBill(m_kind, edits.Rows, edits.Quantities, m_billBand->OperatorName(),
                                        m_billBand->Remark(), m_billBand->ShownNo(), edits.Prices,
                                        newPrices));
    } catch (const EStockChanged&) {
        // Another till sold or booked listed goods meanwhile: the count starts again from the stock now.
        RunQuery();
        throw;
    }
    RunQuery();
    ShowInfo(StorTexts(m_kind).Success);
}

void TFormBaseStor::reject() {
    Guard([this] {
        if (MayDiscard()) TFormBaseDlg::reject();
    });
}

void TFormBaseStor::BuildScanBox() {
    // The scan box sits in the heading band, at its right, with its line of news below it.
    auto* band = new QHBoxLayout(m_lblTitle);
    band->setContentsMargins(8, 3, 8, 3);
    band->addStretch(1);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("扫码:"), m_lblTitle);
    label->setObjectName(QStringLiteral("lblScan"));
    m_edtScan = new QLineEdit(m_lblTitle);
    m_edtScan->setObjectName(QStringLiteral("edtScan"));
    m_edtScan->setFixedSize(150, 22);
    m_edtScan->setToolTip(QStringLiteral("扫描条码或输入商品编号后回车; \"数量*条码\" 一次记多件"));
    m_btnNewGoods = new QPushButton(QStringLiteral("新建商品"), m_lblTitle);
    m_btnNewGoods->setObjectName(QStringLiteral("btnNewGoods"));
    m_btnNewGoods->setAutoDefault(false);
    m_btnNewGoods->setFixedHeight(22);
    m_btnNewGoods->hide();
    m_lblScanInfo = new QLabel(m_lblTitle);
    m_lblScanInfo->setObjectName(QStringLiteral("lblScanInfo"));
    // A fixed size: the news of every scan changes the text, never the band's layout.
    m_lblScanInfo->setFixedSize(300, 17);
    // The dialog's own font, set explicitly: a font equal to the parent's would be taken from the heading.
    QFont plain = font();
    plain.setFamily(plain.family());
    plain.setPointSizeF(QFontInfo(plain).pointSizeF());
    for (QWidget* w : std::initializer_list<QWidget*>{label, m_edtScan, m_btnNewGoods, m_lblScanInfo})
        w->setFont(plain);
    row->addStretch(1);
    row->addWidget(label);
    row->addWidget(m_edtScan);
    row->addWidget(m_btnNewGoods);
    column->addLayout(row);
    column->addWidget(m_lblScanInfo);
    band->addLayout(column);
}

void TFormBaseStor::edtScanReturn() {
    const QString text = m_edtScan->text();
    m_edtScan->clear();
    Scan(text);
    m_edtScan->setFocus();
}

void TFormBaseStor::Scan(const QString& text) {
    const TScan scan = ParseScan(text);
    m_btnNewGoods->hide();
    if (scan.Count <= 0) {
        if (text.trimmed().isEmpty()) return;
        QApplication::beep();
        m_lblScanInfo->setText(QStringLiteral("扫码内容无效: %1").arg(text.trimmed()));
        return;
    }
    if (!m_scanIndex.Loaded()) m_scanIndex.Load(BarCodeField());
    const TStorRow* goods = m_scanIndex.Find(scan.Code);
    if (!goods) {
        // The scanning goes on: no box to click away, only a beep and the line below the scan box.
        QApplication::beep();
        m_unknown = scan;
        m_lblScanInfo->setText(QStringLiteral("条码 %1 未找到").arg(scan.Code));
        m_btnNewGoods->show();
        return;
    }
    BookScan(*goods, scan.Count);
}

void TFormBaseStor::BookScan(const TStorRow& goods, int64_t count) {
    // What is being typed counts before the scan adds to it.
    m_lv1->CommitOpenBox();
    int row = m_model->RowOfGuid(goods.Guid);
    if (row < 0) row = m_model->InsertTop(goods);
    const bool firstCount = m_kind == TStorKind::Ok && !m_scanned.contains(goods.Guid);
    const int64_t value = firstCount ? count : QuantityValue(m_model->Quantity(row)) + count;
    m_scanned.insert(goods.Guid);
    const QString text = QString::number(value);
    m_model->SetQuantity(row, text);
    const QModelIndex cell = m_model->index(row, TStorModel::ColQuantity);
    if (m_lv1->currentIndex() != cell) m_lv1->setCurrentIndex(cell);
    if (TCardFloatIntEdit* box = m_lv1->OpenBox()) box->setText(text);
    m_lv1->scrollTo(cell);
    m_lblScanInfo->setText(QStringLiteral("%1 %2  数量: %3").arg(goods.Code, goods.Name, text));
    m_edtScan->setFocus();
}

void TFormBaseStor::btnNewGoodsClick() {
    const TScan scan = m_unknown;
    const int group = m_tree->SelectedGroupIndex();
    const QTreeWidgetItem* node = m_tree->Selected();
    const QString groupText = !node || group == 0 ? QStringLiteral("未分组") : node->text(0);
    QString guid;
    if (ShowAddGoods(group, groupText, scan.Code, guid) != QDialog::Accepted) {
        m_edtScan->setFocus();
        return;
    }
    m_btnNewGoods->hide();
    m_scanIndex.Load(BarCodeField());
    if (const TStorRow* goods = m_scanIndex.FindGuid(guid)) BookScan(*goods, scan.Count);
}
