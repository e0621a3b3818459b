// The import page: the field list, the group, and the import with its safety copy, waiting window and
// messages, driven through the seams.
#include "common/Seams.h"
#include "common/UntPublic.h"
#include "controls/CardEdtBut.h"
#include "data/MD.h"
#include "goods/GoodsTestData.h"
#include "maint/DataMaint.h"
#include "maint/ImportPage.h"
#include "support/GuiTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

using namespace goods_test;

// Lets GoogleTest print QString values as quoted text in failure output.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// BK_FIXTURES is joined directly to the name, so it must end with a path separator.
QString Fixture(const char* name) {
    return QStringLiteral(BK_FIXTURES) + QString::fromUtf8(name);
}

// Records the waiting window's calls in the same log as the message boxes.
class TLoggedWaiting : public IWaitingIndicator {
public:
    explicit TLoggedWaiting(QStringList& log) : m_log(log) {}
    void ShowMessage(const QString& text) override {
        m_log << QStringLiteral("wait:") + text;
        shown = true;
    }
    void Hide() override {
        m_log << QStringLiteral("hide");
        shown = false;
    }
    bool shown = false;

private:
    QStringList& m_log;
};

// Logs each message text in the shared log, then hands it to the recording sink, so shown still
// keeps each message's kind.
class TLoggedMessages : public TRecordingMessages {
public:
    explicit TLoggedMessages(QStringList& log) : m_log(log) {}
    bool Show(TMessageKind kind, const QString& caption, const QString& text) override {
        m_log << text;
        return TRecordingMessages::Show(kind, caption, text);
    }

private:
    QStringList& m_log;
};

} // namespace

// SetUp installs both sinks before Prepare, then adds one old good in group 0 and group 5 for the
// picker. TearDown clears the waiting indicator before the fixture, which owns it, goes away.
class ImportPageTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        SetMessageSink(&logged);
        SetWaitingIndicator(&waiting);
        AddField(QStringLiteral("颜色"));
        AddGroup(5, 0, QStringLiteral("水果"));
        AddGoods(Guid(1), 0, QStringLiteral("OLD"), QStringLiteral("旧的"));
        page.Prepare();
    }
    void TearDown() override {
        SetWaitingIndicator(nullptr);
        TDataFileTest::TearDown();
    }
    // Asserts that exactly one list item has this text before ticking it.
    void Tick(const QString& name) {
        const auto items = page.lstbox1()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        items[0]->setCheckState(Qt::Checked);
    }
    int GoodsCount() { return QueryInt(QStringLiteral("select count(*) from Customer")); }
    QString SafetyCopy() const { return SafetyCopyPath(); }

    // log is declared before logged and waiting because both keep a reference to it, and members
    // are built in declaration order.
    QStringList log;
    TLoggedMessages logged{log};
    TLoggedWaiting waiting{log};
    TImportPage page;
};

