// The main window's maintenance hooks: login at the first show, the settings and maintenance items, the
// autostart box, the reload after a restore or clearing, and the compaction at close.
#include "app/FormMain.h"
#include "app/Startup.h"
#include "controls/CardDBGrid.h"
#include "controls/CardFloatIntEdit.h"
#include "data/MD.h"
#include "goods/AddCustomer.h"
#include "goods/GoodsBrowser.h"
#include "goods/GoodsPage.h"
#include "maint/AutoStart.h"
#include "maint/DataMaint.h"
#include "maint/DataMgr.h"
#include "maint/ImportPage.h"
#include "maint/Pass.h"
#include "maint/UntConfig.h"
#include "notes/NotePage.h"
#include "reminders/AlamCommands.h"
#include "reminders/AlamPage.h"
#include "stock/BaseStor.h"
#include "stock/StorList.h"
#include "support/GuiTestSupport.h"
#include "support/SheetReader.h"
#include "tree/UntTree.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {

// Texts of the direct children of the first top-level item. Returns an empty list when the tree
// has no top-level item.
QStringList Children(QTreeWidget* tv) {
    QStringList out;
    QTreeWidgetItem* root = tv->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        out << root->child(i)->text(0);
    return out;
}

// Runs action on the modal dialog of type T once its loop runs (a stock document lets events through while it
// is being shown). A dialog the action leaves open is ended, so that a failing test fails instead of hanging.
template <class T> void WhenModalIs(std::function<void(T*)> action, int triesLeft = 500) {
    // The first try is queued at 0 ms and each retry 10 ms after the previous one, so 500 tries
    // wait roughly five seconds. Each retry is a new single-shot timer rather than a blocking
    // wait, so the modal loop that the test started keeps running.
    QTimer::singleShot(triesLeft == 500 ? 0 : 10, [action, triesLeft] {
        // qobject_cast yields null both when no modal is active and when the active modal is of
        // another type, so both cases lead to a retry.
        auto* dialog = qobject_cast<T*>(ActiveModal());
        if (!dialog) {
            if (triesLeft > 0)
                WhenModalIs<T>(action, triesLeft - 1);
            else
                ADD_FAILURE() << "the dialog did not open";
            return;
        }
        action(dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            // The qualified call runs QDialog's own done, bypassing any override in T, so the loop
            // ends whatever the dialog's own handling does.
            dialog->QDialog::done(QDialog::Rejected);
        }
    });
}

} // namespace

// Unlike the other fixture, no window is built in SetUp. Each test builds it itself once the
// password is stored or the modal actions are queued, because showing the window can open the
// login.
class FormMainMaintTest : public TDataFileTest {
protected:
    void TearDown() override {
        form.reset();
        TDataFileTest::TearDown();
    }
    // Stores a configuration with the password turned on. It must run before the window is built.
    void SetPassword(const QString& password) {
        TConfig c;
        c.bPass = true;
        c.PassWord = password;
        c.Save();
    }
    // Files in the data directory whose names start with "~", hidden ones included, as left next
    // to the data file by a compaction.
    QStringList CompactionLeftovers() {
        return QDir(Dir()).entryList({QStringLiteral("~*")}, QDir::Files | QDir::Hidden);
    }
    std::unique_ptr<TFormMain> form;
};

// Without a stored password, showing the window opens no login and shows no message.
TEST_F(FormMainMaintTest, NoLoginWithoutAPassword) {
    form = std::make_unique<TFormMain>();
    form->show();
    EXPECT_FALSE(form->LoginRefused());
    EXPECT_TRUE(messages.shown.empty());
}

// The login compares case-sensitively: "abc" is refused with one error message, and "Abc" is
// accepted in the same dialog. The action is queued before show because show opens the login as a
// modal dialog.
TEST_F(FormMainMaintTest, TheLoginTakesOnlyTheStoredPassword) {
    SetPassword(QStringLiteral("Abc"));
    QString caption;
    WhenModal([&] {
        auto* pass = qobject_cast<TFormPass*>(ActiveModal());
        ASSERT_NE(pass, nullptr);
        caption = pass->windowTitle();
        pass->edtPass()->setText(QStringLiteral("abc"));
        pass->btnOK()->click();
        pass->edtPass()->setText(QStringLiteral("Abc"));
        pass->btnOK()->click();
    });
    form = std::make_unique<TFormMain>();
    form->show();
    EXPECT_EQ(caption, QStringLiteral("先输入密码登录软件"));
    EXPECT_FALSE(form->LoginRefused());
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("密码输入错误!")});
    EXPECT_TRUE(gConfig->bPass);
}

