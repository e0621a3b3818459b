/*
 * Tests the goods page's group commands in TGoodsGroupCommands: deleting a group with its goods
 * after a question, refusing the root or a group that has subgroups, adding a subgroup, and
 * renaming one in place. Each test starts from three groups (Men's under 饮料, and 零食) and four
 * goods, one of them in group 0. QueryGoods is replaced with a counter, so a test can tell whether
 * and how often a command asked for the listing again. Questions are answered No unless an answer
 * is queued on the messages fake. Dialogs are driven by WhenModal callbacks queued before the
 * action that opens them.
 */
#include "controls/CardEdtBut.h"
#include "data/MD.h"
#include "goods/AddCustomer.h"
#include "goods/GoodsGroups.h"
#include "goods/GoodsPage.h"
#include "support/GuiTestSupport.h"
#include "tree/AddType.h"
#include "tree/UntTree.h"
#include "tree/ViewCustomerType.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace {
class GoodsGroupsTest : public TDataFileTest {
protected:
    // The rows are written before LoadGroups runs, so the tree is built from them.
    void SetUp() override {
        TDataFileTest::SetUp();
        Group(1, 0, QStringLiteral("饮料"));
        Group(2, 1, QStringLiteral("Men's"));
        Group(3, 0, QStringLiteral("零食"));
        Goods(QStringLiteral("G1"), 2);
        Goods(QStringLiteral("G2"), 2);
        Goods(QStringLiteral("G3"), 3);
        Goods(QStringLiteral("G4"), 0);
        page = std::make_unique<TGoodsPage>();
        tree = std::make_unique<TCardTree>(page->tv1(), QStringLiteral("全部商品"),
                                           QStringLiteral("Customertype"));
        commands = new TGoodsGroupCommands(page.get(), tree.get());
        commands->QueryGoods = [this] { ++queries; };
        tree->LoadGroups();
        page->tv1()->expandAll();
    }
    void TearDown() override {
        page.reset();
        tree.reset();
        TDataFileTest::TearDown();
    }
    // The name passes through QuotedSql, so the quote in Men's stays inside the string literal.
    void Group(int self, int parent, const QString& name) {
        ExecSql(QStringLiteral("insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (%1,%2,'%3')")
                    .arg(QString::number(self), QString::number(parent), QuotedSql(name)));
    }
    void Goods(const QString& guid, int typeId) {
        ExecSql(
            QStringLiteral("insert into Customer([GUID],TypeID,商品编号,商品名称) values ('%1',%2,'%1','%1')")
                .arg(guid, QString::number(typeId)));
    }
    QStringList GoodsLeft() {
        return Rows(QStringLiteral("select [GUID],TypeID from Customer order by [GUID]"));
    }
    // Returns the first exact match anywhere in the tree, or null when no node has that text; null
    // is how the tests check that a node was removed.
    QTreeWidgetItem* Node(const QString& name) const {
        const auto found = page->tv1()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    std::unique_ptr<TGoodsPage> page;
    std::unique_ptr<TCardTree> tree;
    TGoodsGroupCommands* commands = nullptr;
    int queries = 0;
};
} // namespace

