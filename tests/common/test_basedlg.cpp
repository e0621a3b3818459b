// The dialog base: Enter runs the dialog's handler, a refusal keeps the dialog and its input, Esc cancels.
#include "common/BaseDlg.h"
#include "common/UException.h"
#include "common/WindowMessages.h"
#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>

namespace {

// A dialog that takes a whole number and refuses anything else.
class TNumberDlg : public TFormBaseDlg {
public:
    // Builds the input inside pnlClient(), the area the base dialog leaves for content; the object
    // name lets findChild reach it.
    TNumberDlg() {
        setWindowTitle(QStringLiteral("数量"));
        edtNumber = new QLineEdit(pnlClient());
        edtNumber->setObjectName(QStringLiteral("edtNumber"));
        auto* layout = new QVBoxLayout(pnlClient());
        layout->addWidget(edtNumber);
    }
    QLineEdit* edtNumber;
    // Counted before the parse, so refusals count too; accepted stays -1 until an input is taken.
    int handlerRuns = 0;
    int accepted = -1;

protected:
    // Throwing EAppError before accept() refuses: the dialog stays open with its text, and the
    // tests expect the base to show the message as an error. For "42", accepted becomes 42 and
    // exec() returns Accepted.
    void btnOKClick() override {
        ++handlerRuns;
        bool ok = false;
        const int n = edtNumber->text().toInt(&ok);
        if (!ok) throw EAppError(QStringLiteral("请输入整数！"));
        accepted = n;
        accept();
    }
};

// sendEvent delivers synchronously, so the dialog has already reacted when the caller's next
// statement looks at it.
void PressKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

} // namespace

class BaseDlgTest : public TDataFileTest {};

TEST_F(BaseDlgTest, FrameButtonsAndTitleBar) {
    TNumberDlg dlg;
    EXPECT_EQ(dlg.btnOK()->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(dlg.btnCancel()->text(), QStringLiteral("取消(&C)"));
    EXPECT_EQ(dlg.findChild<QPushButton*>(QStringLiteral("btnOK")), dlg.btnOK());
    EXPECT_EQ(dlg.findChild<QPushButton*>(QStringLiteral("btnCancel")), dlg.btnCancel());
    EXPECT_TRUE(dlg.btnOK()->isDefault());
    EXPECT_EQ(dlg.pnlBottom()->height(), 34);
    const Qt::WindowFlags flags = dlg.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    // Both buttons at the right end of the bottom bar, OK before Cancel.
    dlg.resize(420, 200);
    // Showing and processing events lets the layout place the buttons before their geometry is
    // read; at 420 pixels wide, OK must start past 210.
    dlg.show();
    QApplication::processEvents();
    const int right = dlg.pnlBottom()->width();
    EXPECT_GT(dlg.btnCancel()->x(), dlg.btnOK()->x());
    EXPECT_GE(dlg.btnCancel()->geometry().right(), right - 20);
    EXPECT_GT(dlg.btnOK()->x(), right / 2);
    dlg.close();
}

TEST_F(BaseDlgTest, EnterRunsTheHandlerWhichMayRefuseAndThenAccept) {
    TNumberDlg dlg;
    struct {
        bool openAfterRefusal = false;
        QString inputAfterRefusal;
        QStringList messagesAfterRefusal;
    } seen;
    WhenModal([&] {
        dlg.edtNumber->setText(QStringLiteral("abc"));
        PressKey(dlg.edtNumber, Qt::Key_Return);
        seen.openAfterRefusal = dlg.isVisible();
        seen.inputAfterRefusal = dlg.edtNumber->text();
        seen.messagesAfterRefusal = messages.Texts();
        dlg.edtNumber->setText(QStringLiteral("42"));
        PressKey(dlg.edtNumber, Qt::Key_Enter); // the keypad's Enter as well
        if (dlg.isVisible()) dlg.done(-1);      // keep the test from waiting when Enter did nothing
    });
    // Accepted can come only from the second Enter; the fallback done(-1) would return -1.
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.handlerRuns, 2);
    EXPECT_TRUE(seen.openAfterRefusal);
    EXPECT_EQ(seen.inputAfterRefusal, QStringLiteral("abc"));
    EXPECT_EQ(seen.messagesAfterRefusal, QStringList{QStringLiteral("请输入整数！")});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(dlg.accepted, 42);
}

