/*
 * A dialog that stores one new goods record. The constructor fixes the record's GUID. btnOKClick
 * checks the user fields and reads the typed minimum stock and prices. It then builds the insert
 * and runs it together with the minimum-stock and price statements before closing as accepted. The
 * two ShowAddGoods functions open the dialog modally with a group preset; the second also fills
 * 商品编号 and hands back the GUID.
 */
#include "goods/AddCustomer.h"

#include "data/MD.h"
#include "fields/DIYPanel.h"
#include "goods/UntCustomer.h"
#include "goods/UntGUID.h"

#include <QLineEdit>

TFormAddCustomer::TFormAddCustomer(QWidget* parent) : TFormBaseCustomer(parent) {
    setObjectName(QStringLiteral("TFormAddCustomer"));
    setWindowTitle(QStringLiteral("新建商品信息"));
    GoodsGuid = NewGuidText();
}

void TFormAddCustomer::btnOKClick() {
    TDIYPanel::CheckRequired(m_pnlDIY);
    TDIYPanel::CheckUnique(m_pnlDIY, QStringLiteral("0"), false);
    // These reads throw EAppError on a bad value. They come before any statement is built, so a
    // refused value stops the save with nothing written.
    const int minStock = MinStock();
    const QString cost = CostPrice(), sale = SalePrice();
    QString columns, values;
    TDIYPanel::InsertLists(m_pnlDIY, columns, values);
    LastSql =
        GoodsInsertSql(GoodsGuid, GroupIndex, m_edtName->text(), m_edtTel->text(), Remark(), columns, values);
    ExecSql({{LastSql, {}}, MinStockStatement(GoodsGuid, minStock), PriceStatement(GoodsGuid, cost, sale)});
    accept();
}

int ShowAddGoods(int groupIndex, const QString& groupText) {
    TFormAddCustomer dialog;
    dialog.SetGroup(groupIndex, groupText);
    return dialog.exec();
}

int ShowAddGoods(int groupIndex, const QString& groupText, const QString& code, QString& guid) {
    TFormAddCustomer dialog;
    dialog.SetGroup(groupIndex, groupText);
    dialog.edtName()->setText(code);
    const int result = dialog.exec();
    // On Cancel guid keeps whatever the caller passed in.
    if (result == QDialog::Accepted) guid = dialog.GoodsGuid;
    return result;
}
