#pragma once
// The group commands that ask the user something before they change a tree: the name of a new group, and
// whether a group really goes.
#include <QList>

class TCardTree;

// With a node selected, asks for the name of a new group under it with the new-group dialog, adds the group
// and selects it; true when a group was added. With nothing selected nothing is shown.
bool AskNewGroup(TCardTree* tree);

// Raises the refusal that applies to the selected node, else asks "确定要删除 <name> 分组吗？" and on Yes
// deletes the group, returning the indices removed from the table; on No ends with the silent abort, so the
// caller's following steps do not run.
QList<int> AskDeleteGroup(TCardTree* tree);
