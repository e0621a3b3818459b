/*
 * Runs the group commands that ask the user first. AskNewGroup passes the selected node's position
 * to the new-group dialog, then adds and selects the group. AskDeleteGroup lets the tree refuse,
 * asks for confirmation, and only then deletes.
 */
#include "tree/GroupCommands.h"

#include "common/UException.h"
#include "common/UntPublic.h"
#include "tree/AddType.h"
#include "tree/UntTree.h"

#include <QDialog>
#include <QTreeWidget>

bool AskNewGroup(TCardTree* tree) {
    const QTreeWidgetItem* selected = tree->Selected();
    if (!selected) return false;
    QString name;
    if (ShowNewGroupDialog(tree->PositionText(selected), name) != QDialog::Accepted) return false;
    QTreeWidgetItem* node = tree->AddGroup(name);
    tree->TreeView->setCurrentItem(node);
    return true;
}

QList<int> AskDeleteGroup(TCardTree* tree) {
    // The refusals come before the question.
    tree->CheckDeletable();
    if (!AskYesNo(QStringLiteral("确定要删除 ") + tree->Selected()->text(0) + QStringLiteral(" 分组吗？")))
        Abort();
    return tree->DeleteGroup();
}
