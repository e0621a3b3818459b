// The data maintenance dialog, the password dialog and the settings dialog, driven from inside their loops.
#include "common/UException.h"
#include "data/MD.h"
#include "maint/Config.h"
#include "maint/DataMaint.h"
#include "maint/DataMgr.h"
#include "maint/ImportPage.h"
#include "maint/Pass.h"
#include "maint/UntConfig.h"
#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// Gives the active modal window as T, or null when there is none or it is of another class.
template <class T> T* Modal() {
    return qobject_cast<T*>(ActiveModal());
}

} // namespace

// Each test starts with one good (C1) and one group (1, 饮料) under the root; the two inserts are
// passed in one string, separated by @#@.
class DataMgrTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        ExecSql(
            QStringLiteral("insert into Customer(GUID,商品编号) values ('G1','C1')@#@"
                           "insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (1,0,'饮料')"));
    }
    // The table name is put into the SQL as it is given, so callers pass only fixed table names.
    int Count(const char* table) {
        return QueryInt(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
    }
    // Runs the dialog; action runs inside its loop with the dialog, and closes it unless it closed itself.
    bool Run(const std::function<void(TFormDataMgr*)>& action) {
        WhenModal([&] {
            TFormDataMgr* form = Modal<TFormDataMgr>();
            if (!form) {
                ADD_FAILURE() << "no dialog";
                return;
            }
            action(form);
            if (form->isVisible()) form->reject();
        });
        return ShowDataMgr();
    }
    // Any Log*.log file in the test folder counts as a written log.
    bool LogWritten() { return !QDir(Dir()).entryList({QStringLiteral("Log*.log")}).isEmpty(); }
};

TEST_F(DataMgrTest, PagesCaptionAndSize) {
    Run([](TFormDataMgr* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("数据维护"));
        EXPECT_EQ(form->size(), QSize(392, 266));
        QTabWidget* pages = form->PageControl1();
        ASSERT_EQ(pages->count(), 4);
        EXPECT_EQ(pages->tabText(0), QStringLiteral("数据备份"));
        EXPECT_EQ(pages->tabText(1), QStringLiteral("数据恢复"));
        EXPECT_EQ(pages->tabText(2), QStringLiteral("数据清除"));
        EXPECT_EQ(pages->tabText(3), QStringLiteral("数据导入"));
        EXPECT_EQ(pages->widget(3), form->ImportPage());
        EXPECT_EQ(form->btnSave()->text(), QStringLiteral("备份"));
        EXPECT_EQ(form->btnAdd()->text(), QStringLiteral("恢复"));
        EXPECT_EQ(form->Button1()->text(), QStringLiteral("清除"));
        auto* note = pages->widget(2)->findChild<QLabel*>();
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), QStringLiteral("此操作将清除系统所有数据,慎用!"));
        // prepared at show: the import page lists the goods fields
        EXPECT_EQ(form->ImportPage()->GroupIndex(), 0);
    });
}

TEST_F(DataMgrTest, BackupStaysOpenAndChangesNothing) {
    dialogs.QueueFileName(Dir() + QStringLiteral("周一"));
    const bool changed = Run([&](TFormDataMgr* form) {
        // The first click uses the queued name; the .dat extension is added to it, as the check on
        // 周一.dat shows.
        form->btnSave()->click();
        EXPECT_TRUE(form->isVisible());
        // cancelled: nothing happens
        form->btnSave()->click();
    });
    EXPECT_FALSE(changed);
    EXPECT_EQ(dialogs.filters.value(0), QStringLiteral("数据文件 (*.dat)"));
    EXPECT_TRUE(QFile::exists(Dir() + QStringLiteral("周一.dat")));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("备份成功!")});
    // A backup writes no Log*.log file.
    EXPECT_FALSE(LogWritten());
}

TEST_F(DataMgrTest, NoToEitherQuestionChangesNothing) {
    // With no answer queued, both the restore and the clear question are answered no.
    const bool changed = Run([&](TFormDataMgr* form) {
        form->btnAdd()->click();
        form->Button1()->click();
        EXPECT_TRUE(form->isVisible());
    });
    EXPECT_FALSE(changed);
    EXPECT_EQ(messages.Texts(), (QStringList{RestoreQuestion(), ClearQuestion()}));
    EXPECT_EQ(messages.shown[0].kind, TMessageKind::Question);
    EXPECT_TRUE(dialogs.captions.isEmpty()); // no file was asked for
    EXPECT_EQ(Count("Customer"), 1);
    // A refused question makes no safety copy either.
    EXPECT_FALSE(QFile::exists(SafetyCopyPath()));
    EXPECT_FALSE(LogWritten());
}

