// The new-goods and modify-goods dialogs.
#include "common/UException.h"
#include "controls/CardEdtBut.h"
#include "data/MD.h"
#include "goods/AddCustomer.h"
#include "goods/GoodsTestData.h"
#include "goods/ModCustomer.h"
#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

using namespace goods_test;

namespace {

// Fixture for the add and modify goods dialogs on a fresh data file, with helpers to fill the
// fixed edits, find the user-field edits and read one stored Customer row back.
class GoodsDialogTest : public TDataFileTest {
protected:
    // Group 1 named 饮料 is what the tests rely on: for SetGroup(1, ...), for goods stored with
    // TypeID 1 showing 饮料, and as the first child of the picker's root.
    void SetUp() override {
        TDataFileTest::SetUp();
        AddGroup(1, 0, QStringLiteral("饮料"));
    }
    // User-field edits are named Ctrl1, Ctrl2, … in the order their fields were added; findChild
    // gives nullptr when no edit has that name.
    static QLineEdit* Ctrl(QWidget* dialog, int n) {
        return dialog->findChild<QLineEdit*>(QStringLiteral("Ctrl%1").arg(n));
    }
    // edtName receives the code and edtTel the name, because the tests read them back as 商品编号 and
    // 商品名称 respectively.
    static void Type(TFormBaseCustomer& d, const QString& code, const QString& name, const QString& remark) {
        d.edtName()->setText(code);
        d.edtTel()->setText(name);
        d.mmoRemark()->setPlainText(remark);
    }
    // Returns the one matching row as Rows formats it, with columns joined by '|', or a marker
    // such as "<0 rows>" so a missing or duplicated record shows in the failure text instead of
    // calling first() on an empty list.
    QString Stored(const QString& guid,
                   const QString& columns = QStringLiteral("TypeID,商品编号,商品名称,备注")) {
        const QStringList rows =
            Rows(QStringLiteral("select %1 from Customer where GUID='%2'").arg(columns, guid));
        return rows.size() == 1 ? rows.first() : QStringLiteral("<%1 rows>").arg(rows.size());
    }
};

// The whole statement is compared, spacing included. 库存 is not in the insert, yet it reads back 0.
TEST_F(GoodsDialogTest, InsertWithoutUserFieldsNamesTheFiveFixedColumns) {
    TFormAddCustomer d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("新建商品信息"));
    d.SetGroup(1, QStringLiteral("饮料"));
    Type(d, QStringLiteral("A1"), QStringLiteral("可乐"), QStringLiteral("整箱"));
    d.btnOKClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.LastSql, QStringLiteral("insert into Customer([GUID],TypeID,商品编号,商品名称,备注 ) values "
                                        "('%1',1,'A1','可乐','整箱')")
                             .arg(d.GoodsGuid));
    EXPECT_EQ(Stored(d.GoodsGuid, QStringLiteral("TypeID,商品编号,商品名称,备注,库存")),
              QStringLiteral("1|A1|可乐|整箱|0"));
}

// User-field columns follow the four fixed ones, after GUID, in the order the fields were added.
// The quote in 黑'白 is doubled in the SQL and stored single. Ctrl2 is never typed into, yet the
// statement carries '2.5', the last argument given to AddField.
TEST_F(GoodsDialogTest, InsertWithUserFieldsAppendsTheirColumnsInStoredOrder) {
    AddField(QStringLiteral("颜色"), 0, false, false, QStringLiteral("红"));
    AddField(QStringLiteral("单价"), 4, false, false, QStringLiteral("2.5"));
    TFormAddCustomer d;
    d.SetGroup(0, QStringLiteral("未分组"));
    Type(d, QStringLiteral("B1"), QStringLiteral("糖"), QString());
    Ctrl(&d, 1)->setText(QStringLiteral("黑'白"));
    d.btnOKClick();
    EXPECT_EQ(d.LastSql,
              QStringLiteral("insert into Customer([GUID],TypeID,商品编号,商品名称,备注,颜色,单价) values "
                             "('%1',0,'B1','糖','','黑''白','2.5')")
                  .arg(d.GoodsGuid));
    EXPECT_EQ(Stored(d.GoodsGuid, QStringLiteral("TypeID,商品名称,颜色,单价")),
              QStringLiteral("0|糖|黑'白|2.5"));
}

