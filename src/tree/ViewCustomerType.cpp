/*
 * The group picker dialog: it puts a tree view and a new-group button into the base dialog's
 * panels, wraps them in a TCardTree over the CustomerType table, and loads the groups on first
 * show. OK or a double-click records the selected node's index and caption and accepts. PickGroup
 * runs it modally and hands those back.
 */
#include "tree/ViewCustomerType.h"

#include "common/UException.h"
#include "tree/GroupCommands.h"
#include "tree/UntTree.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormViewCustomerType::TFormViewCustomerType(QWidget* parent)
    : TFormBaseDlg(parent), m_tv1(new QTreeWidget(pnlClient())),
      m_btn1(new QPushButton(QStringLiteral("新建分组"))) {
    setObjectName(QStringLiteral("FormViewCustomerType"));
    setWindowTitle(QStringLiteral("选择组"));
    auto* layout = new QVBoxLayout(pnlClient());
    layout->setContentsMargins(0, 0, 0, 0);
    m_tv1->setObjectName(QStringLiteral("tv1"));
    layout->addWidget(m_tv1);
    m_btn1->setObjectName(QStringLiteral("btn1"));
    m_btn1->setMinimumSize(75, 25);
    // At the left end of the bottom bar, before the stretch that pushes OK and Cancel to the right.
    if (auto* bottom = qobject_cast<QHBoxLayout*>(pnlBottom()->layout()))
        bottom->insertWidget(0, m_btn1);
    else
        m_btn1->setParent(pnlBottom());
    m_tree = std::make_unique<TCardTree>(m_tv1, QStringLiteral("全部"), QStringLiteral("CustomerType"));
    connect(m_tv1, &QTreeWidget::itemDoubleClicked, this, Guarded([this] { btnOKClick(); }));
    connect(m_btn1, &QPushButton::clicked, this, Guarded([this] { btn1Click(); }));
    resize(288, 381);
}

TFormViewCustomerType::~TFormViewCustomerType() = default;

void TFormViewCustomerType::showEvent(QShowEvent* event) {
    Guard([&] {
        TFormBaseDlg::showEvent(event);
        // Groups load on the first show only, so a later show keeps the tree as it stands, groups
        // added through btn1 included.
        if (m_loaded) return;
        m_loaded = true;
        m_tree->LoadGroups();
    });
}

void TFormViewCustomerType::btnOKClick() {
    const QTreeWidgetItem* node = m_tree->Selected();
    // With no selected node the dialog stays open, so a double-click on nothing picks nothing.
    if (!node) return;
    PickedIndex = m_tree->SelectedGroupIndex();
    PickedText = node->text(0);
    accept();
}

void TFormViewCustomerType::btn1Click() {
    AskNewGroup(m_tree.get());
}

int PickGroup(int& index, QString& text) {
    // On cancel text stays empty and index keeps the caller's value.
    text.clear();
    TFormViewCustomerType picker;
    const int result = picker.exec();
    if (result == QDialog::Accepted) {
        index = picker.PickedIndex;
        // The root has index 0, so it is reported as "未分组" rather than its caption "全部".
        text = index != 0 ? picker.PickedText : QStringLiteral("未分组");
    }
    return result;
}
