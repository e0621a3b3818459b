/*
 * Builds the import tab: a read-only group box whose button opens the group picker, a checkable
 * list of goods fields, a note and the import button. Prepare resets the group to index 0 with its
 * fixed text and refills the list with nothing ticked; an accepted pick overwrites both index and
 * text. btnInDataClick takes the ticked fields in list order, asks for a workbook or CSV file,
 * refuses the data file itself, makes a safety copy, and then imports the rows into the chosen
 * group. m_imported is set only after an import succeeds.
 */
#include "maint/ImportPage.h"

#include "common/UException.h"
#include "common/UntPublic.h"
#include "controls/CardEdtBut.h"
#include "data/DataFileSafety.h"
#include "data/MD.h"
#include "goods/UntCustomer.h"
#include "maint/DataMaint.h"
#include "maint/GoodsImport.h"
#include "tree/ViewCustomerType.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {
// The text for group index 0, both after construction and after Prepare. It matches the root group
// row that ClearGoodsData inserts again.
const QString kNoGroupText = QStringLiteral("未分组");
}

TImportPage::TImportPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TImportPage"));
    m_LabGou = new QLabel(QStringLiteral("所属分组"), this);
    m_LabGou->setObjectName(QStringLiteral("LabGou"));
    m_LabGou->setGeometry(12, 14, 56, 16);

    m_EdtGoup = new TCardEdtBut(this);
    m_EdtGoup->setObjectName(QStringLiteral("EdtGoup"));
    m_EdtGoup->setGeometry(72, 10, 161, 21);
    m_EdtGoup->setReadOnly(true);
    m_EdtGoup->SetButtonBmp(CardFind);
    m_EdtGoup->SetButVisible(true);
    // The edit's base colour is set to the window colour so the read-only box looks unlike an
    // input field.
    QPalette grey = m_EdtGoup->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    m_EdtGoup->setPalette(grey);
    m_EdtGoup->setText(kNoGroupText);
    m_LabGou->setBuddy(m_EdtGoup);
    connect(m_EdtGoup, &TCardEdtBut::OnButClick, this, Guarded([this] { EdtGoupButClick(); }));

    m_lstbox1 = new QListWidget(this);
    m_lstbox1->setObjectName(QStringLiteral("lstbox1"));
    m_lstbox1->setGeometry(12, 40, 221, 185);

    m_Label4 = new QLabel(
        QStringLiteral("选择需要导入的客户资料字段，Excel中填入同样的客户资料字段\n导入前请先数据备份"),
        this);
    m_Label4->setObjectName(QStringLiteral("Label4"));
    m_Label4->setWordWrap(true);
    m_Label4->setGeometry(244, 40, 136, 120);
    m_Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_btnInData = new QPushButton(QStringLiteral("数据导入"), this);
    m_btnInData->setObjectName(QStringLiteral("btnInData"));
    m_btnInData->setGeometry(276, 200, 89, 25);
    connect(m_btnInData, &QPushButton::clicked, this, Guarded([this] { btnInDataClick(); }));
}

// Also clears any ticks and group left from an earlier show, since the list is rebuilt from
// scratch.
void TImportPage::Prepare() {
    m_groupIndex = 0;
    m_EdtGoup->setText(kNoGroupText);
    QStringList items;
    // The list holds the names gCustomer supplies, in that order; each one gets a check box that
    // starts unchecked.
    gCustomer->FillQueryItems(items);
    m_lstbox1->clear();
    for (const QString& name : items) {
        auto* item = new QListWidgetItem(name, m_lstbox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// The result is in list order, which ImportGoods keeps for its columns; ImportGoods skips
// duplicates regardless of case.
QStringList TImportPage::TickedFields() const {
    QStringList names;
    for (int i = 0; i < m_lstbox1->count(); ++i)
        if (m_lstbox1->item(i)->checkState() == Qt::Checked) names << m_lstbox1->item(i)->text();
    return names;
}

// If the picker is cancelled, the previous group index and text stay as they were.
void TImportPage::EdtGoupButClick() {
    int index = 0;
    QString text;
    if (PickGroup(index, text) != QDialog::Accepted) return;
    m_groupIndex = index;
    m_EdtGoup->setText(text);
}

// Nothing is copied or imported until at least one field is ticked and a file is chosen.
void TImportPage::btnInDataClick() {
    const QStringList fields = TickedFields();
    if (fields.isEmpty()) {
        ShowInfo(QStringLiteral("必须选择需要导入的商品资料标题!"));
        return;
    }
    const QString file = PromptOpenFileName(QStringLiteral("打开"),
                                            QStringLiteral("EXCEL (*.xls *.xlsx);;文本 (*.csv *.txt)"));
    if (file.isEmpty()) return;
    // Reading the data file itself as a workbook would open it behind the engine's back: closing that
    // descriptor drops the engine's locks on it.
    if (gDbAccess && SameFile(file, gDbAccess->Connection->Path())) {
        ShowError(QStringLiteral("不能从数据文件本身导入，请选择Excel或CSV文件。"));
        return;
    }
    // The safety copy; when it fails the import does not start ("数据库备份失败！").
    const QString copy = MakeSafetyCopy();
    // The safety copy is made outside the try, so an error from it is not reported through
    // ImportFailureMessage and the import never starts.
    int count = 0;
    try {
        // The waiting scope covers only reading the file and the bulk insert.
        TWaitingScope waiting(QStringLiteral("正在导入数据，请稍后..."));
        count = ImportGoodsFile(file, fields, m_groupIndex);
    } catch (const EAppError& e) {
        // Only EAppError is shown as an import failure. ImportGoods has already rolled back its
        // transaction, m_imported keeps its earlier value, and no note about the safety copy is
        // shown, although the copy exists.
        ShowError(ImportFailureMessage(e.Message()));
        return;
    }
    // Once set, the flag stays true even if a later import on the same page fails.
    m_imported = true;
    // count is the sheet's row count, which ImportGoods returns after its commit.
    ShowInfo(ImportSuccessMessage(count) + QLatin1Char('\n') + SafetyCopyNote(copy));
}