// No SetGroup call is made, so TypeID is 0 and the modify dialog shows 未分组. Quotes in code, name
// and remark must survive both the insert and the update.
TEST_F(GoodsDialogTest, ANameWithAQuoteIsStoredAndChanged) {
    TFormAddCustomer add;
    Type(add, QStringLiteral("O'1"), QStringLiteral("O'Neil's"), QStringLiteral("it's"));
    add.btnOKClick();
    const QString guid = add.GoodsGuid;
    EXPECT_EQ(Stored(guid), QStringLiteral("0|O'1|O'Neil's|it's"));

    TFormModCustomer mod;
    EXPECT_EQ(mod.windowTitle(), QStringLiteral("修改商品信息"));
    mod.GoodsGuid = guid;
    mod.FormShow();
    EXPECT_EQ(mod.edtTel()->text(), QStringLiteral("O'Neil's"));
    EXPECT_EQ(mod.edtName()->text(), QStringLiteral("O'1"));
    EXPECT_EQ(mod.mmoRemark()->toPlainText(), QStringLiteral("it's"));
    EXPECT_EQ(mod.EdtGoup()->text(), QStringLiteral("未分组"));
    mod.edtTel()->setText(QStringLiteral("Men's 'best'"));
    mod.btnOKClick();
    EXPECT_EQ(mod.result(), QDialog::Accepted);
    EXPECT_EQ(Stored(guid), QStringLiteral("0|O'1|Men's 'best'|it's"));
}

// The SQL text, including two spaces before where and a trailing space, is checked exactly. The
// remark that was never set is written as ''.
TEST_F(GoodsDialogTest, UpdateWithoutUserFieldsSetsOnlyTheFourFixedColumns) {
    AddGoods(Guid(1), 1, QStringLiteral("A1"), QStringLiteral("可乐"));
    TFormModCustomer mod;
    mod.GoodsGuid = Guid(1);
    mod.FormShow();
    EXPECT_EQ(mod.GroupIndex, 1);
    EXPECT_EQ(mod.EdtGoup()->text(), QStringLiteral("饮料"));
    mod.edtName()->setText(QStringLiteral("A2"));
    mod.btnOKClick();
    EXPECT_EQ(mod.LastSql,
              QStringLiteral("update Customer set TypeID=1,商品编号='A2',商品名称='可乐',备注=''  where "
                             "GUID='%1' ")
                  .arg(Guid(1)));
    EXPECT_EQ(Stored(Guid(1)), QStringLiteral("1|A2|可乐|"));
}

// Unlike the insert, the update puts the user fields first and the fixed columns after them. The
// unchanged 颜色 is written again with its loaded value.
TEST_F(GoodsDialogTest, ModifyFillsAndUpdatesTheUserFields) {
    AddField(QStringLiteral("颜色"));
    AddField(QStringLiteral("产地"));
    AddGoods(Guid(1), 1, QStringLiteral("A1"), QStringLiteral("可乐"), QStringLiteral("颜色,产地"),
             QStringLiteral("'红','上海'"));
    TFormModCustomer mod;
    mod.GoodsGuid = Guid(1);
    mod.FormShow();
    EXPECT_EQ(Ctrl(&mod, 1)->text(), QStringLiteral("红"));
    EXPECT_EQ(Ctrl(&mod, 2)->text(), QStringLiteral("上海"));
    Ctrl(&mod, 2)->setText(QStringLiteral("北京"));
    mod.btnOKClick();
    EXPECT_EQ(
        mod.LastSql,
        QStringLiteral("update Customer set 颜色='红',产地='北京',TypeID=1,商品编号='A1',商品名称='可乐',"
                       "备注=''  where GUID='%1' ")
            .arg(Guid(1)));
    EXPECT_EQ(Stored(Guid(1), QStringLiteral("颜色,产地")), QStringLiteral("红|北京"));
}

