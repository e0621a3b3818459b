/*
 * Checks TCardTree, which loads the group rows of one table into a QTreeWidget under a root node
 * and adds, renames and deletes groups in both the table and the tree. It also checks AskNewGroup
 * and AskDeleteGroup, which put the dialog or the question in front of those steps. Each test
 * writes rows with Insert or ExecSql, loads them with LoadGroups, picks a node with Select, and
 * compares the tree as text from Shape and the table as text from Stored. Refusals meant for the
 * user come as EAppError with a message, database failures as EDBException, and a No answer as
 * EAbort.
 */
#include "common/UException.h"
#include "data/MD.h"
#include "support/GuiTestSupport.h"
#include "tree/AddType.h"
#include "tree/GroupCommands.h"
#include "tree/UntTree.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

namespace {
// The refusal for a name already in use, shared by add and rename.
const QString kExists = QStringLiteral("该名称已经存在，请重新输入！");

class TreeTest : public TDataFileTest {
protected:
    // Each test gets a fresh view and a TCardTree built over it, with 全部商品 as the root caption.
    void SetUp() override {
        TDataFileTest::SetUp();
        view = std::make_unique<QTreeWidget>();
        tree = std::make_unique<TCardTree>(view.get(), QStringLiteral("全部商品"),
                                           QStringLiteral("Customertype"));
    }
    void TearDown() override {
        // The tree goes before the view it was built over, and both go before the data file is
        // torn down.
        tree.reset();
        view.reset();
        TDataFileTest::TearDown();
    }
    // A row written this way shows on the tree only after the next LoadGroups; table lets the same
    // helper write to another table.
    void Insert(int self, int parent, const QString& name,
                const QString& table = QStringLiteral("CustomerType")) {
        ExecSql(QStringLiteral("insert into %1(SelfIndex,ParentIndex,TypeName) values (%2,%3,'%4')")
                    .arg(table, QString::number(self), QString::number(parent), QuotedSql(name)));
    }
    QTreeWidgetItem* Find(const QString& name) const {
        const auto found = view->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    void Select(QTreeWidgetItem* node) { view->setCurrentItem(node); }
    // The stored groups as self|parent|name in SelfIndex order, leaving out any row with SelfIndex
    // 0.
    QStringList Stored() {
        return Rows(
            QStringLiteral("select SelfIndex,ParentIndex,TypeName from CustomerType where SelfIndex<>0 "
                           "order by SelfIndex"));
    }
    // The tree as text: each node's name with its children in brackets, depth first.
    static QString Shape(const QTreeWidgetItem* node) {
        QString s = node->text(0);
        if (node->childCount() > 0) {
            QStringList children;
            for (int i = 0; i < node->childCount(); ++i)
                children << Shape(node->child(i));
            // A node with children reads like 饮料[茶,果汁[橙汁]]; a leaf is its name alone.
            s += QLatin1Char('[') + children.join(QLatin1Char(',')) + QLatin1Char(']');
        }
        return s;
    }
    // Expects f to raise a plain error with the given message.
    template <class F> static void ExpectError(F f, const QString& message) {
        try {
            f();
            ADD_FAILURE() << "no error raised, expected " << message.toStdString();
        } catch (const EDBException& e) {
            ADD_FAILURE() << "database error: " << e.Message().toStdString();
        } catch (const EAppError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }

    std::unique_ptr<QTreeWidget> view;
    std::unique_ptr<TCardTree> tree;
};
} // namespace

TEST_F(TreeTest, EmptyTableGivesTheRootAlone) {
    // On an empty table only the root is there; nothing is selected, so Selected is null and
    // SelectedGroupIndex gives 0.
    tree->LoadGroups();
    ASSERT_EQ(view->topLevelItemCount(), 1);
    EXPECT_EQ(view->topLevelItem(0), tree->RootNode);
    EXPECT_EQ(tree->RootNode->text(0), QStringLiteral("全部商品"));
    EXPECT_EQ(tree->RootNode->childCount(), 0);
    EXPECT_EQ(tree->SelectedGroupIndex(), 0);
    EXPECT_EQ(tree->Selected(), nullptr);
    EXPECT_EQ(tree->MaxGroupIndex(), 0);
    const TGroupNodeData root = TCardTree::NodeData(tree->RootNode);
    EXPECT_EQ(root.SelfIndex, 0);
    EXPECT_EQ(root.ParentIndex, 0);
    // The root has index 0 for both itself and its parent, and image 0.
    EXPECT_EQ(TCardTree::ImageIndex(tree->RootNode), 0);
}

TEST_F(TreeTest, LoadsParentsBeforeChildrenInCreationOrder) {
    // Inserted out of order on purpose: loading goes by SelfIndex, not by the order of the rows.
    Insert(5, 2, QStringLiteral("果汁"));
    Insert(2, 0, QStringLiteral("饮料"));
    Insert(9, 5, QStringLiteral("橙汁"));
    Insert(3, 2, QStringLiteral("茶"));
    Insert(1, 0, QStringLiteral("零食"));
    Insert(7, 0, QStringLiteral("日用"));
    tree->LoadGroups();
    // Children come in SelfIndex order: 零食 1, 饮料 2 and 日用 7 under the root, 茶 3 before 果汁 5, and
    // 橙汁 9 under 果汁.
    EXPECT_EQ(Shape(tree->RootNode), QStringLiteral("全部商品[零食,饮料[茶,果汁[橙汁]],日用]"));
    // After a load only the root is expanded.
    EXPECT_TRUE(tree->RootNode->isExpanded());
    EXPECT_FALSE(Find(QStringLiteral("饮料"))->isExpanded());
    EXPECT_EQ(tree->MaxGroupIndex(), 9);
    const TGroupNodeData juice = TCardTree::NodeData(Find(QStringLiteral("果汁")));
    EXPECT_EQ(juice.SelfIndex, 5);
    EXPECT_EQ(juice.ParentIndex, 2);
    QTreeWidgetItem* tea = Find(QStringLiteral("茶"));
    // A group node shows image 1, and image 2 when selected; the root's image 0 looks different.
    EXPECT_EQ(TCardTree::ImageIndex(tea), 1);
    EXPECT_EQ(TCardTree::SelectedImageIndex(tea), 2);
    EXPECT_EQ(tea->icon(0).pixmap(16, QIcon::Normal).toImage(), TCardTree::NodeImage(1).toImage());
    EXPECT_EQ(tea->icon(0).pixmap(16, QIcon::Selected).toImage(), TCardTree::NodeImage(2).toImage());
    EXPECT_NE(TCardTree::NodeImage(0).toImage(), TCardTree::NodeImage(1).toImage());

    // Loading again yields the same tree.
    Select(tea);
    // A reload with a node selected rebuilds the same tree, with no node twice.
    tree->LoadGroups();
    EXPECT_EQ(Shape(tree->RootNode), QStringLiteral("全部商品[零食,饮料[茶,果汁[橙汁]],日用]"));
}

TEST_F(TreeTest, RowWithoutParentHangsUnderTheRoot) {
    Insert(1, 0, QStringLiteral("饮料"));
    // No row has SelfIndex 3, so group 4 hangs under the root.
    Insert(4, 3, QStringLiteral("孤儿"));
    tree->LoadGroups();
    EXPECT_EQ(Shape(tree->RootNode), QStringLiteral("全部商品[饮料,孤儿]"));
}

TEST_F(TreeTest, NumbersNewGroupsAboveEveryIndex) {
    tree->LoadGroups();
    Select(tree->RootNode);
    // The first group of an empty table gets index 1.
    QTreeWidgetItem* first = tree->AddGroup(QStringLiteral("饮料"));
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("1|0|饮料")});
    EXPECT_EQ(first->parent(), tree->RootNode);
    EXPECT_EQ(TCardTree::NodeData(first).SelfIndex, 1);

