/*
 * Builds the shared goods form on one tab, 基本资料, with fixed-position labelled boxes. The first row
 * holds the group, 商品编号 and 商品名称. Below come a panel that TDIYPanel::Build fills with user fields,
 * then the remark, minimum stock and the two prices. The constructor finishes with a tab order
 * through all of these. The value accessors validate what was typed; on a bad value they focus
 * that box and throw EAppError, so a caller that reads them first stops before saving. SetGroup
 * keeps GroupIndex and the shown group text changing together.
 */
#include "goods/BaseCustomer.h"

#include "common/UException.h"
#include "controls/CardEdtBut.h"
#include "controls/CardFloatIntEdit.h"
#include "fields/DIYPanel.h"
#include "goods/UntCustomer.h"
#include "tree/ViewCustomerType.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

TFormBaseCustomer::TFormBaseCustomer(QWidget* parent) : TFormBaseDlg(parent) {
    setObjectName(QStringLiteral("TFormBaseCustomer"));
    resize(640, 480);
    auto* layout = new QVBoxLayout(pnlClient());
    layout->setContentsMargins(4, 4, 4, 4);
    m_pgc1 = new QTabWidget(pnlClient());
    m_pgc1->setObjectName(QStringLiteral("pgc1"));
    layout->addWidget(m_pgc1);
    m_tsBase = new QWidget;
    m_tsBase->setObjectName(QStringLiteral("tsBase"));
    m_pgc1->addTab(m_tsBase, QStringLiteral("基本资料"));

    // One row with 分组, 商品编号 and 商品名称, each label right-aligned before its 121-pixel box.
    AddLabel("lblGroup", QStringLiteral("分组"), 2, 12, 56);
    // The group box is read-only, so its text changes only through the button and SetGroup,
    // keeping it paired with GroupIndex. The window-coloured base and forbidden cursor show it
    // cannot be typed into.
    m_EdtGoup = new TCardEdtBut(m_tsBase);
    m_EdtGoup->setObjectName(QStringLiteral("EdtGoup"));
    m_EdtGoup->setGeometry(62, 10, 121, 21);
    m_EdtGoup->setReadOnly(true);
    m_EdtGoup->SetButtonBmp(CardFind);
    m_EdtGoup->SetButVisible(true);
    m_EdtGoup->setCursor(Qt::ForbiddenCursor);
    QPalette grey = m_EdtGoup->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    m_EdtGoup->setPalette(grey);
    connect(m_EdtGoup, &TCardEdtBut::OnButClick, this, Guarded([this] { EdtGoupButClick(); }));

    AddLabel("lblCode", QStringLiteral("商品编号"), 190, 12, 72);
    // Despite the member names, m_edtName holds 商品编号 and m_edtTel holds 商品名称.
    m_edtName = new QLineEdit(m_tsBase);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    m_edtName->setGeometry(266, 10, 121, 21);

    AddLabel("lblName", QStringLiteral("商品名称"), 394, 12, 72);
    m_edtTel = new QLineEdit(m_tsBase);
    m_edtTel->setObjectName(QStringLiteral("edtTel"));
    m_edtTel->setGeometry(470, 10, 121, 21);

    m_pnlDIY = new QWidget(m_tsBase);
    m_pnlDIY->setObjectName(QStringLiteral("pnlDIY"));
    // Empty until TDIYPanel::Build runs below, after every fixed widget exists.
    m_pnlDIY->setGeometry(2, 40, 624, 208);

    AddLabel("lblRemark", QStringLiteral("备注"), 2, 258, 56);
    m_mmoRemark = new QPlainTextEdit(m_tsBase);
    m_mmoRemark->setObjectName(QStringLiteral("mmoRemark"));
    m_mmoRemark->setGeometry(62, 256, 380, 97);
    m_mmoRemark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_mmoRemark->setTabChangesFocus(true);

    AddLabel("lblMinStock", QStringLiteral("最低库存"), 446, 258, 72);
    m_edtMinStock = new TCardFloatIntEdit(m_tsBase);
    m_edtMinStock->setObjectName(QStringLiteral("edtMinStock"));
    m_edtMinStock->SetTextType(TTextType::IntegerText);
    m_edtMinStock->setGeometry(522, 256, 69, 21);
    m_edtMinStock->setToolTip(QStringLiteral("库存低于此数时在商品列表中提示,0 表示不提示"));

    m_edtCostPrice = AddPriceBox("edtCostPrice", "lblCostPrice", QStringLiteral("进价"), 284);
    m_edtSalePrice = AddPriceBox("edtSalePrice", "lblSalePrice", QStringLiteral("售价"), 312);

    // The user fields current at this moment.
    TDIYPanel::Build(m_pnlDIY);

    // Keyboard order: 商品名称, 分组, 商品编号, the user fields, 备注.
    QList<QWidget*> order{m_edtTel, m_EdtGoup, m_edtName};
    // Only the panel's direct children that take focus join the order, in the order findChildren
    // returns them.
    for (QWidget* child : m_pnlDIY->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->focusPolicy() != Qt::NoFocus) order << child;
    // After 备注 the order continues with 最低库存, 进价 and 售价.
    order << m_mmoRemark << m_edtMinStock << m_edtCostPrice << m_edtSalePrice;
    // Each widget is chained to the next, so n widgets take n - 1 setTabOrder calls.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QLabel* TFormBaseCustomer::AddLabel(const char* name, const QString& caption, int left, int top, int width) {
    auto* label = new QLabel(caption, m_tsBase);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Every label is 17 high and right-aligned within its width, so its text ends just before its
    // box. For example, 分组 spans 2 to 58 and its box starts at 62.
    label->setGeometry(left, top, width, 17);
    return label;
}