// TypeID 42 has no group row, so the edit is left empty while GroupIndex keeps 42, and saving
// writes 42 back rather than 0.
TEST_F(GoodsDialogTest, AMissingGroupRowShowsEmptyAndIsKeptOnSave) {
    AddGoods(Guid(1), 42, QStringLiteral("Z1"), QStringLiteral("孤儿"));
    TFormModCustomer mod;
    mod.GoodsGuid = Guid(1);
    mod.FormShow();
    EXPECT_EQ(mod.EdtGoup()->text(), QString());
    EXPECT_EQ(mod.GroupIndex, 42);
    mod.edtTel()->setText(QStringLiteral("孤儿2"));
    mod.btnOKClick();
    EXPECT_EQ(Stored(Guid(1)), QStringLiteral("42|Z1|孤儿2|"));
}

// The whole path through the buttons: a refused OK keeps the dialog open with its input, and the second OK
// stores the record under the GUID made when the dialog was created.
TEST_F(GoodsDialogTest, AFailedUniqueCheckThenASuccessfulSaveUnderTheSameGuid) {
    // The fourth AddField flag marks 条码 for the unique check. The existing record already holds
    // X1, which the first OK repeats.
    AddField(QStringLiteral("条码"), 0, false, true);
    AddGoods(Guid(1), 1, QStringLiteral("A1"), QStringLiteral("可乐"), QStringLiteral("条码"),
             QStringLiteral("'X1'"));
    QString guidAtFirstTry, guidAtSecondTry;
    bool openAfterRefusal = false;
    QString nameAfterRefusal;
    // The lambda runs once the dialog opened by ShowAddGoods is modal, and drives it from inside
    // its event loop.
    WhenModal([&] {
        auto* d = qobject_cast<TFormAddCustomer*>(ActiveModal());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->EdtGoup()->text(), QStringLiteral("饮料"));
        guidAtFirstTry = d->GoodsGuid;
        Type(*d, QStringLiteral("A2"), QStringLiteral("雪碧"), QString());
        Ctrl(d, 1)->setText(QStringLiteral("X1"));
        d->btnOK()->click();
        // A refused OK must leave the same dialog active and not accepted.
        openAfterRefusal = ActiveModal() == d && d->result() != QDialog::Accepted;
        nameAfterRefusal = d->edtTel()->text();
        Ctrl(d, 1)->setText(QStringLiteral("X2"));
        guidAtSecondTry = d->GoodsGuid;
        d->btnOK()->click();
    });
    EXPECT_EQ(ShowAddGoods(1, QStringLiteral("饮料")), QDialog::Accepted);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(nameAfterRefusal, QStringLiteral("雪碧"));
    EXPECT_TRUE(
        messages.Texts().contains(QStringLiteral("标题名称 条码 输入的信息 X1 已经存在，不能重复输入！")))
        << messages.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(guidAtFirstTry, guidAtSecondTry);
    EXPECT_EQ(Stored(guidAtFirstTry, QStringLiteral("TypeID,商品名称,条码")), QStringLiteral("1|雪碧|X2"));
    // Two rows means the original plus the new one, so the refused click inserted nothing.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Customer")), QStringList{QStringLiteral("2")});
}

// An empty required field makes btnOKClick throw EAppError; reaching ADD_FAILURE means no
// exception came out.
TEST_F(GoodsDialogTest, ARequiredFieldLeftEmptyRefusesTheSave) {
    AddField(QStringLiteral("产地"), 0, true);
    TFormAddCustomer d;
    Type(d, QStringLiteral("A1"), QStringLiteral("可乐"), QString());
    try {
        d.btnOKClick();
        ADD_FAILURE() << "the save was not refused";
    } catch (const EAppError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("产地不能为空！"));
    }
    EXPECT_NE(d.result(), QDialog::Accepted);
    // Zero rows confirms nothing was written before the check refused.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Customer")), QStringList{QStringLiteral("0")});
}

