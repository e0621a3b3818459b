/*
 * Drives the custom goods field list window, its preview and the add and modify editors it opens,
 * against a real data file. A message counter stands in for the main window, so each test can see
 * what the list window posts when it closes. Definitions are made through SaveNewTitle or raw SQL,
 * and results are checked in three places: the tree's rows, the AppTitle and Customer tables, and
 * the posted message list. Modal editors are answered by handlers registered with WhenModal before
 * the click that opens them.
 */
#include "common/WindowMessages.h"
#include "data/MD.h"
#include "fields/AddTitle.h"
#include "fields/BaseDIY.h"
#include "fields/CustomerDIY.h"
#include "fields/ModTitle.h"
#include "support/GuiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Stands in for the main window and counts the messages posted to it.
class TMessageCounter : public QObject {
public:
    bool event(QEvent* e) override {
        // Posted messages are recorded by number and consumed by returning true. Every other event
        // goes on to QObject so the object keeps working normally.
        if (TPostedMessage::IsPostedMessage(e)) {
            received << static_cast<TPostedMessage*>(e)->Message;
            return true;
        }
        return QObject::event(e);
    }
    // Message numbers in arrival order. Read only through Posted(), after pending posts have been
    // delivered.
    QList<int> received;
};

// Joins each top-level row's columns with '|', keeping empty cells in place. A five-column row
// with an empty third cell reads like "列表|标准下拉框||否|是".
QStringList ListRows(QTreeWidget* lv) {
    QStringList rows;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < lv->columnCount(); ++c)
            cells << lv->topLevelItem(i)->text(c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class CustomerDIYTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        // Posts from the list window go to this counter for the length of one test.
        MainWindowTarget() = &mainWindow;
    }
    void TearDown() override {
        // Cleared before the base teardown so the target never points at the counter member once
        // the fixture is gone.
        MainWindowTarget() = nullptr;
        TDataFileTest::TearDown();
    }
    void AddField(const QString& name, int type, const QString& values = QString(), bool bt = false,
                  bool wy = false) {
        SaveNewTitle({name, type, values, bt, wy});
    }
    QList<int> Posted() {
        // Posts are queued, not delivered. Without this flush, a message posted on close would not
        // be counted yet.
        QCoreApplication::sendPostedEvents(&mainWindow);
        return mainWindow.received;
    }
    void Select(TFormCustomerDIY& w, int row) { w.lv1()->setCurrentItem(w.lv1()->topLevelItem(row)); }
    TMessageCounter mainWindow;
};

TEST_F(CustomerDIYTest, ListShowsDefinitions) {
    // A kind number the window has no name for (7) is shown as the bare number, and '0' flags show
    // as 否.
    ExecSql(
        "insert into AppTitle(TitleName,TitleType,TitleValues,Titlebt,Titlewy) values ('怪',7,'','0','0')");
    AddField("文本", tkText, "默认", true, false);
    AddField("列表", tkList, "A%#%B%#%", false, true);
    AddField("记忆", tkMemoryList);
    AddField("日期", tkDate, "date()", true, true);
    AddField("数字", tkNumber, "0");
    TFormCustomerDIY w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("自定义商品资料"));
    EXPECT_EQ(w.lv1()->headerItem()->text(4), QStringLiteral("是否唯一"));
    // Rows keep insertion order: name, kind text, default values, then the bt and wy flags as 是/否.
    EXPECT_EQ(ListRows(w.lv1()), (QStringList{"怪|7||否|否", "文本|标准文本框|默认|是|否",
                                              "列表|标准下拉框|A%#%B%#%|否|是", "记忆|记忆下拉框||否|否",
                                              "日期|日期选择框|date()|是|是", "数字|数字文本框|0|否|否"}));
}

TEST_F(CustomerDIYTest, ClosingWithoutChangePostsNothing) {
    AddField("文本", tkText);
    {
        TFormCustomerDIY w;
        w.show();
        // Modify with no current item shows no dialog and changes nothing.
        w.btnModifyClick(); // no row selected: nothing happens
        // The answer is queued before the delete so the confirmation box takes No.
        messages.QueueAnswer(false);
        Select(w, 0);
        w.btnDeleteClick(); // answered No
        EXPECT_EQ(messages.Texts(), QStringList{"真的删除 文本 标题吗?你做的操作将无法还原！"});
        EXPECT_FALSE(w.Changed());
        w.btnExit()->click();
    }
    // No change in the session means no refresh message on exit, and the table is left alone.
    EXPECT_TRUE(Posted().isEmpty());
    EXPECT_EQ(Rows("select TitleName from AppTitle"), QStringList{"文本"});
}

TEST_F(CustomerDIYTest, DeleteRemovesRowColumnAndPostsOnceOnClose) {
    AddField("甲", tkText);
    AddField("乙", tkText);
    ExecSql("insert into Customer([GUID],TypeID,甲,乙) values ('G1',0,'a','b')");
    {
        TFormCustomerDIY w;
        w.show();
        Select(w, 0);
        messages.QueueAnswer(true);
        // A Yes answer removes the list row, the AppTitle row and the 甲 column, while the goods
        // row itself stays.
        w.actDelete()->trigger();
        EXPECT_EQ(ListRows(w.lv1()), QStringList{"乙|标准文本框||否|否"});
        EXPECT_TRUE(w.Changed());
        EXPECT_TRUE(Posted().isEmpty()); // only on close
        w.close();
        // The second close checks that a single session posts WM_REFRESHGOODS once, not once per
        // close.
        w.close();
    }
    EXPECT_EQ(Posted(), QList<int>{WM_REFRESHGOODS});
    EXPECT_EQ(Rows("select TitleName from AppTitle"), QStringList{"乙"});
    EXPECT_EQ(Rows("select * from Customer").size(), 1);
    gDbAccess->OpenQuery("select * from Customer");
    EXPECT_EQ(gDbAccess->QueryData->FindField("甲"), -1);
}