    // Under group 7 while groups up to 12 exist.
    for (int i = 2; i <= 12; ++i)
        Insert(i, i == 8 ? 7 : 0, QStringLiteral("G%1").arg(i));
    tree->LoadGroups();
    Select(Find(QStringLiteral("G7")));
    // Groups 2 to 12 exist and G8 sits under G7; the new group gets 13, one above the highest
    // index, not one above G7's children.
    QTreeWidgetItem* added = tree->AddGroup(QStringLiteral("新组"));
    EXPECT_EQ(Rows(QStringLiteral("select SelfIndex,ParentIndex from CustomerType where TypeName='新组'")),
              QStringList{QStringLiteral("13|7")});
    EXPECT_EQ(added->parent(), Find(QStringLiteral("G7")));
    // The parent expands to show the new child, which comes after G8.
    EXPECT_TRUE(Find(QStringLiteral("G7"))->isExpanded());
    EXPECT_EQ(Shape(Find(QStringLiteral("G7"))), QStringLiteral("G7[G8,新组]"));
}

TEST_F(TreeTest, NothingSelectedAddsUnderTheRoot) {
    Insert(1, 0, QStringLiteral("饮料"));
    tree->LoadGroups();
    // Nothing is selected after the load, so the group goes under the root, numbered 2 after 饮料's
    // 1.
    QTreeWidgetItem* node = tree->AddGroup(QStringLiteral("零食"));
    EXPECT_EQ(node->parent(), tree->RootNode);
    EXPECT_EQ(Stored().last(), QStringLiteral("2|0|零食"));
}