// Cancel must give Rejected and leave the table empty even after typing.
TEST_F(GoodsDialogTest, CancelWritesNothing) {
    WhenModal([&] {
        auto* d = qobject_cast<TFormAddCustomer*>(ActiveModal());
        ASSERT_NE(d, nullptr);
        Type(*d, QStringLiteral("A1"), QStringLiteral("可乐"), QString());
        d->btnCancel()->click();
    });
    EXPECT_EQ(ShowAddGoods(0, QStringLiteral("未分组")), QDialog::Rejected);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Customer")), QStringList{QStringLiteral("0")});
}

// shownName is read inside the modal, proving ShowModifyGoods loaded the record by GUID before
// showing it.
TEST_F(GoodsDialogTest, ModifyThroughItsFunctionShowsTheRecordAndSaves) {
    AddGoods(Guid(3), 1, QStringLiteral("C3"), QStringLiteral("橙汁"));
    QString shownName;
    WhenModal([&] {
        auto* d = qobject_cast<TFormModCustomer*>(ActiveModal());
        ASSERT_NE(d, nullptr);
        shownName = d->edtTel()->text();
        d->edtTel()->setText(QStringLiteral("鲜橙汁"));
        d->btnOK()->click();
    });
    EXPECT_EQ(ShowModifyGoods(Guid(3)), QDialog::Accepted);
    EXPECT_EQ(shownName, QStringLiteral("橙汁"));
    EXPECT_EQ(Stored(Guid(3)), QStringLiteral("1|C3|鲜橙汁|"));
}