TEST_F(CustomerDIYTest, FailedDeleteKeepsRowAndMark) {
    // A definition without its column: the drop fails and the batch rolls back.
    ExecSql(
        "insert into AppTitle(TitleName,TitleType,TitleValues,Titlebt,Titlewy) values ('孤',0,'','0','0')");
    TFormCustomerDIY w;
    w.show();
    Select(w, 0);
    messages.QueueAnswer(true);
    // The database error message is shown, and the row and the Changed mark are both left as they
    // were.
    w.btnDelete()->click();
    EXPECT_TRUE(messages.Texts().last().startsWith(QStringLiteral("数据库操作失败！")));
    EXPECT_EQ(w.lv1()->topLevelItemCount(), 1);
    EXPECT_FALSE(w.Changed());
    EXPECT_EQ(Rows("select TitleName from AppTitle"), QStringList{"孤"});
}

TEST_F(CustomerDIYTest, NewAndModifyThroughTheEditor) {
    {
        TFormCustomerDIY w;
        w.show();
        // exec() blocks until the dialog closes, so its answer has to be registered before the
        // button is clicked.
        WhenModal([] {
            auto* dlg = qobject_cast<TFormAddTitle*>(ActiveModal());
            ASSERT_TRUE(dlg);
            dlg->edtName()->setText("规格");
            dlg->btnOK()->click();
        });
        w.btnNew()->click();
        EXPECT_EQ(ListRows(w.lv1()), QStringList{"规格|标准文本框||否|否"});
        EXPECT_TRUE(w.Changed());
        Select(w, 0);
        WhenModal([] {
            auto* dlg = qobject_cast<TFormModTitle*>(ActiveModal());
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->edtName()->text(), QStringLiteral("规格"));
            dlg->edtName()->setText("型号");
            dlg->btnOK()->click();
        });
        // Emitting the double-click signal directly opens the modify editor for that row.
        emit w.lv1()->itemDoubleClicked(w.lv1()->topLevelItem(0), 0);
        EXPECT_EQ(ListRows(w.lv1()), QStringList{"型号|标准文本框||否|否"});
        w.btnExit()->click();
    }
    // One new field and one rename in the same session still post a single refresh.
    EXPECT_EQ(Posted(), QList<int>{WM_REFRESHGOODS});
}

TEST_F(CustomerDIYTest, CancelledEditorIsNoChange) {
    AddField("甲", tkText);
    {
        TFormCustomerDIY w;
        w.show();
        Select(w, 0);
        WhenModal([] { qobject_cast<TFormModTitle*>(ActiveModal())->btnCancel()->click(); });
        w.btnModify()->click();
        EXPECT_FALSE(w.Changed());
        // Closing by reject after a cancelled editor posts nothing.
        w.reject();
    }
    EXPECT_TRUE(Posted().isEmpty());
}

TEST_F(CustomerDIYTest, PreviewOfSevenFields) {
    for (int n = 1; n <= 7; ++n)
        AddField(QStringLiteral("f%1").arg(n), tkText);
    TFormBaseDIY preview;
    preview.show();
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("预览商品资料"));
    EXPECT_EQ(preview.size(), QSize(640, 280));
    EXPECT_FALSE(preview.btnOK()->isVisible());
    EXPECT_EQ(preview.btnCancel()->text(), QStringLiteral("关闭(&C)"));
    EXPECT_EQ(preview.pnlClient()->mapTo(&preview, QPoint(0, 0)), QPoint(0, 0));
    // Controls are named from Ctrl1, so Ctrl7 is the last of seven text fields. At (80,96) it sits
    // inside a 640x280 window with no scrolling needed.
    auto* last = preview.pnlClient()->findChild<QLineEdit*>("Ctrl7");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->pos(), QPoint(80, 96));
    EXPECT_EQ(preview.pnlClient()->findChild<QWidget*>("Ctrl8"), nullptr);
    EXPECT_TRUE(preview.pnlClient()->findChild<QLineEdit*>("Ctrl6")->isVisible());
    preview.btnCancel()->click();
    EXPECT_FALSE(preview.isVisible());
}

TEST_F(CustomerDIYTest, PreviewWithoutFieldsIsEmpty) {
    TFormBaseDIY preview;
    preview.show();
    // With no definitions, the client panel gets no child objects at all.
    EXPECT_TRUE(preview.pnlClient()->children().isEmpty());
}

TEST_F(CustomerDIYTest, PreviewFromTheListWindow) {
    AddField("甲", tkText);
    TFormCustomerDIY w;
    w.show();
    bool seen = false;
    WhenModal([&] {
        auto* p = qobject_cast<TFormBaseDIY*>(ActiveModal());
        ASSERT_TRUE(p);
        // The preview is opened modally from the action. Its first label shows that the one field
        // was laid out.
        seen = p->pnlClient()->findChild<QLabel*>("Label1") != nullptr;
        p->btnCancel()->click();
    });
    w.actPreview()->trigger();
    EXPECT_TRUE(seen);
    // Previewing is not a change, so closing would post nothing.
    EXPECT_FALSE(w.Changed());
}