TEST_F(BaseDlgTest, EscapeAndCancelCloseWithCancelWithoutTheHandler) {
    const struct {
        const char* how;
        std::function<void(TNumberDlg&)> close;
    } cases[] = {
        {"Esc", [](TNumberDlg& d) { PressKey(d.edtNumber, Qt::Key_Escape); }},
        {"取消", [](TNumberDlg& d) { d.btnCancel()->click(); }},
    };
    for (const auto& c : cases) {
        // A fresh dialog per case restarts handlerRuns at 0 and accepted at -1.
        TNumberDlg dlg;
        WhenModal([&] {
            dlg.edtNumber->setText(QStringLiteral("7"));
            c.close(dlg);
            // Ending with -1 rather than reject() keeps a close that did nothing from passing as
            // Rejected.
            if (dlg.isVisible()) dlg.done(-1);
        });
        EXPECT_EQ(dlg.exec(), QDialog::Rejected) << c.how;
        EXPECT_EQ(dlg.handlerRuns, 0) << c.how;
        EXPECT_EQ(dlg.accepted, -1) << c.how;
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BaseDlgTest, BaseHandlerAloneNeverCloses) {
    TFormBaseDlg dlg;
    bool stillOpen = false;
    WhenModal([&] {
        // The bare base handler is expected to leave the dialog visible; reject() then ends
        // exec().
        dlg.btnOK()->click();
        stillOpen = dlg.isVisible();
        dlg.reject();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_TRUE(stillOpen);
}

TEST_F(BaseDlgTest, OpensCentredOnTheMainWindow) {
    QWidget main;
    main.setGeometry(60, 40, 1000, 700);
    main.show();
    // A dialog built while MainWindowTarget() points at main gets main as its parent and opens
    // centred on main's frame.
    MainWindowTarget() = &main;
    QPoint centre;
    {
        TNumberDlg dlg;
        EXPECT_EQ(dlg.parentWidget(), &main); // the main window owns it
        dlg.show();
        QApplication::processEvents();
        centre = dlg.frameGeometry().center();
        dlg.close();
    }
    // Cleared so later dialogs are not given main, which is destroyed at the end of this test.
    MainWindowTarget() = nullptr;
    EXPECT_EQ(centre, main.frameGeometry().center());
}

namespace {

// A dialog whose cancel is refused, as a document is when its discard question is answered No.
class TStubbornDlg : public QDialog {
public:
    // Counts the cancel instead of closing, so nothing in the dialog itself can end exec().
    void reject() override { ++refused; }
    int refused = 0;
};

// Kept at namespace scope because the statement given to EXPECT_NONFATAL_FAILURE cannot use local
// variables.
int gStuckResult = -1;

void RunStuckDialog() {
    TStubbornDlg dlg;
    // Only the watchdog can end this dialog: once the limit passes, it records a failure and the
    // dialog leaves exec() with Rejected.
    WhenModal([&dlg] { dlg.reject(); });
    gStuckResult = dlg.exec();
    EXPECT_EQ(dlg.refused, 1);
}

} // namespace

TEST(ModalWatchdog, ADialogThatNeverEndsFailsItsTestAndIsClosed) {
    const int limit = ModalWatchdogLimit();
    // A short limit keeps the test quick; the saved one is restored afterwards.
    SetModalWatchdogLimit(500);
    EXPECT_NONFATAL_FAILURE(RunStuckDialog(), "waited for an answer");
    SetModalWatchdogLimit(limit);
    EXPECT_EQ(gStuckResult, QDialog::Rejected);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