// With no node selected the command shows nothing. With one, it asks once; on No nothing is
// deleted and QueryGoods is not called. On Yes, group 2 goes with both its goods G1 and G2 and its
// node. Success is reported and the goods are queried exactly once.
TEST_F(GoodsGroupsTest, DeletingAGroupDeletesItsGoodsAfterYes) {
    const QStringList all{QStringLiteral("G1|2"), QStringLiteral("G2|2"), QStringLiteral("G3|3"),
                          QStringLiteral("G4|0")};
    page->NDelIEType()->trigger(); // nothing selected: nothing happens
    EXPECT_TRUE(messages.shown.empty());

    page->tv1()->setCurrentItem(Node(QStringLiteral("Men's")));
    page->NDelIEType()->trigger(); // answered No
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("确定要删除 Men's 分组吗？")});
    EXPECT_EQ(GoodsLeft(), all);
    EXPECT_EQ(queries, 0);

    messages.Clear();
    messages.QueueAnswer(true);
    page->NDelIEType()->trigger();
    EXPECT_EQ(messages.Texts(),
              (QStringList{QStringLiteral("确定要删除 Men's 分组吗？"), QStringLiteral("删除成功！")}));
    EXPECT_EQ(GoodsLeft(), (QStringList{QStringLiteral("G3|3"), QStringLiteral("G4|0")}));
    // SelfIndex 0 comes with the data file; the count of 4 in the next test shows it too.
    EXPECT_EQ(Rows(QStringLiteral("select SelfIndex from CustomerType order by SelfIndex")),
              (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(Node(QStringLiteral("Men's")), nullptr);
    EXPECT_EQ(queries, 1);
}

// Neither case asks a question. 饮料 is refused because Men's sits under it, and the root is refused
// outright. Both tables keep all their rows, and no listing is requested.
TEST_F(GoodsGroupsTest, RefusedDeleteKeepsGroupAndGoods) {
    page->tv1()->setCurrentItem(Node(QStringLiteral("饮料")));
    page->NDelIEType()->trigger();
    page->tv1()->setCurrentItem(tree->RootNode);
    page->NDelIEType()->trigger();
    EXPECT_EQ(messages.Texts(), (QStringList{QStringLiteral("还有下级分组，不能删除该分组！"),
                                             QStringLiteral("不能删除根分组！")}));
    EXPECT_EQ(GoodsLeft().size(), 4);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from CustomerType")), 4);
    EXPECT_EQ(queries, 0);
}

// A subgroup made in the goods dialog's group picker is not on the page's tree until it loads again; the
// group table still refuses to delete its parent, so neither goes with their goods.
TEST_F(GoodsGroupsTest, AGroupWithASubgroupMadeInThePickerIsNotDeleted) {
    // Three dialogs nest: the goods dialog's group button opens the picker, and the picker's btn1
    // opens the add-group dialog for the selected 零食. Each callback is queued before the click
    // that opens its dialog, because that click does not return until the dialog closes.
    WhenModal([] {
        auto* d = qobject_cast<TFormAddCustomer*>(ActiveModal());
        ASSERT_NE(d, nullptr);
        WhenModal([] {
            auto* picker = qobject_cast<TFormViewCustomerType*>(ActiveModal());
            ASSERT_NE(picker, nullptr);
            const auto found =
                picker->tv1()->findItems(QStringLiteral("零食"), Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1);
            picker->tv1()->setCurrentItem(found.first());
            WhenModal([] {
                auto* add = qobject_cast<TFormAddType*>(ActiveModal());
                ASSERT_NE(add, nullptr);
                add->edtName()->setText(QStringLiteral("薯片"));
                add->btnOK()->click();
            });
            picker->btn1()->click();
            picker->btnOK()->click();
        });
        d->EdtGoup()->Button()->click();
        d->edtName()->setText(QStringLiteral("G5"));
        d->edtTel()->setText(QStringLiteral("原味"));
        d->btnOK()->click();
    });
    // The dialog starts on group 3. G5 is saved in the picked subgroup 薯片, whose parent is 3.
    ASSERT_EQ(ShowAddGoods(3, QStringLiteral("零食")), QDialog::Accepted);
    ASSERT_EQ(Rows(QStringLiteral("select b.TypeName, b.ParentIndex from Customer a, CustomerType b "
                                  "where a.TypeID=b.SelfIndex and a.商品编号='G5'")),
              QStringList{QStringLiteral("薯片|3")});
    ASSERT_EQ(Node(QStringLiteral("零食"))->childCount(), 0); // the page's tree has not seen it

    page->tv1()->setCurrentItem(Node(QStringLiteral("零食")));
    messages.QueueAnswer(true);
    // The queued Yes is never used: the refusal is the only message, no question is shown, and
    // five groups and five goods remain.
    page->NDelIEType()->trigger();
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("还有下级分组，不能删除该分组！")});
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from CustomerType")), 5);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from Customer")), 5);
    EXPECT_NE(Node(QStringLiteral("零食")), nullptr);
    EXPECT_EQ(queries, 0);
}