// The page lists the two built-in goods fields and the user field 颜色, all unticked, with the group
// box showing 未分组.
TEST_F(ImportPageTest, PreparedWithTheFieldsUntickedAndNoGroup) {
    for (const char* name : {"LabGou", "EdtGoup", "lstbox1", "Label4", "btnInData"})
        EXPECT_NE(page.findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;
    EXPECT_EQ(page.LabGou()->text(), QStringLiteral("所属分组"));
    EXPECT_EQ(page.btnInData()->text(), QStringLiteral("数据导入"));
    EXPECT_EQ(
        page.Label4()->text(),
        QStringLiteral("选择需要导入的客户资料字段，Excel中填入同样的客户资料字段\n导入前请先数据备份"));
    EXPECT_TRUE(page.EdtGoup()->isReadOnly());
    EXPECT_EQ(page.EdtGoup()->ButtonBmp(), CardFind);
    EXPECT_EQ(page.EdtGoup()->text(), QStringLiteral("未分组"));
    QStringList names;
    for (int i = 0; i < page.lstbox1()->count(); ++i) {
        names << page.lstbox1()->item(i)->text();
        EXPECT_EQ(page.lstbox1()->item(i)->checkState(), Qt::Unchecked);
    }
    EXPECT_EQ(names, QStringList({"商品编号", "商品名称", "颜色"}));

    // Shown again: ticks cleared, a field added meanwhile is offered.
    Tick(QStringLiteral("颜色"));
    AddField(QStringLiteral("产地"));
    // Prepare clears the tick on 颜色 and reloads the fields, so the newly added 产地 makes 4.
    page.Prepare();
    EXPECT_TRUE(page.TickedFields().isEmpty());
    EXPECT_EQ(page.lstbox1()->count(), 4);
}

TEST_F(ImportPageTest, NothingTickedAsksForAField) {
    page.btnInData()->click();
    EXPECT_EQ(log, QStringList({"必须选择需要导入的商品资料标题!"}));
    // Nothing is logged but the request, no file dialog was opened, and no safety copy was made.
    EXPECT_TRUE(dialogs.captions.isEmpty());
    EXPECT_FALSE(QFile::exists(SafetyCopy()));
}

TEST_F(ImportPageTest, CancelledDialogDoesNothing) {
    Tick(QStringLiteral("商品名称"));
    // No file name is queued, so the file dialog comes back as cancelled.
    page.btnInData()->click();
    EXPECT_EQ(dialogs.filters, QStringList({"EXCEL (*.xls *.xlsx);;文本 (*.csv *.txt)"}));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(QFile::exists(SafetyCopy()));
    EXPECT_FALSE(page.Imported());
}

TEST_F(ImportPageTest, ImportsIntoThePickedGroupAfterTheSafetyCopy) {
    WhenModal([] {
        auto* picker = ActiveModal();
        ASSERT_NE(picker, nullptr);
        auto* tree = picker->findChild<QTreeWidget*>(QStringLiteral("tv1"));
        // The first child of the top-level item is group 5, the only group under the root.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        picker->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    page.EdtGoup()->Button()->click();
    EXPECT_EQ(page.GroupIndex(), 5);
    EXPECT_EQ(page.EdtGoup()->text(), QStringLiteral("水果"));

    Tick(QStringLiteral("商品名称"));
    Tick(QStringLiteral("颜色"));
    dialogs.QueueFileName(Fixture("goods_lo.xlsx"));
    page.btnInData()->click();
    ASSERT_FALSE(SafetyCopy().isEmpty());
    // The waiting window is hidden before the result message, and the success text is followed by
    // a note on where the safety copy went.
    EXPECT_EQ(log, QStringList({"wait:正在导入数据，请稍后...", "hide",
                                "输入导入成功，导入条数：4\n" + SafetyCopyNote(SafetyCopy())}));
    EXPECT_TRUE(page.Imported());
    // Only 3 of the 4 sheet rows have a 颜色, so the row with an empty cell is left out here; the
    // total of 5 is 1 old good plus 4 new ones.
    EXPECT_EQ(Rows("select 商品名称, 颜色 from Customer where TypeID=5 and 颜色 is not null order by rowid"),
              QStringList({"苹果|红", "橙子|TRUE", "梨\"雪花\"|黄"}));
    EXPECT_EQ(GoodsCount(), 5);

    // The safety copy holds the data as it was just before.
    ASSERT_TRUE(QFile::exists(SafetyCopy()));
    TDatabase copy;
    copy.Open(SafetyCopy(), DatabasePassword());
    TResultSet rs(&copy);
    rs.Open(QStringLiteral("select count(*) from Customer"));
    // The copy holds only the old good, so it was taken before any row was imported.
    EXPECT_EQ(rs.Fields(0).AsInteger(), 1);
}

TEST_F(ImportPageTest, FailureShowsTheReasonAndKeepsTheData) {
    Tick(QStringLiteral("商品编号"));
    Tick(QStringLiteral("商品名称"));
    dialogs.QueueFileName(Fixture("missing_column.xls"));
    page.btnInData()->click();
    EXPECT_EQ(log, QStringList({"wait:正在导入数据，请稍后...", "hide",
                                "数据导入失败，失败原因：工作表中没有“商品名称”列"}));
    // The failure message is shown as an error, and GoodsCount shows that only the old good
    // remains.
    EXPECT_EQ(logged.shown.back().kind, TMessageKind::Error);
    EXPECT_FALSE(page.Imported());
    EXPECT_EQ(GoodsCount(), 1);
}

TEST_F(ImportPageTest, NoSafetyCopyNoImport) {
    // The program's folder, where the copy goes, cannot be written to (it is gone).
    SetAppDir(Dir() + QStringLiteral("gone"));
    Tick(QStringLiteral("商品名称"));
    dialogs.QueueFileName(Fixture("goods_lo.xlsx"));
    page.btnInData()->click();
    // The backup failure is the only entry in the log: no waiting text, no hide and no import
    // message.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("数据库备份失败！"))) << log[0].toStdString();
    EXPECT_FALSE(page.Imported());
    EXPECT_EQ(GoodsCount(), 1);
    // The waiting window was never shown, because the import never started.
    EXPECT_FALSE(waiting.shown);
}