TEST_F(TreeTest, TwoTreesOverOneTableNeverShareAnIndex) {
    QTreeWidget pickerView;
    TCardTree picker(&pickerView, QStringLiteral("全部"), QStringLiteral("CustomerType"));
    tree->LoadGroups();
    picker.LoadGroups();
    Select(tree->RootNode);
    pickerView.setCurrentItem(picker.RootNode);
    // The picker's two groups take 1 and 2 in the shared table.
    picker.AddGroup(QStringLiteral("饮料"));
    picker.AddGroup(QStringLiteral("零食"));
    // The main tree has not seen those two groups.
    tree->AddGroup(QStringLiteral("日用"));
    // The main tree numbers its group 3, so the index comes from the table, not from the nodes
    // this tree holds.
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("1|0|饮料"), QStringLiteral("2|0|零食"),
                                     QStringLiteral("3|0|日用")}));
    // Nor may it add a name the other tree stored meanwhile.
    ExpectError([&] { tree->AddGroup(QStringLiteral("饮料")); }, kExists);
    EXPECT_EQ(Stored().size(), 3);
}

TEST_F(TreeTest, DuplicateNamesAreRefusedOnEveryLevel) {
    Insert(1, 0, QStringLiteral("饮料"));
    Insert(2, 1, QStringLiteral("果汁"));
    Insert(3, 2, QStringLiteral("橙汁"));
    tree->LoadGroups();
    struct Case {
        QString name;
        bool refused;
    };
    // Cases run in order under 果汁, so Cola is added before cola is checked; names compare exactly,
    // at any depth, and the root caption counts as a name.
    const Case cases[] = {
        {QStringLiteral("全部商品"), true},                                 // the root's caption
        {QStringLiteral("饮料"), true},     {QStringLiteral("橙汁"), true}, // two levels further down
        {QStringLiteral(" 饮料"), false}, // a leading blank makes another name
        {QStringLiteral("Cola"), false},    {QStringLiteral("cola"), false}, // letter case counts
    };
    Select(Find(QStringLiteral("果汁")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(tree->GroupNameExists(c.name), c.refused);
        const int before = Stored().size();
        if (c.refused) {
            ExpectError([&] { tree->AddGroup(c.name); }, kExists);
            EXPECT_EQ(Stored().size(), before);
        } else {
            // An accepted name is stored and from then on counts as existing.
            tree->AddGroup(c.name);
            EXPECT_EQ(Stored().size(), before + 1);
            EXPECT_TRUE(tree->GroupNameExists(c.name));
        }
    }
}

TEST_F(TreeTest, RenameWritesTheNameAndRefusesDuplicates) {
    Insert(1, 0, QStringLiteral("饮料"));
    Insert(2, 1, QStringLiteral("果汁"));
    tree->LoadGroups();
    Select(Find(QStringLiteral("果汁")));
    ExpectError([&] { tree->RenameGroup(QStringLiteral("果汁")); }, kExists); // its own name
    ExpectError([&] { tree->RenameGroup(QStringLiteral("饮料")); }, kExists);
    ExpectError([&] { tree->RenameGroup(QStringLiteral("全部商品")); }, kExists);
    // The three refused renames left both rows as they were.
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("1|0|饮料"), QStringLiteral("2|1|果汁")}));
    tree->RenameGroup(QStringLiteral("鲜榨果汁"));
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("1|0|饮料"), QStringLiteral("2|1|鲜榨果汁")}));
    // The selected node shows the new name as well as the table.
    EXPECT_EQ(tree->Selected()->text(0), QStringLiteral("鲜榨果汁"));
}

