#include "tree/UntTree.h"

#include "common/UException.h"

#include <QHash>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
constexpr int kSelfIndexRole = Qt::UserRole + 1;
constexpr int kParentIndexRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;
constexpr int kSelectedImageRole = Qt::UserRole + 4;

const QString kNameExists = QStringLiteral("该名称已经存在，请重新输入！");

QIcon NodeIcon(int image, int selectedImage) {
    QIcon icon;
    icon.addPixmap(TCardTree::NodeImage(image), QIcon::Normal);
    icon.addPixmap(TCardTree::NodeImage(selectedImage), QIcon::Selected);
    return icon;
}

void SetImages(QTreeWidgetItem* node, int image, int selectedImage) {
    node->setData(0, kImageRole, image);
    node->setData(0, kSelectedImageRole, selectedImage);
    node->setIcon(0, NodeIcon(image, selectedImage));
}
} // namespace

TCardTree::TCardTree(QTreeWidget* treeView, const QString& rootCaption, const QString& tableName)
    : TableName(tableName), RootCaption(rootCaption), TreeView(treeView), RootNode(nullptr),
      m_view(treeView) {
    TreeView->clear();
    TreeView->setColumnCount(1);
    TreeView->setHeaderHidden(true);
    TreeView->setIconSize(QSize(16, 16));
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RootNode = new QTreeWidgetItem(TreeView, QStringList(RootCaption));
    RootNode->setData(0, kSelfIndexRole, 0);
    RootNode->setData(0, kParentIndexRole, 0);
    SetImages(RootNode, 0, 0);
}

TCardTree::~TCardTree() {
    // The tree view may already be gone when its window is torn down before the tree.
    if (m_view && RootNode && m_view->indexOfTopLevelItem(RootNode) >= 0) {
        // The nodes go quietly: the owner's selection handlers must not run on a tree being freed.
        const QSignalBlocker quiet(m_view.data());
        delete RootNode;
    }
}

QTreeWidgetItem* TCardTree::MakeNode(QTreeWidgetItem* parent, const QString& text,
                                     const TGroupNodeData& data) {
    auto* node = new QTreeWidgetItem(parent, QStringList(text));
    node->setData(0, kSelfIndexRole, data.SelfIndex);
    node->setData(0, kParentIndexRole, data.ParentIndex);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    SetImages(node, 1, 2);
    return node;
}

void TCardTree::LoadGroups() {
    qDeleteAll(RootNode->takeChildren());
    const std::vector<TTreeRow> rows = Table().Rows();
    const bool updates = TreeView->updatesEnabled();
    TreeView->setUpdatesEnabled(false);
    // Every node first, then each hung under its parent in stored order, so children keep their order of
    // creation even below a group moved under a later one.
    std::vector<QTreeWidgetItem*> nodes;
    nodes.reserve(rows.size());
    QHash<int, QTreeWidgetItem*> byIndex;
    byIndex.insert(0, RootNode);
    for (const TTreeRow& row : rows) {
        nodes.push_back(MakeNode(nullptr, row.TypeName, {row.SelfIndex, row.ParentIndex}));
        if (!byIndex.contains(row.SelfIndex)) byIndex.insert(row.SelfIndex, nodes.back());
    }
    for (QTreeWidgetItem* node : nodes) {
        // A row whose parent is missing, or lies below the row itself, hangs under the root, where the user
        // can still see and delete it.
        QTreeWidgetItem* parent = byIndex.value(NodeData(node).ParentIndex, RootNode);
        for (const QTreeWidgetItem* up = parent; up; up = up->parent())
            if (up == node) {
                parent = RootNode;
                break;
            }
        parent->addChild(node);
    }
    SetImages(RootNode, 0, 0);
    TreeView->setUpdatesEnabled(updates);
    RootNode->setExpanded(true);
}

QTreeWidgetItem* TCardTree::Selected() const {
    QTreeWidgetItem* current = TreeView->currentItem();
    return current && current->isSelected() ? current : nullptr;
}

int TCardTree::SelectedGroupIndex() const {
    const QTreeWidgetItem* node = Selected();
    return node ? NodeData(node).SelfIndex : 0;
}

int TCardTree::MaxGroupIndex() const {
    int result = 0;
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        result = std::max(result, NodeData(*it).SelfIndex);
    return result;
}

bool TCardTree::GroupNameExists(const QString& name) const {
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        if ((*it)->text(0) == name) return true;
    return false;
}

QTreeWidgetItem* TCardTree::AddGroup(const QString& name) {
    // The root's caption and the names loaded here count as well as the stored ones.
    if (GroupNameExists(name)) throw EAppError(kNameExists);
    QTreeWidgetItem* parent = Selected();
    if (!parent) parent = RootNode;
    // Numbered above the nodes shown here too, should a group have gone from the table meanwhile.
    const TTreeRow row = Table().Add(SelectedGroupIndex(), name, MaxGroupIndex());
    QTreeWidgetItem* node = MakeNode(parent, name, {row.SelfIndex, row.ParentIndex});
    parent->setExpanded(true);
    return node;
}

void TCardTree::RenameGroup(const QString& newName) {
    QTreeWidgetItem* node = Selected();
    // The root is not stored; owners never offer to rename it.
    if (!node || node == RootNode) return;
    if (GroupNameExists(newName)) throw EAppError(kNameExists);
    Table().Rename(NodeData(node).SelfIndex, newName);
    node->setText(0, newName);
}

void TCardTree::CheckDeletable() const {
    const QTreeWidgetItem* node = Selected();
    if (!node) throw EAppError(QStringLiteral("请选择要删除的分组！"));
    if (node == RootNode) throw EAppError(QStringLiteral("不能删除根分组！"));
    // The table decides: a group added below this one elsewhere (the goods dialog's picker) is not on this
    // tree until it loads again, and it would go with its goods.
    const int self = NodeData(node).SelfIndex;
    bool hasChildren = node->childCount() > 0;
    for (const TTreeRow& row : Table().Rows())
        hasChildren = hasChildren || (row.ParentIndex == self && row.SelfIndex != self && row.SelfIndex != 0);
    if (hasChildren) throw EAppError(QStringLiteral("还有下级分组，不能删除该分组！"));
}

QList<int> TCardTree::DeleteGroup() {
    CheckDeletable();
    QTreeWidgetItem* node = Selected();
    const QList<int> removed = Table().DeleteSubtree(NodeData(node).SelfIndex);
    delete node;
    return removed;
}

QString TCardTree::PositionText(const QTreeWidgetItem* node) const {
    QStringList names;
    for (; node; node = node->parent())
        names.prepend(node->text(0));
    return names.join(QLatin1String(PathSeparator));
}

TGroupNodeData TCardTree::NodeData(const QTreeWidgetItem* node) {
    if (!node) return {};
    return {node->data(0, kSelfIndexRole).toInt(), node->data(0, kParentIndexRole).toInt()};
}

int TCardTree::ImageIndex(const QTreeWidgetItem* node) {
    return node->data(0, kImageRole).toInt();
}
int TCardTree::SelectedImageIndex(const QTreeWidgetItem* node) {
    return node->data(0, kSelectedImageRole).toInt();
}