// The add dialog shows the selected node's path from the root, joined by ->. On OK the new group
// (SelfIndex 4 here, parent 3) becomes the selected one and the goods are queried once.
TEST_F(GoodsGroupsTest, NewGroupQueriesTheGoodsOfTheNewGroup) {
    page->tv1()->setCurrentItem(Node(QStringLiteral("零食")));
    WhenModal([&] {
        auto* dialog = qobject_cast<TFormAddType*>(ActiveModal());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->edtPos()->text(), QStringLiteral("全部商品->零食"));
        dialog->edtName()->setText(QStringLiteral("薯片"));
        dialog->btnOK()->click();
    });
    page->NAddIEType()->trigger();
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(tree->SelectedGroupIndex(), 4);
    EXPECT_EQ(Rows(QStringLiteral("select ParentIndex,TypeName from CustomerType where SelfIndex=4")),
              QStringList{QStringLiteral("3|薯片")});

    // Cancelled: no query.
    WhenModal([&] {
        // Clicks Cancel only if the modal is the add-group dialog, so a cancel adds no row and
        // asks for no listing.
        if (auto* dialog = qobject_cast<TFormAddType*>(ActiveModal())) dialog->btnCancel()->click();
    });
    page->NAddIEType()->trigger();
    EXPECT_EQ(queries, 1);
}

TEST_F(GoodsGroupsTest, RenameInPlaceShowsTheNewNameInTheGrid) {
    // Opens a grid on group 2's goods with the group name as a column, so the test can see the
    // rename reach rows already open.
    gDbAccess->OpenGrid(
        QStringLiteral("select a.GUID,b.TypeName as 所属分组 from Customer a, CustomerType b  where "
                       "a.TypeID=b.SelfIndex and a.TypeID=2"),
        nullptr);
    page->tv1()->setCurrentItem(Node(QStringLiteral("Men's")));
    // The editor only exists once trigger has started the in-place edit, so the typing and Return
    // are done from a zero-delay timer that fires inside that edit.
    QTimer::singleShot(0, [&] {
        auto* editor = page->tv1()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QStringLiteral("Men's"));
        editor->setText(QStringLiteral("Women's"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
    });
    page->NModIeType()->trigger();
    EXPECT_EQ(Rows(QStringLiteral("select TypeName from CustomerType where SelfIndex=2")),
              QStringList{QStringLiteral("Women's")});
    EXPECT_EQ(tree->Selected()->text(0), QStringLiteral("Women's"));
    TResultSet* grid = gDbAccess->GridData;
    ASSERT_EQ(grid->RecordCount(), 2);
    EXPECT_EQ(grid->Text(0, 1), QStringLiteral("Women's"));
    // A successful rename shows no message.
    EXPECT_TRUE(messages.shown.empty());
}

// Typing the unchanged name does nothing and shows nothing. A name already on the tree is refused
// with the exists message, whether it is the sibling 零食 or the root's label 全部商品. In every case
// the node and the CustomerType row keep Men's.
TEST_F(GoodsGroupsTest, RenameInPlaceSkipsAnUnchangedNameAndRefusesAnExistingOne) {
    struct Case {
        QString typed;
        QStringList messages;
    };
    const Case cases[] = {
        {QStringLiteral("Men's"), {}}, // unchanged: nothing is asked of the tree
        {QStringLiteral("零食"), {QStringLiteral("该名称已经存在，请重新输入！")}},
        {QStringLiteral("全部商品"), {QStringLiteral("该名称已经存在，请重新输入！")}},
    };
    page->tv1()->setCurrentItem(Node(QStringLiteral("Men's")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        messages.Clear();
        QTimer::singleShot(0, [&] {
            auto* editor = page->tv1()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            editor->setText(c.typed);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(editor, &enter);
        });
        page->NModIeType()->trigger();
        EXPECT_EQ(messages.Texts(), c.messages);
        EXPECT_EQ(tree->Selected()->text(0), QStringLiteral("Men's"));
        EXPECT_EQ(Rows(QStringLiteral("select TypeName from CustomerType where SelfIndex=2")),
                  QStringList{QStringLiteral("Men's")});
    }
}