TEST_F(TreeTest, DeleteRefusesInOrderAndAsksFirst) {
    Insert(1, 0, QStringLiteral("饮料"));
    Insert(2, 1, QStringLiteral("果汁"));
    tree->LoadGroups();
    struct Refusal {
        QTreeWidgetItem* node;
        QString message;
    };
    // The checks come in this order: no selection, the root, then a group with sub-groups.
    const Refusal refusals[] = {
        {nullptr, QStringLiteral("请选择要删除的分组！")},
        // The root has children too: its own refusal comes first.
        {tree->RootNode, QStringLiteral("不能删除根分组！")},
        {Find(QStringLiteral("饮料")), QStringLiteral("还有下级分组，不能删除该分组！")},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message.toStdString());
        if (r.node)
            Select(r.node);
        else
            view->setCurrentItem(nullptr);
        // The same refusal comes from the check, the plain delete and the asking delete.
        ExpectError([&] { tree->CheckDeletable(); }, r.message);
        ExpectError([&] { tree->DeleteGroup(); }, r.message);
        ExpectError([&] { AskDeleteGroup(tree.get()); }, r.message);
    }
    EXPECT_TRUE(messages.shown.empty()); // no question before the refusals
    EXPECT_EQ(Stored().size(), 2);

    Select(Find(QStringLiteral("果汁")));
    // The question comes only once the checks pass; No raises EAbort and keeps both row and node.
    EXPECT_THROW(AskDeleteGroup(tree.get()), EAbort); // answered No
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("确定要删除 果汁 分组吗？")});
    EXPECT_EQ(messages.shown.front().kind, TMessageKind::Question);
    EXPECT_EQ(Stored().size(), 2);
    EXPECT_NE(Find(QStringLiteral("果汁")), nullptr);

    messages.QueueAnswer(true);
    // AskDeleteGroup hands back the deleted indices, here just 2.
    EXPECT_EQ(AskDeleteGroup(tree.get()), QList<int>{2});
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("1|0|饮料")});
    EXPECT_EQ(Find(QStringLiteral("果汁")), nullptr);

    // With its sub-group gone, the group itself can go; the tree itself never asks.
    Select(Find(QStringLiteral("饮料")));
    messages.Clear();
    // DeleteGroup returns the index too and shows no message at all.
    EXPECT_EQ(tree->DeleteGroup(), QList<int>{1});
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_EQ(Shape(tree->RootNode), QStringLiteral("全部商品"));
}

// Groups another tree stored below a group (the group picker does) are not on this tree, and deleting the
// group would take them and their goods unseen: the group table refuses it.
TEST_F(TreeTest, DeleteRefusesAGroupWithSubGroupsAnotherTreeStored) {
    Insert(1, 0, QStringLiteral("饮料"));
    Insert(5, 0, QStringLiteral("零食"));
    tree->LoadGroups();
    // Inserted after the load, so the tree does not show them.
    Insert(2, 1, QStringLiteral("果汁"));
    Insert(3, 2, QStringLiteral("橙汁"));
    Select(Find(QStringLiteral("饮料")));
    // The refusal comes from the rows in the table, not from the node's children, which 饮料 does
    // not have on this tree.
    ExpectError([&] { tree->DeleteGroup(); }, QStringLiteral("还有下级分组，不能删除该分组！"));
    EXPECT_EQ(Stored().size(), 4);
    EXPECT_EQ(Shape(tree->RootNode), QStringLiteral("全部商品[饮料,零食]"));
    // once the hidden groups are gone, the group goes
    ExecSql(QStringLiteral("delete from %1 where SelfIndex in (2,3)").arg(tree->TableName));
    EXPECT_EQ(tree->DeleteGroup(), QList<int>{1});
    EXPECT_EQ(Shape(tree->RootNode), QStringLiteral("全部商品[零食]"));
}

TEST_F(TreeTest, MovedGroupLoadsUnderItsNewParent) {
    Insert(1, 0, QStringLiteral("饮料"));
    Insert(2, 1, QStringLiteral("果汁"));
    Insert(3, 0, QStringLiteral("零食"));
    Insert(4, 2, QStringLiteral("橙汁"));
    // A group under one created after it (a file edited by hand), and a circle only a damaged table holds.
    ExecSql(QStringLiteral("update %1 set ParentIndex=3 where SelfIndex=1 ").arg(tree->TableName));
    Insert(7, 8, QStringLiteral("甲"));
    Insert(8, 7, QStringLiteral("乙"));
    tree->LoadGroups();
    // Both load: 饮料 with its sub-tree under 零食, and the circle as 乙 under the root with 甲 below
    // it.
    EXPECT_EQ(Shape(tree->RootNode), QStringLiteral("全部商品[零食[饮料[果汁[橙汁]]],乙[甲]]"));
    Select(Find(QStringLiteral("橙汁")));
    // The path built from the nodes matches the one TTreeTable builds from the rows for index 4.
    EXPECT_EQ(tree->PositionText(tree->Selected()),
              TTreeTable(tree->TableName).PathText(4, tree->RootCaption));
}

