/*
 * Runs the modify-goods dialog: on its first show FormShow loads the record into gCustomer, copies
 * its fields into the inherited boxes, fills the user-field panel from the same row and takes a
 * snapshot of the record. btnOKClick checks the user fields, builds the update, minimum-stock and
 * price statements and passes them with that snapshot to SaveGoodsChange, then accepts.
 */
#include "goods/ModCustomer.h"

#include "common/UException.h"
#include "controls/CardEdtBut.h"
#include "controls/CardFloatIntEdit.h"
#include "data/MD.h"
#include "fields/DIYPanel.h"
#include "goods/UntCustomer.h"

#include <QLineEdit>
#include <QPlainTextEdit>

TFormModCustomer::TFormModCustomer(QWidget* parent) : TFormBaseCustomer(parent) {
    setObjectName(QStringLiteral("TFormModCustomer"));
    setWindowTitle(QStringLiteral("修改商品信息"));
    m_pnlDIY->resize(624, 210);
}

void TFormModCustomer::FormShow() {
    // GroupIndex and the boxes below take their values from gCustomer, so LoadGoods must run
    // first.
    gCustomer->LoadGoods(GoodsGuid);
    GroupIndex = gCustomer->TypeID;
    m_EdtGoup->setText(gCustomer->GroupText);
    // The code goes into m_edtName and the name into m_edtTel; btnOKClick reads them back in the
    // same order.
    m_edtName->setText(gCustomer->GoodsCode);
    m_edtTel->setText(gCustomer->GoodsName);
    m_mmoRemark->setPlainText(gCustomer->GoodsRemark);
    m_edtMinStock->setText(QString::number(gCustomer->MinStock));
    m_edtCostPrice->setText(gCustomer->CostPrice);
    m_edtSalePrice->setText(gCustomer->SalePrice);
    // A second query on the same row gives the user-field panel every column of the record.
    gDbAccess->OpenQuery(QStringLiteral("select * from Customer where [GUID]='%1' ").arg(GoodsGuid));
    TDIYPanel::Fill(m_pnlDIY, *gDbAccess->QueryData);
    m_read = ReadGoodsSnapshot(*gDbAccess->Connection, GoodsGuid);
}

void TFormModCustomer::showEvent(QShowEvent* event) {
    Guard([&] {
        TFormBaseCustomer::showEvent(event);
        // m_shown keeps the boxes from being reloaded, and the user's edits lost, when the dialog
        // is shown again.
        if (m_shown) return;
        m_shown = true;
        FormShow();
    });
}

void TFormModCustomer::btnOKClick() {
    TDIYPanel::CheckRequired(m_pnlDIY);
    // The record's own GUID is passed so its current values do not count as duplicates of itself.
    TDIYPanel::CheckUnique(m_pnlDIY, GoodsGuid, true);
    const int minStock = MinStock();
    const QString cost = CostPrice(), sale = SalePrice();
    LastSql = GoodsUpdateSql(GoodsGuid, GroupIndex, m_edtName->text(), m_edtTel->text(), Remark(),
                             TDIYPanel::UpdateList(m_pnlDIY));
    SaveGoodsChange(
        *gDbAccess->Connection, m_read,
        {{LastSql, {}}, MinStockStatement(GoodsGuid, minStock), PriceStatement(GoodsGuid, cost, sale)});
    accept();
}

// The GUID is set before exec, so FormShow sees it when the dialog first appears.
int ShowModifyGoods(const QString& guid) {
    TFormModCustomer dialog;
    dialog.GoodsGuid = guid;
    return dialog.exec();
}