// The group edit's button opens the picker; the picker's root gives "未分组" and index 0, Cancel keeps all.
TEST_F(GoodsDialogTest, TheGroupButtonPicksAGroup) {
    TFormAddCustomer d;
    d.SetGroup(1, QStringLiteral("饮料"));
    // The edit is read-only, so the group can change only through the picker button.
    EXPECT_TRUE(d.EdtGoup()->isReadOnly());
    EXPECT_EQ(d.EdtGoup()->ButtonBmp(), CardFind);
    WhenModal([] {
        auto* picker = ActiveModal();
        ASSERT_NE(picker, nullptr);
        auto* tree = picker->findChild<QTreeWidget*>(QStringLiteral("tv1"));
        ASSERT_NE(tree, nullptr);
        // The top-level item is the root, which gives index 0 and 未分组.
        tree->setCurrentItem(tree->topLevelItem(0));
        picker->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    d.EdtGoup()->Button()->click();
    EXPECT_EQ(d.GroupIndex, 0);
    EXPECT_EQ(d.EdtGoup()->text(), QStringLiteral("未分组"));

    WhenModal([] {
        auto* picker = ActiveModal();
        ASSERT_NE(picker, nullptr);
        auto* tree = picker->findChild<QTreeWidget*>(QStringLiteral("tv1"));
        // The root's first child is the 饮料 group added in SetUp.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        picker->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    d.EdtGoup()->Button()->click();
    EXPECT_EQ(d.GroupIndex, 1);
    EXPECT_EQ(d.EdtGoup()->text(), QStringLiteral("饮料"));

    // Cancel must leave GroupIndex and the text from the previous pick unchanged.
    WhenModal([] { ActiveModal()->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
    d.EdtGoup()->Button()->click();
    EXPECT_EQ(d.GroupIndex, 1);
    EXPECT_EQ(d.EdtGoup()->text(), QStringLiteral("饮料"));
}

// Focus starts on edtTel, the name; Tab then visits the group, the code, each user field in order
// and finally the remark.
TEST_F(GoodsDialogTest, KeyboardOrder) {
    AddField(QStringLiteral("颜色"));
    AddField(QStringLiteral("单价"), 4);
    TFormAddCustomer d;
    // Without showing the dialog, making it the active window and processing events, no widget
    // would hold focus and hasFocus would fail.
    d.show();
    QApplication::setActiveWindow(&d);
    QApplication::processEvents();
    ASSERT_TRUE(d.edtTel()->hasFocus());
    QStringList order;
    for (int i = 0; i < 5; ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, (QStringList{"EdtGoup", "edtName", "Ctrl1", "Ctrl2", "mmoRemark"}));
}

// Another till (a second connection on the data file) changes the record while the change dialog is open.
struct TOtherTillCase {
    // Used as the test-name suffix, so every case needs a distinct name that gtest accepts.
    const char* name;
    const char* elsewhere; // what the other till runs, ? = the GUID
    const char* refusal;   // the message, empty when the change is saved
};

// Combines the dialog fixture with one TOtherTillCase per instantiated test.
class GoodsEditConflictTest : public GoodsDialogTest, public ::testing::WithParamInterface<TOtherTillCase> {};

TEST_P(GoodsEditConflictTest, AChangeIsWrittenOnlyOverTheRecordAsShown) {
    const TOtherTillCase c = GetParam();
    AddField(QStringLiteral("颜色"));
    AddGoods(Guid(1), 1, QStringLiteral("A1"), QStringLiteral("可乐"), QStringLiteral("颜色"),
             QStringLiteral("'红'"));
    // A second connection to the same file, opened with the same password, plays the other till.
    TDatabase other;
    other.Open(Location(), DatabasePassword());
    TFormModCustomer mod;
    mod.GoodsGuid = Guid(1);
    // The events are processed before the other till runs, so the record the dialog holds is the
    // one read before the change.
    mod.show();
    QApplication::processEvents();
    other.Execute(QString::fromUtf8(c.elsewhere), {Guid(1)});
    // The snapshot is taken after the other till's change, so a refused save must leave exactly
    // this state.
    const QStringList before = Rows(QStringLiteral("select * from Customer"));
    mod.edtTel()->setText(QStringLiteral("百事"));
    // Earlier messages are cleared so only those from this OK are compared.
    messages.Clear();
    mod.btnOK()->click();
    // An empty refusal string means the save is expected to succeed.
    if (*c.refusal) {
        EXPECT_EQ(messages.Texts(), QStringList(QString::fromUtf8(c.refusal)));
        EXPECT_NE(mod.result(), QDialog::Accepted);
        EXPECT_EQ(Rows(QStringLiteral("select * from Customer")), before);
    } else {
        EXPECT_EQ(messages.Texts(), QStringList());
        EXPECT_EQ(mod.result(), QDialog::Accepted);
        // Only 库存 changed elsewhere, so the new name is saved and 颜色 keeps its value.
        EXPECT_EQ(Stored(Guid(1), QStringLiteral("商品名称,颜色")), QStringLiteral("百事|红"));
    }
    // The EXPECT checks above do not abort, so this Close is reached in every case.
    other.Close();
}

// The name generator turns each case's name into the test suffix, for example
// Tills/GoodsEditConflictTest.AChangeIsWrittenOnlyOverTheRecordAsShown/deleted.
INSTANTIATE_TEST_SUITE_P(
    Tills, GoodsEditConflictTest,
    ::testing::Values(TOtherTillCase{"name", "update Customer set 商品名称='雪碧' where GUID=?",
                                     "商品“A1 可乐”已被其他收银台修改，请重新打开后再修改。"},
                      TOtherTillCase{"userfield", "update Customer set 颜色='蓝' where GUID=?",
                                     "商品“A1 可乐”已被其他收银台修改，请重新打开后再修改。"},
                      TOtherTillCase{"deleted", "delete from Customer where GUID=?",
                                     "商品“A1 可乐”已被其他收银台删除，不能保存修改。"},
                      // A sale moves only the stock, which the dialog does not write.
                      TOtherTillCase{"sale", "update Customer set 库存=库存-1 where GUID=?", ""}),
    [](const ::testing::TestParamInfo<TOtherTillCase>& info) { return std::string(info.param.name); });

} // namespace