TEST_F(DataMgrTest, RestoreClosesTheDialogAndReportsTheChange) {
    // A backup is taken and the good is then deleted, so a successful restore brings the count
    // back to 1.
    BackupData(Dir() + QStringLiteral("b.dat"));
    ExecSql(QStringLiteral("delete from Customer"));
    messages.QueueAnswer(true);
    dialogs.QueueFileName(Dir() + QStringLiteral("b.dat"));
    bool stillOpen = true;
    const bool changed = Run([&](TFormDataMgr* form) {
        form->btnAdd()->click();
        stillOpen = form->isVisible();
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Count("Customer"), 1);
    // The success message is followed by a note naming the safety copy taken before the restore.
    EXPECT_EQ(messages.Texts(), (QStringList{RestoreQuestion(), QStringLiteral("数据恢复成功!\n") +
                                                                    SafetyCopyNote(SafetyCopyPath())}));
}

TEST_F(DataMgrTest, ARefusedRestoreShowsTheErrorAndKeepsTheDialogOpen) {
    QFile f(Dir() + QStringLiteral("x.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A file that is not a database, used as a restore source after the question is answered yes.
    f.write("not ours");
    f.close();
    messages.QueueAnswer(true);
    dialogs.QueueFileName(Dir() + QStringLiteral("x.dat"));
    bool stillOpen = false;
    const bool changed = Run([&](TFormDataMgr* form) {
        form->btnAdd()->click();
        stillOpen = form->isVisible();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(changed);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].kind, TMessageKind::Error);
    EXPECT_TRUE(messages.shown[1].text.startsWith(QStringLiteral("数据库恢复失败！\r\n详细信息：")));
    // After the refused restore the connection is still open and the good is still there.
    EXPECT_TRUE(gDbAccess->Connection->Connected());
    EXPECT_EQ(Count("Customer"), 1);
    EXPECT_FALSE(LogWritten());
}

TEST_F(DataMgrTest, ClearingClosesTheDialogAndReportsTheChange) {
    messages.QueueAnswer(true);
    bool stillOpen = true;
    const bool changed = Run([&](TFormDataMgr* form) {
        form->Button1()->click();
        stillOpen = form->isVisible();
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Count("Customer"), 0);
    // only the root group, through which goods without a group are listed
    EXPECT_EQ(Count("CustomerType"), 1);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from CustomerType where SelfIndex=0")), 1);
    // A safety copy is taken before the data is cleared, and the success message names it.
    EXPECT_TRUE(QFile::exists(SafetyCopyPath()));
    EXPECT_EQ(messages.Texts(), (QStringList{ClearQuestion(), QStringLiteral("清除成功!\n") +
                                                                  SafetyCopyNote(SafetyCopyPath())}));
}

class PassTest : public TDataFileTest {};

// For both captions, three near misses are refused: a different case, a trailing space and a
// missing last letter. So the comparison is exact, with no trimming and no case folding.
TEST_F(PassTest, AsksUntilTheExactPasswordOrCancel) {
    const struct {
        const char* caption;
        const char* shown;
    } captions[] = {{"", "请输入密码"}, {"先输入密码登录软件", "先输入密码登录软件"}};
    for (const auto& c : captions) {
        messages.Clear();
        QString title;
        bool openAfterWrong = false;
        WhenModal([&] {
            auto* form = Modal<TFormPass>();
            ASSERT_NE(form, nullptr);
            title = form->windowTitle();
            EXPECT_EQ(form->size(), QSize(300, 160));
            EXPECT_EQ(form->edtPass()->echoMode(), QLineEdit::Password);
            EXPECT_EQ(form->focusWidget(), form->edtPass());
            for (const char* wrong : {"secret", "Secret ", "secre"}) {
                form->edtPass()->setText(QString::fromUtf8(wrong));
                form->btnOK()->click();
            }
            openAfterWrong = form->isVisible();
            // After a wrong password the dialog keeps the typed text instead of clearing it.
            EXPECT_EQ(form->edtPass()->text(), QStringLiteral("secre")); // the typed text stays
            form->edtPass()->setText(QStringLiteral("Secret"));
            form->btnOK()->click();
        });
        EXPECT_EQ(ShowPasswordDialog(QStringLiteral("Secret"), QString::fromUtf8(c.caption)),
                  QDialog::Accepted);
        EXPECT_EQ(title, QString::fromUtf8(c.shown));
        EXPECT_TRUE(openAfterWrong);
        // Each wrong entry shows its own error message, three in all.
        EXPECT_EQ(messages.Texts(), QStringList(3, QStringLiteral("密码输入错误!")));
        EXPECT_EQ(messages.shown[0].kind, TMessageKind::Error);
    }
    WhenModal([] { Modal<TFormPass>()->btnCancel()->click(); });
    EXPECT_EQ(ShowPasswordDialog(QStringLiteral("x"), QString()), QDialog::Rejected);
    // Closing the window has the same effect as Cancel: the dialog ends as Rejected.
    WhenModal([] { Modal<TFormPass>()->close(); });
    EXPECT_EQ(ShowPasswordDialog(QStringLiteral("x"), QString()), QDialog::Rejected);
    // an empty expected password takes an empty entry
    WhenModal([] { Modal<TFormPass>()->btnOK()->click(); });
    EXPECT_EQ(ShowPasswordDialog(QString(), QString()), QDialog::Accepted);
}

class ConfigDialogTest : public TDataFileTest {
protected:
    // The global settings are loaded first, so each dialog opens with what SysSet holds.
    void SetUp() override {
        TDataFileTest::SetUp();
        gConfig->Load();
    }
    // Saves through a separate TConfig, then reloads the global one so the next dialog shows the
    // stored values.
    void Store(bool on, const QString& password) {
        TConfig c;
        c.bPass = on;
        c.PassWord = password;
        c.Save();
        gConfig->Load();
    }
    // bPass is stored as -1 for on and 0 for off, so a stored password "old" reads back as
    // "-1|old".
    QStringList Stored() { return Rows(QStringLiteral("select bPass,PassWord from SysSet")); }
    // Runs the settings dialog; action gets it inside its loop; a dialog still open afterwards is cancelled.
    int Run(const std::function<void(TFormConfig*)>& action) {
        WhenModal([&] {
            auto* form = Modal<TFormConfig>();
            if (!form) {
                ADD_FAILURE() << "no dialog";
                return;
            }
            action(form);
            if (form->isVisible()) form->btnCancel()->click();
        });
        return ShowConfigDialog();
    }
    static void Type(TFormConfig* form, const QString& a, const QString& b) {
        form->edtPass()->setText(a);
        form->edtRePass()->setText(b);
    }
};

TEST_F(ConfigDialogTest, OpensWithTheStoredSettings) {
    Run([](TFormConfig* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("软件设置"));
        EXPECT_EQ(form->size(), QSize(290, 397));
        EXPECT_EQ(form->chkPass()->text(), QStringLiteral("登录需输入密码"));
        EXPECT_FALSE(form->chkPass()->isChecked());
        EXPECT_FALSE(form->edtPass()->isEnabled());
        EXPECT_EQ(form->edtRePass()->echoMode(), QLineEdit::Password);
    });
    Store(true, QStringLiteral("abc"));
    Run([](TFormConfig* form) {
        EXPECT_TRUE(form->chkPass()->isChecked());
        EXPECT_TRUE(form->edtPass()->isEnabled());
        EXPECT_EQ(form->edtPass()->text(), QStringLiteral("abc"));
        EXPECT_EQ(form->edtRePass()->text(), QStringLiteral("abc"));
        // Unchecking the box disables the password box and empties it.
        form->chkPass()->click();
        EXPECT_FALSE(form->edtPass()->isEnabled());
        EXPECT_TRUE(form->edtPass()->text().isEmpty());
        form->chkPass()->click();
        // The repeat box still holds abc after the box is checked again.
        EXPECT_EQ(form->edtRePass()->text(), QStringLiteral("abc"));
    });
}

TEST_F(ConfigDialogTest, NegativeStockIsAllowedUntilTheBoxIsChecked) {
    // A new data file stores 0, so negative stock starts out allowed.
    EXPECT_EQ(Rows(QStringLiteral("select bNoNegative from SysSet")), QStringList("0"));
    for (const bool on : {true, false}) {
        Run([&](TFormConfig* form) {
            EXPECT_EQ(form->chkNoNegative()->text(), QStringLiteral("不允许负库存"));
            // The first round starts unchecked and checks the box; the second starts checked and
            // unchecks it. Each time OK stores -1 or 0 and updates the global settings.
            EXPECT_EQ(form->chkNoNegative()->isChecked(), !on);
            form->chkNoNegative()->click();
            form->btnOK()->click();
        });
        EXPECT_EQ(gConfig->bNoNegative, on);
        EXPECT_EQ(Rows(QStringLiteral("select bNoNegative from SysSet")), QStringList(on ? "-1" : "0"));
        TConfig read;
        read.Load();
        EXPECT_EQ(read.bNoNegative, on);
    }
    // Cancel keeps what is stored.
    Run([](TFormConfig* form) { form->chkNoNegative()->click(); });
    EXPECT_EQ(Rows(QStringLiteral("select bNoNegative from SysSet")), QStringList("0"));
}

TEST_F(ConfigDialogTest, TheShopNameAndLabelSizesAreSavedWithTheOtherSettings) {
    Run([](TFormConfig* form) {
        // These are the defaults of a new data file: labels 70×37 mm in 3 columns and 8 rows, and
        // a 50×30 mm roll.
        EXPECT_TRUE(form->edtShopName()->text().isEmpty());
        EXPECT_EQ(form->edtLabelWidth()->value(), 70);
        EXPECT_EQ(form->edtLabelHeight()->value(), 37);
        EXPECT_EQ(form->edtLabelCols()->value(), 3);
        EXPECT_EQ(form->edtLabelRows()->value(), 8);
        EXPECT_EQ(form->edtRollWidth()->value(), 50);
        EXPECT_EQ(form->edtRollHeight()->value(), 30);
        // The spaces around the name are dropped on save; the apostrophe is kept, as the stored
        // value below shows.
        form->edtShopName()->setText(QStringLiteral(" 小王'五金店 "));
        form->edtLabelWidth()->setValue(52.5);
        form->edtLabelHeight()->setValue(29.7);
        form->edtLabelCols()->setValue(4);
        form->edtLabelRows()->setValue(10);
        form->edtRollWidth()->setValue(40);
        form->edtRollHeight()->setValue(25);
        form->btnOK()->click();
    });
    EXPECT_EQ(
        Rows(QStringLiteral("select ShopName,LabelWidth,LabelHeight,LabelCols,LabelRows,RollWidth,RollHeight "
                            "from SysSet")),
        QStringList(QStringLiteral("小王'五金店|52.5|29.7|4|10|40|25")));
    EXPECT_EQ(gConfig->ShopName, QStringLiteral("小王'五金店"));
    EXPECT_EQ(gConfig->Labels.Columns, 4);
    Run([](TFormConfig* form) {
        EXPECT_EQ(form->edtShopName()->text(), QStringLiteral("小王'五金店"));
        // The reopened dialog shows the stored values, including the fractional label width 52.5.
        EXPECT_EQ(form->edtLabelWidth()->value(), 52.5);
        EXPECT_EQ(form->edtRollHeight()->value(), 25);
    });
}

// With the default 70 mm width, 4 columns need 280 mm, more than the 210 mm of A4; 3 columns need
// exactly 210. The 8 default rows of 37 mm need 296 mm, which still fits in 297.
TEST_F(ConfigDialogTest, LabelsThatDoNotFitOnA4AreRefusedAndTheDialogStays) {
    Run([this](TFormConfig* form) {
        form->edtShopName()->setText(QStringLiteral("新名字"));
        form->edtLabelCols()->setValue(4);
        form->btnOK()->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral(
                                        "4列×8行的标签放不进A4纸(210×297毫米),请减小标签尺寸或行列数!")));
    });
    // The refused OK saved nothing: the shop name is still empty and there are still 3 columns.
    EXPECT_EQ(Rows(QStringLiteral("select ShopName,LabelCols from SysSet")),
              QStringList(QStringLiteral("|3")));
}

TEST_F(ConfigDialogTest, TheBarCodeFieldIsOneOfTheUserFields) {
    // Makes 条码 a user field, with a row in AppTitle and a matching column on Customer.
    ExecSql(QStringLiteral("insert into AppTitle (TitleName,TitleType,TitleValues,Titlebt,Titlewy) values "
                           "('条码',0,'',0,0)@#@alter table Customer add 条码 varchar(100)"));
    Run([](TFormConfig* form) {
        EXPECT_EQ(form->cbbBarCode()->currentText(), QStringLiteral("(无)"));
        // The list holds "(无)" plus the one user field.
        EXPECT_EQ(form->cbbBarCode()->count(), 2);
        form->cbbBarCode()->setCurrentText(QStringLiteral("条码"));
        form->btnOK()->click();
    });
    EXPECT_EQ(Rows(QStringLiteral("select BarCodeField from SysSet")), QStringList("条码"));
    Run([](TFormConfig* form) {
        EXPECT_EQ(form->cbbBarCode()->currentText(), QStringLiteral("条码"));
        form->cbbBarCode()->setCurrentIndex(0);
        form->btnOK()->click();
    });
    // Choosing "(无)" at index 0 stores an empty field name.
    EXPECT_EQ(Rows(QStringLiteral("select BarCodeField from SysSet")), QStringList(""));
}

TEST_F(ConfigDialogTest, AFirstPasswordIsSavedWithoutAskingForAnOldOne) {
    const int result = Run([&](TFormConfig* form) {
        form->chkPass()->click();
        // A password of spaces counts as empty and is refused.
        Type(form, QStringLiteral("   "), QStringLiteral("   "));
        form->btnOK()->click();
        Type(form, QStringLiteral("it's 1"), QStringLiteral("it's 2"));
        form->btnOK()->click();
        EXPECT_TRUE(form->isVisible());
        // After the two entries differ, focus goes back to the first password box.
        EXPECT_EQ(form->focusWidget(), form->edtPass());
        Type(form, QStringLiteral(" it's"), QStringLiteral(" it's"));
        form->btnOK()->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(messages.Texts(), (QStringList{QStringLiteral("密码不能为空!"),
                                             QStringLiteral("两次输入的密码不一样,请重新输入!")}));
    // The leading space is kept in the stored password, so only the emptiness check ignores
    // spaces.
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("-1| it's")});
    EXPECT_TRUE(gConfig->bPass);
    EXPECT_EQ(gConfig->PassWord, QStringLiteral(" it's"));
}

TEST_F(ConfigDialogTest, ChangingThePasswordAsksForTheOldOne) {
    Store(true, QStringLiteral("old"));
    QStringList captions;
    // first the old password is not confirmed: nothing is saved, the dialog stays; then it is
    const int result = Run([&](TFormConfig* form) {
        // A password is already stored, so OK with a new one first opens the password dialog to
        // confirm the old one.
        Type(form, QStringLiteral("new"), QStringLiteral("new"));
        WhenModal([&] {
            auto* pass = Modal<TFormPass>();
            captions << pass->windowTitle();
            // Cancelling that check saves nothing and leaves the settings dialog open.
            pass->btnCancel()->click();
        });
        form->btnOK()->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(Stored(), QStringList{QStringLiteral("-1|old")});
        WhenModal([&] {
            auto* pass = Modal<TFormPass>();
            captions << pass->windowTitle();
            pass->edtPass()->setText(QStringLiteral("old"));
            pass->btnOK()->click();
        });
        form->btnOK()->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(captions, QStringList(2, QStringLiteral("请先输入旧密码")));
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("-1|new")});
    // A confirmed change shows no message at all.
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ConfigDialogTest, TurningThePasswordOffAsksForItAndStoresNothing) {
    Store(true, QStringLiteral("old"));
    QString caption;
    Run([&](TFormConfig* form) {
        form->chkPass()->click();
        WhenModal([&] {
            auto* pass = Modal<TFormPass>();
            caption = pass->windowTitle();
            pass->edtPass()->setText(QStringLiteral("old"));
            pass->btnOK()->click();
        });
        form->btnOK()->click();
    });
    EXPECT_EQ(caption, QStringLiteral("请先输入密码才可以取消登录密码"));
    // Turning the password off clears the stored password as well as the flag.
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("0|")});
    EXPECT_FALSE(gConfig->bPass);
}

TEST_F(ConfigDialogTest, CancelAndAFailedSaveLeaveTheSettingsAsTheyWere) {
    Store(true, QStringLiteral("old"));
    Run([&](TFormConfig* form) {
        // Cancel discards both the typed password and the unchecked box.
        Type(form, QStringLiteral("old"), QStringLiteral("old"));
        form->chkPass()->click();
        form->btnCancel()->click();
    });
    EXPECT_TRUE(gConfig->bPass);
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("-1|old")});

    // the same password again needs no confirmation; the save fails
    ExecSql(QStringLiteral("drop table SysSet"));
    bool stillOpen = false;
    Run([&](TFormConfig* form) {
        // The boxes still hold the stored password, so OK opens no old-password check and goes
        // straight to the failing save.
        form->btnOK()->click();
        stillOpen = form->isVisible();
    });
    // The failed save shows one message and leaves the dialog open, and the global settings keep
    // the old values.
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("数据库操作失败！")));
    EXPECT_TRUE(gConfig->bPass);
    EXPECT_EQ(gConfig->PassWord, QStringLiteral("old"));
}