TEST_F(FormMainMaintTest, CancelAtTheLoginEndsWithoutCompacting) {
    SetPassword(QStringLiteral("x"));
    // something for a compaction to change
    ExecSql(
        QStringLiteral("insert into AlamContext(ReMark) values ('%1')").arg(QString(3000, QLatin1Char('y'))));
    ExecSql(QStringLiteral("delete from AlamContext"));
    // The checkpoint writes pending changes into the data file itself, so the size and time read
    // next are those a compaction would change.
    gDbAccess->Connection->Checkpoint();
    const QDateTime modified = QFileInfo(DataFile()).lastModified();
    const qint64 size = QFileInfo(DataFile()).size();
    WhenModal([] { qobject_cast<TFormPass*>(ActiveModal())->btnCancel()->click(); });
    form = std::make_unique<TFormMain>();
    form->show();
    // After Cancel the login is refused, and closing must leave the file's size and modification
    // time exactly as they were.
    EXPECT_TRUE(form->LoginRefused());
    form->close();
    EXPECT_EQ(QFileInfo(DataFile()).size(), size);
    EXPECT_EQ(QFileInfo(DataFile()).lastModified(), modified);
}

TEST_F(FormMainMaintTest, ClosingCompactsTheFileAndLeavesNothingBeside) {
    QStringList batch;
    // 300 rows of 300 characters each, joined into one batch and then deleted, leave enough free
    // space for the compaction to shrink the file. The single goods row checks that data survives
    // it.
    for (int i = 0; i < 300; ++i)
        batch << QStringLiteral("insert into AlamContext(ReMark) values ('%1')")
                     .arg(QString(300, QLatin1Char('z')));
    ExecSql(batch.join(QLatin1String(BatchSeparator)));
    ExecSql(QStringLiteral("delete from AlamContext"));
    ExecSql(QStringLiteral("insert into Customer(GUID,商品编号) values ('G','C')"));
    gDbAccess->Connection->Checkpoint();
    const qint64 before = QFileInfo(DataFile()).size();
    form = std::make_unique<TFormMain>();
    form->show();
    form->close();
    // Closing disconnects and compacts: the file gets smaller, and no "~" file is left beside it.
    EXPECT_FALSE(gDbAccess->Connection->Connected());
    EXPECT_LT(QFileInfo(DataFile()).size(), before);
    EXPECT_EQ(CompactionLeftovers(), QStringList());
    // Reconnecting after the compaction must still find the one goods row.
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from Customer")), 1);
}

// An entry registered for another executable path does not check the box. The three clicks write
// the entry, remove the entry file entirely, and write it again. A window built afterwards reads
// the entry and starts with the box checked.
TEST_F(FormMainMaintTest, TheAutostartBoxShowsAndWritesTheEntry) {
    const QString exe = QCoreApplication::applicationFilePath();
    // an entry for another path leaves the box unchecked
    SetAutoStart(AppTitle(), QStringLiteral("/elsewhere/bookkeep"), true);
    form = std::make_unique<TFormMain>();
    form->show();
    EXPECT_FALSE(form->chk1()->isChecked());
    EXPECT_FALSE(IsAutoStart(AppTitle(), exe));
    form->chk1()->click();
    EXPECT_TRUE(IsAutoStart(AppTitle(), exe));
    form->chk1()->click();
    EXPECT_FALSE(QFile::exists(AutoStartFile(AppTitle())));
    form->chk1()->click();
    form.reset();

    // at the next start the box is checked
    form = std::make_unique<TFormMain>();
    form->show();
    EXPECT_TRUE(form->chk1()->isChecked());
    EXPECT_TRUE(IsAutoStart(AppTitle(), exe));
}