TEST_F(TreeTest, NamesWithSingleQuotesWorkEverywhere) {
    tree->LoadGroups();
    Select(tree->RootNode);
    // Names with quotes are stored as given, each added under the root.
    tree->AddGroup(QStringLiteral("Men's"));
    Select(tree->RootNode);
    tree->AddGroup(QStringLiteral("儿童's"));
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("1|0|Men's"), QStringLiteral("2|0|儿童's")}));

    // Found again after a reload, and so refused a second time.
    tree->LoadGroups();
    ASSERT_NE(Find(QStringLiteral("Men's")), nullptr);
    EXPECT_TRUE(tree->GroupNameExists(QStringLiteral("Men's")));
    ExpectError([&] { tree->AddGroup(QStringLiteral("Men's")); }, kExists);

    Select(Find(QStringLiteral("Men's")));
    // A name with several quotes renames the row in the table.
    tree->RenameGroup(QStringLiteral("Women's 'n' Men's"));
    EXPECT_EQ(Stored().first(), QStringLiteral("1|0|Women's 'n' Men's"));

    messages.QueueAnswer(true);
    AskDeleteGroup(tree.get());
    // The question shows the name as stored, quotes included.
    EXPECT_EQ(messages.Texts().last(), QStringLiteral("确定要删除 Women's 'n' Men's 分组吗？"));
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("2|0|儿童's")});
}

TEST_F(TreeTest, FailedInsertAddsNoNode) {
    QTreeWidget otherView;
    // A table that does not exist makes the insert fail.
    TCardTree broken(&otherView, QStringLiteral("根目录"), QStringLiteral("NoSuchTable"));
    otherView.setCurrentItem(broken.RootNode);
    EXPECT_THROW(broken.AddGroup(QStringLiteral("x")), EDBException);
    EXPECT_EQ(broken.RootNode->childCount(), 0);
}

TEST_F(TreeTest, NewGroupWithoutSelectionShowsNothing) {
    tree->LoadGroups();
    bool dialogShown = false;
    WhenModal([&] {
        // Any modal that shows up is noted and closed.
        if (QWidget* w = ActiveModal()) {
            dialogShown = true;
            w->close();
        }
    });
    // With nothing selected AskNewGroup returns false without opening a dialog.
    EXPECT_FALSE(AskNewGroup(tree.get()));
    // Gives a late callback the chance to run before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(Stored().isEmpty());
}

TEST_F(TreeTest, NewGroupAsksWithThePathAndSelectsTheGroup) {
    Insert(1, 0, QStringLiteral("饮料"));
    Insert(2, 1, QStringLiteral("果汁"));
    tree->LoadGroups();
    Select(Find(QStringLiteral("果汁")));
    QString shownPosition;
    WhenModal([&] {
        auto* dialog = qobject_cast<TFormAddType*>(ActiveModal());
        ASSERT_NE(dialog, nullptr);
        shownPosition = dialog->edtPos()->text();
        dialog->edtName()->setText(QStringLiteral("橙汁"));
        dialog->btnOK()->click();
    });
    EXPECT_TRUE(AskNewGroup(tree.get()));
    // The position shows the path from the root caption down to the selected group, joined with
    // ->.
    EXPECT_EQ(shownPosition, QStringLiteral("全部商品->饮料->果汁"));
    EXPECT_EQ(Stored().last(), QStringLiteral("3|2|橙汁"));
    ASSERT_NE(tree->Selected(), nullptr);
    EXPECT_EQ(tree->Selected()->text(0), QStringLiteral("橙汁"));
    // The new group, 3 under 果汁's 2, is then selected.
    EXPECT_EQ(tree->SelectedGroupIndex(), 3);

    // The root alone shows its caption; Cancel adds nothing.
    Select(tree->RootNode);
    WhenModal([&] {
        auto* dialog = qobject_cast<TFormAddType*>(ActiveModal());
        ASSERT_NE(dialog, nullptr);
        shownPosition = dialog->edtPos()->text();
        dialog->edtName()->setText(QStringLiteral("零食"));
        dialog->btnCancel()->click();
    });
    // Cancel returns false and stores nothing; with the root selected the position is its caption
    // alone.
    EXPECT_FALSE(AskNewGroup(tree.get()));
    EXPECT_EQ(shownPosition, QStringLiteral("全部商品"));
    EXPECT_EQ(Stored().size(), 3);
}
