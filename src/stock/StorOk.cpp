/*
 * Builds the stocktake window on the shared stock form and adds a count-sheet button and a "含现有库存"
 * check box to its bottom bar. Clicking the button gathers the shop name, the selected group, the
 * current time, the check box state and the code, name and stock of every listed row into a
 * TCountSheet. That sheet is then previewed. ShowStorOk runs the window modally as a stack object.
 */
#include "stock/StorOk.h"

#include "common/Seams.h"
#include "common/UException.h"
#include "stock/BillPreview.h"
#include "stock/StorList.h"
#include "tree/UntTree.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QTreeWidgetItem>

TFormStorOk::TFormStorOk(QWidget* parent)
    : TFormBaseStor(TStorKind::Ok, parent),
      m_btnCountSheet(new QPushButton(QStringLiteral("打印盘点表"), pnlBottom())),
      m_chkSheetStock(new QCheckBox(QStringLiteral("含现有库存"), pnlBottom())) {
    setObjectName(QStringLiteral("TFormStorOk"));
    m_btnCountSheet->setObjectName(QStringLiteral("btnCountSheet"));
    m_btnCountSheet->setAutoDefault(false);
    m_btnCountSheet->setMinimumSize(90, 25);
    m_chkSheetStock->setObjectName(QStringLiteral("chkSheetStock"));
    m_chkSheetStock->setChecked(true);
    // At the left of the button bar, away from the confirm button.
    if (auto* bar = qobject_cast<QBoxLayout*>(pnlBottom()->layout())) {
        bar->insertWidget(0, m_btnCountSheet);
        bar->insertWidget(1, m_chkSheetStock);
    }
    // An empty list makes btnCountSheetClick throw EAppError, so the handler is wrapped by
    // Guarded.
    connect(m_btnCountSheet, &QPushButton::clicked, this, Guarded([this] { btnCountSheetClick(); }));
}

TCountSheet TFormStorOk::CountSheet() const {
    TCountSheet sheet;
    sheet.ShopName = ShopName();
    const QTreeWidgetItem* node = Tree()->Selected();
    sheet.GroupName = node ? node->text(0) : QStringLiteral("全部商品");
    sheet.When = Now();
    sheet.WithStock = m_chkSheetStock->isChecked();
    // Every listed row, walked once at print time.
    Model()->ForEachRow([&](int, const TStorRow& row) {
        sheet.Lines.push_back({row.Code, row.Name, row.Stock});
        return true;
    });
    return sheet;
}

void TFormStorOk::btnCountSheetClick() {
    if (Model()->rowCount() == 0) throw EAppError(QStringLiteral("没有商品信息,不能进行此操作!"));
    PreviewCountSheet(CountSheet());
}

void ShowStorOk() {
    TFormStorOk form;
    form.exec();
}