TEST_F(FormMainMaintTest, TheSettingsItemOpensTheSettingsDialog) {
    QString title;
    // The dialog is closed from the queued action so that trigger returns. Only its caption is
    // recorded.
    WhenModal([&] {
        QWidget* w = ActiveModal();
        title = w ? w->windowTitle() : QString();
        if (w) w->close();
    });
    form = std::make_unique<TFormMain>();
    form->show();
    form->N15()->trigger();
    EXPECT_EQ(title, QStringLiteral("软件设置"));
}

// A backup is taken, the data is changed on every page, and the backup is then restored through
// the data manager. Every page must show the restored content again, and the note editor must stay
// bound to the restored note row.
TEST_F(FormMainMaintTest, AfterARestoreEveryPageShowsTheRestoredFile) {
    ExecSql(QStringLiteral("insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (1,0,'饮料')@#@"
                           "insert into Customer(GUID,TypeID,商品编号,商品名称) values ('G1',1,'C1','茶')@#@"
                           "insert into NoteType(SelfIndex,ParentIndex,TypeName) values (1,0,'旧分类')@#@"
                           "insert into NoteBook(TypeID,ReMark) values (0,'旧记事')@#@"
                           "insert into Alam(iHour,iMinute,iMonWeek,ReDay,ReMark) values (8,0,0,1,'开门')"));
    const QString backup = Dir() + QStringLiteral("b.dat");
    // The backup holds one group with one goods row, one note group, one note and one reminder.
    BackupData(backup);

    form = std::make_unique<TFormMain>();
    form->show();
    // The user works on after the backup: a new group, new goods, a changed note.
    ExecSql(QStringLiteral("insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (2,0,'零食')@#@"
                           "insert into Customer(GUID,TypeID,商品编号,商品名称) values ('G2',2,'C2','饼')"));
    // Rows written by raw SQL appear only after a reload, so the tree, grid and reminders are
    // reloaded here. The restore then has to visibly undo these changes.
    form->GoodsTree->LoadGroups();
    form->GoodsBrowser->QueryGoods();
    form->ts2()->mmoNote()->setPlainText(QStringLiteral("新记事"));
    ExecSql(QStringLiteral("delete from Alam"));
    form->Alams->Refill();
    ASSERT_EQ(form->ts3()->lv1()->topLevelItemCount(), 0);
    ASSERT_EQ(Rows(QStringLiteral("select ReMark from NoteBook where TypeID=0")),
              QStringList{QStringLiteral("新记事")});

    // The queued answer confirms the restore and the queued file name selects the backup, both for
    // the dialogs opened by the data manager's button.
    messages.QueueAnswer(true);
    dialogs.QueueFileName(backup);
    WhenModal([] { qobject_cast<TFormDataMgr*>(ActiveModal())->btnAdd()->click(); });
    form->N8()->trigger();

    EXPECT_EQ(Children(form->ts1()->tv1()), QStringList{QStringLiteral("饮料")});
    EXPECT_EQ(form->GoodsBrowser->DBGrid1()->model()->rowCount(), 1);
    EXPECT_EQ(Children(form->ts2()->tvNote()), QStringList{QStringLiteral("旧分类")});
    EXPECT_EQ(form->ts2()->mmoNote()->toPlainText(), QStringLiteral("旧记事"));
    ASSERT_EQ(form->ts3()->lv1()->topLevelItemCount(), 1);
    EXPECT_EQ(form->ts3()->lv1()->topLevelItem(0)->text(3), QStringLiteral("开门"));
    // typing afterwards keeps the restored note and adds to it
    form->ts2()->mmoNote()->appendPlainText(QStringLiteral("再写"));
    // appendPlainText adds the text on a new line, and the stored note must be the restored text
    // plus that line. This shows the edit went to the restored row.
    EXPECT_EQ(Rows(QStringLiteral("select ReMark from NoteBook where TypeID=0")),
              QStringList{QStringLiteral("旧记事\n再写")});
}