TCardFloatIntEdit* TFormBaseCustomer::AddPriceBox(const char* name, const char* label, const QString& caption,
                                                  int top) {
    // Each label sits 2 pixels lower than its 21-high box so the two line up, in the same column
    // as 最低库存.
    AddLabel(label, caption, 446, top + 2, 72);
    auto* box = new TCardFloatIntEdit(m_tsBase);
    box->setObjectName(QLatin1String(name));
    // Unlike the integer minimum-stock box, the price boxes accept decimals.
    box->SetTextType(TTextType::FloatText);
    box->SetZF(false);
    box->SetKeepEmpty(true);
    box->setGeometry(522, top, 69, 21);
    return box;
}

QString TFormBaseCustomer::PriceOf(TCardFloatIntEdit* box, const QString& caption) {
    QString price;
    // ParsePriceText decides what counts as a price. On refusal the bad box gets the focus before
    // the throw, and the caption names the field in the message.
    if (!ParsePriceText(box->text(), price)) {
        box->setFocus();
        throw EAppError(caption + QStringLiteral("必须是不小于0的数字!"));
    }
    return price;
}

QString TFormBaseCustomer::CostPrice() const {
    return PriceOf(m_edtCostPrice, QStringLiteral("进价"));
}

QString TFormBaseCustomer::SalePrice() const {
    return PriceOf(m_edtSalePrice, QStringLiteral("售价"));
}

void TFormBaseCustomer::SetGroup(int index, const QString& text) {
    GroupIndex = index;
    m_EdtGoup->setText(text);
}

QString TFormBaseCustomer::Remark() const {
    return m_mmoRemark->toPlainText();
}

int TFormBaseCustomer::MinStock() const {
    // Surrounding blanks are dropped. toInt refuses text and decimals, so "3.5" fails through ok
    // and "-1" through the sign check, while blank gives 0.
    const QString text = m_edtMinStock->text().trimmed();
    if (text.isEmpty()) return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0) {
        m_edtMinStock->setFocus();
        throw EAppError(QStringLiteral("最低库存必须是不小于0的整数!"));
    }
    return value;
}

void TFormBaseCustomer::EdtGoupButClick() {
    int index = 0;
    QString text;
    // The picker's index and text are applied only on acceptance, so Cancel leaves the current
    // group as it was.
    if (PickGroup(index, text) == QDialog::Accepted) SetGroup(index, text);
}

void TFormBaseCustomer::showEvent(QShowEvent* event) {
    Guard([&] {
        TFormBaseDlg::showEvent(event);
        // showEvent runs on every show; focusing 商品名称 only on the first one leaves the user's
        // focus alone when the dialog is shown again.
        if (!m_focused) {
            m_focused = true;
            m_edtTel->setFocus();
        }
    });
}