TEST_F(FormMainMaintTest, AfterClearingTheGoodsPageIsEmpty) {
    ExecSql(QStringLiteral("insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (1,0,'饮料')@#@"
                           "insert into Customer(GUID,TypeID,商品编号,商品名称) values ('G1',1,'C1','茶')"));
    form = std::make_unique<TFormMain>();
    form->show();
    // Selecting the first group lists its one goods row before the clearing.
    form->ts1()->tv1()->setCurrentItem(form->GoodsTree->RootNode->child(0));
    ASSERT_EQ(form->GoodsBrowser->DBGrid1()->model()->rowCount(), 1);
    messages.QueueAnswer(true);
    // Button1 clears the data once the queued answer confirms it.
    WhenModal([] { qobject_cast<TFormDataMgr*>(ActiveModal())->Button1()->click(); });
    form->N8()->trigger();
    // After the clearing the tree has no groups, the selection falls back to the root node and the
    // grid is empty.
    EXPECT_EQ(Children(form->ts1()->tv1()), QStringList());
    EXPECT_EQ(form->GoodsTree->Selected(), form->GoodsTree->RootNode);
    EXPECT_EQ(form->GoodsBrowser->DBGrid1()->model()->rowCount(), 0);
}

// Goods without a group are listed through the root group row: added by hand or imported after a clearing,
// they are on the goods page.
TEST_F(FormMainMaintTest, GoodsAddedAndImportedAfterClearingAreListed) {
    // The goods row sits in group 0, the root group, and the clearing must remove it too.
    ExecSql(QStringLiteral("insert into Customer(GUID,TypeID,商品编号,商品名称) values ('G1',0,'C1','茶')"));
    form = std::make_unique<TFormMain>();
    form->show();
    messages.QueueAnswer(true);
    WhenModal([] { qobject_cast<TFormDataMgr*>(ActiveModal())->Button1()->click(); });
    form->N8()->trigger();
    ASSERT_EQ(form->GoodsBrowser->DBGrid1()->model()->rowCount(), 0);

    // Adds one goods row through the page's N5 item, filling the fields named edtName and edtTel.
    // It must appear in the grid at once.
    WhenModal([] {
        auto* d = qobject_cast<TFormAddCustomer*>(ActiveModal());
        ASSERT_NE(d, nullptr);
        d->edtName()->setText(QStringLiteral("A1"));
        d->edtTel()->setText(QStringLiteral("可乐"));
        d->btnOK()->click();
    });
    form->ts1()->N5()->trigger();
    EXPECT_EQ(form->GoodsBrowser->DBGrid1()->model()->rowCount(), 1);

    // Imports a fixture sheet with the 商品名称 field ticked on the import page, then rejects the data
    // manager so its modal loop ends.
    WhenModal([] {
        auto* mgr = qobject_cast<TFormDataMgr*>(ActiveModal());
        ASSERT_NE(mgr, nullptr);
        auto* page = mgr->findChild<TImportPage*>();
        const auto items = page->lstbox1()->findItems(QStringLiteral("商品名称"), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        items[0]->setCheckState(Qt::Checked);
        page->btnInData()->click();
        mgr->reject();
    });
    dialogs.QueueFileName(QStringLiteral(BK_FIXTURES "goods_lo.xlsx"));
    form->N8()->trigger();
    // All rows except the one added by hand came from the import, so the grid must list 1 +
    // imported rows.
    const int imported = QueryInt(QStringLiteral("select count(*) from Customer")) - 1;
    ASSERT_GT(imported, 0);
    EXPECT_EQ(form->GoodsBrowser->DBGrid1()->model()->rowCount(), 1 + imported);
}

// A file cleared before the root row was kept gets it back once, at connect.
TEST_F(FormMainMaintTest, AClearedOlderFileGetsItsRootGroupBackAtConnect) {
    // What later formats added is taken away, so that the file is one of the second format.
    for (const char* sql : {"DROP TABLE Bills", "DROP INDEX StorIn_BillNo", "DROP INDEX StorOut_BillNo",
                            "DROP INDEX StorOk_BillNo", "ALTER TABLE StorIn DROP COLUMN BillNo",
                            "ALTER TABLE StorOut DROP COLUMN BillNo", "ALTER TABLE StorOk DROP COLUMN BillNo",
                            "DROP INDEX StorIn_Date", "DROP INDEX StorOut_Date", "DROP INDEX StorOk_Date",
                            "DROP INDEX StorIn_GUID", "DROP INDEX StorOut_GUID", "DROP INDEX StorOk_GUID",
                            "ALTER TABLE StorIn DROP COLUMN 单价", "ALTER TABLE StorOut DROP COLUMN 单价",
                            "ALTER TABLE StorOk DROP COLUMN 单价"})
        RunEngineSql(QString::fromUtf8(sql));
    // Removes every group, including the root row, adds goods in group 0 and marks the file as
    // format 2.
    ExecSql(QStringLiteral("delete from CustomerType@#@"
                           "insert into Customer(GUID,TypeID,商品编号,商品名称) values ('G1',0,'C1','茶')@#@"
                           "update BkMeta set value='2' where key='schema_version'"));
    // Closing and connecting again runs the connect-time handling, which must add the root row
    // back as 0|0|未分组 (Rows joins the columns with "|").
    gDbAccess->Connection->Close();
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    EXPECT_EQ(Rows(QStringLiteral("select SelfIndex,ParentIndex,TypeName from CustomerType")),
              QStringList{QStringLiteral("0|0|未分组")});
    form = std::make_unique<TFormMain>();
    form->show();
    EXPECT_EQ(form->GoodsBrowser->DBGrid1()->model()->rowCount(), 1);
    // A file that has its root row is left as it is.
    gDbAccess->Connection->Close();
    gDbAccess->Connect();
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from CustomerType")), 1);
}

// After a stock document the goods page lists the booked stock, on the same record and at the same scroll
// position, and the export writes the new figures.
TEST_F(FormMainMaintTest, AfterAStockDocumentTheGridShowsTheBookedStock) {
    QStringList batch;
    for (int i = 0; i < 300; ++i)
        batch << QStringLiteral("insert into Customer(GUID,TypeID,商品编号,商品名称,库存) values "
                                "('G%1',0,'C%1','货%1',5)")
                     .arg(i, 3, 10, QLatin1Char('0'));
    ExecSql(batch.join(QLatin1String(BatchSeparator)));
    form = std::make_unique<TFormMain>();
    form->resize(1000, 700);
    form->show();
    QCoreApplication::processEvents();
    TCardDBGrid* grid = form->GoodsBrowser->DBGrid1();
    ASSERT_EQ(grid->model()->rowCount(), 300);
    // Row 200, column 3 is selected and the grid is scrolled to 150. Both must survive the reload
    // after the stock document.
    grid->setCurrentIndex(grid->model()->index(200, 3));
    grid->verticalScrollBar()->setValue(150);
    const int top = grid->verticalScrollBar()->value();
    ASSERT_GT(top, 0);
    const QString code = grid->model()->index(200, 2).data().toString();

    // In the stock document, the row whose code matches the selected record gets 7. The dialog is
    // then rejected, so a dialog the OK click leaves open does not make WhenModalIs report a
    // failure.
    WhenModalIs<TFormBaseStor>([code](TFormBaseStor* f) {
        for (int r = 0; r < f->Model()->rowCount(); ++r)
            if (f->Model()->Row(r).Code == code) f->lv1()->EditRow(r);
        f->lv1()->OpenBox()->setText(QStringLiteral("7"));
        f->btnOK()->click();
        f->reject();
    });
    form->ts1()->ToolButtonCZ()->click();
    EXPECT_EQ(messages.Texts(), QStringList(QStringLiteral("进货成功!")));
    // The same row and column stay current, with the same code. Its stock reads 5 + 7 = 12, the
    // record number is the 1-based 201 for row 200, and the scroll position is unchanged.
    EXPECT_EQ(grid->currentIndex().row(), 200);
    EXPECT_EQ(grid->currentIndex().column(), 3);
    EXPECT_EQ(grid->model()->index(200, 2).data().toString(), code);
    EXPECT_EQ(grid->model()->index(200, 4).data().toString(), QStringLiteral("12"));
    EXPECT_EQ(grid->DataSet()->RecNo(), 201);
    EXPECT_EQ(grid->verticalScrollBar()->value(), top);

    dialogs.QueueFileName(Dir() + QStringLiteral("goods.xlsx"));
    form->ts1()->Excel1()->trigger();
    // The export of the reloaded grid must carry the code and the new stock figure in the record's
    // sheet row.
    const QStringList sheet = DescribeSheet(ReadSheet(Dir() + QStringLiteral("goods.xlsx")));
    // the title row comes first, so the record's row is 202
    EXPECT_TRUE(sheet.contains(QStringLiteral("B202=") + code)) << sheet.mid(600, 10).join(' ').toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("D202=#12"))) << sheet.mid(600, 10).join(' ').toStdString();
}
