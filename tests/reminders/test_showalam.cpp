// The reminder popup: its look, its buttons and what they post, the corner it rolls into, the chime.
#include "PopupTestSupport.h"
#include "support/GuiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QWindow>
#include <QtEndian>

namespace {

// TearDown closes every popup so that none carries over into the next test. chime.count rises by
// one for each popup shown, and posted records the messages the popups send.
class ShowAlamTest : public TEmptyFolderTest {
protected:
    void TearDown() override {
        CloseAllPopups();
        TEmptyFolderTest::TearDown();
    }
    TCountingChime chime;
    TPostRecorder posted;
};

QRect Available() {
    // The primary screen's available area is the screen without the space reserved for panels such
    // as the taskbar.
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

TEST_F(ShowAlamTest, AOneTimeReminderPopsUpWithThreeButtonsAndItsText) {
    // The arguments are the id, the text and whether the reminder repeats.
    TFormShowAlam* p = ShowAlamPopup(QStringLiteral("42"), QStringLiteral("给老王打电话\n带上合同"), false);
    ASSERT_TRUE(p->isVisible());
    EXPECT_EQ(p->AlamId, QStringLiteral("42"));
    EXPECT_FALSE(p->Repeating);
    EXPECT_EQ(p->windowTitle(), QStringLiteral("提醒"));
    EXPECT_TRUE(p->isWindow());
    EXPECT_EQ(p->parentWidget(), nullptr);
    // The popup stays on top and has a title but no close button, system menu or min/max buttons,
    // so only its own buttons end it. It has no parent and does not quit the application when
    // closed.
    const Qt::WindowFlags flags = p->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMinMaxButtonsHint);
    EXPECT_FALSE(p->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(p->palette().color(QPalette::Window), QColor(240, 240, 240));
    EXPECT_EQ(chime.count, 1);

    QTextEdit* mmo1 = p->mmo1();
    EXPECT_EQ(mmo1->objectName(), QStringLiteral("mmo1"));
    EXPECT_TRUE(mmo1->isReadOnly());
    EXPECT_EQ(mmo1->toPlainText(), QStringLiteral("给老王打电话\n带上合同"));
    EXPECT_EQ(mmo1->font().pixelSize(), 17);
    EXPECT_EQ(mmo1->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(mmo1->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The text area stops 34 pixels above the bottom of the client area, leaving a strip where
    // every button sits.
    EXPECT_EQ(mmo1->height(), TFormShowAlam::ClientHeight - 34);

    const QList<QPushButton*> buttons{p->btnCon(), p->btnOkDel(), p->btnOkSave()};
    const QStringList captions{QStringLiteral("再次提醒"), QStringLiteral("看到了并删除"),
                               QStringLiteral("看到了并保留")};
    const QStringList names{QStringLiteral("btnCon"), QStringLiteral("btnOkDel"),
                            QStringLiteral("btnOkSave")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->text(), captions[i]);
        EXPECT_EQ(buttons[i]->objectName(), names[i]);
        EXPECT_TRUE(buttons[i]->isVisibleTo(p));
        EXPECT_EQ(buttons[i]->width(), 86);
        EXPECT_GE(buttons[i]->y(), TFormShowAlam::ClientHeight - 34);
        if (i > 0) {
            // The buttons run left to right without overlapping.
            EXPECT_GT(buttons[i]->x(), buttons[i - 1]->geometry().right());
        }
    }
    // Anchored to the right edge.
    EXPECT_LE(p->btnOkSave()->geometry().right(), TFormShowAlam::ClientWidth - 1);
    EXPECT_GE(p->btnOkSave()->geometry().right(), TFormShowAlam::ClientWidth - 12);

    QStringList items, itemNames;
    for (QAction* a : p->pm1()->actions()) {
        items << a->text();
        itemNames << a->objectName();
    }
    // The captions offer snoozes of 3, 5, 10 and 30 minutes and one hour; their order is the index
    // that a snooze message carries.
    EXPECT_EQ(items, (QStringList{"3分钟后再提醒", "5分钟后再提醒", "10分钟后再提醒", "30分钟后再提醒",
                                  "1小时后再提醒"}));
    EXPECT_EQ(itemNames, (QStringList{"N31", "N51", "N101", "N301", "N11"}));
}

TEST_F(ShowAlamTest, ARepeatingReminderOffersOneButtonThatOnlyCloses) {
    QPointer<TFormShowAlam> p = ShowAlamPopup(QStringLiteral("7"), QStringLiteral("每天喝水"), true);
    EXPECT_TRUE(p->Repeating);
    EXPECT_EQ(p->btnOkSave()->text(), QStringLiteral("看到了"));
    EXPECT_TRUE(p->btnOkSave()->isVisibleTo(p));
    EXPECT_FALSE(p->btnOkDel()->isVisibleTo(p));
    EXPECT_FALSE(p->btnCon()->isVisibleTo(p));
    // Clicking closes the popup, and it is deleted once DeleteClosedWindows runs, which the null
    // QPointer confirms; a repeating reminder posts nothing.
    p->btnOkSave()->click();
    DeleteClosedWindows();
    EXPECT_TRUE(p.isNull());
    EXPECT_TRUE(posted.Received().empty());
}

TEST_F(ShowAlamTest, EachAnswerPostsItsMessageWithTheIdAndClosesThePopup) {
    const struct {
        const char* what;
        int snooze; // -1: a button
        int message;
        qintptr lParam;
    } cases[] = {
        {"btnOkSave", -1, WM_ALAMSEEN, 0}, {"btnOkDel", -1, WM_ALAMDELETE, 0}, {"N31", 0, WM_ALAMSNOOZE, 0},
        {"N51", 1, WM_ALAMSNOOZE, 1},      {"N101", 2, WM_ALAMSNOOZE, 2},      {"N301", 3, WM_ALAMSNOOZE, 3},
        {"N11", 4, WM_ALAMSNOOZE, 4},
    };
    qintptr id = 100;
    std::vector<TPosted> expected;
    for (const auto& c : cases) {
        ++id;
        QPointer<TFormShowAlam> p = ShowAlamPopup(QString::number(id), QStringLiteral("开会"), false);
        if (c.snooze < 0) {
            p->findChild<QPushButton*>(QLatin1String(c.what))->click();
        } else {
            p->findChild<QAction*>(QLatin1String(c.what))->trigger();
        }
        // The popup hides at once but is deleted only after DeleteClosedWindows runs.
        EXPECT_FALSE(p && p->isVisible()) << c.what;
        DeleteClosedWindows();
        EXPECT_TRUE(p.isNull()) << c.what;
        // Posted, not sent: it arrives when the main window next handles its messages.
        EXPECT_EQ(posted.Arrived(), expected.size()) << c.what;
        expected.push_back({c.message, id, c.lParam});
        EXPECT_EQ(posted.Received(), expected) << c.what;
    }
}

namespace {
// A click as the window system delivers it: to the window, where a modal dialog may block it.
void ClickThroughWindow(QWidget* w) {
    // The click goes to the native window at the widget's centre, mapped into window coordinates,
    // so that modal blocking applies as it would for a real click.
    QWindow* window = w->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, w->mapTo(w->window(), w->rect().center()));
    QApplication::processEvents();
}
} // namespace

// The popups stand above any dialog: while a modal dialog runs its loop, a popup shown before it opened and
// one shown while it is open both take a real mouse click, and the dialog still blocks the main window.
TEST_F(ShowAlamTest, APopupAnswersAClickWhileAModalDialogIsOpen) {
    QWidget main;
    main.resize(300, 200);
    main.show();
    // One popup is shown before the modal dialog opens and one while it runs; both must take the
    // click.
    QPointer<TFormShowAlam> before = ShowAlamPopup(QStringLiteral("7"), QStringLiteral("早"), false);
    QPointer<TFormShowAlam> during;
    QDialog dlg(&main);
    dlg.setModal(true);
    bool mainBlocked = false;
    WhenModal([&] {
        during = ShowAlamPopup(QStringLiteral("8"), QStringLiteral("晚"), false);
        QApplication::processEvents();
        for (TFormShowAlam* p : {before.data(), during.data()}) {
            ASSERT_NE(p, nullptr);
            // Jumping the roll-in to its end puts each popup, and its buttons, at their final
            // place before the click.
            if (p->RollIn()) p->RollIn()->setCurrentTime(p->RollIn()->duration()); // rolled in
            QApplication::processEvents();
            ClickThroughWindow(p->btnOkSave());
            QApplication::processEvents();
        }
        QPushButton* onMain = new QPushButton(&main);
        onMain->show();
        bool clicked = false;
        QObject::connect(onMain, &QPushButton::clicked, [&] { clicked = true; });
        // A button on the main window must not react while the dialog is open.
        ClickThroughWindow(onMain);
        mainBlocked = !clicked;
        // Rejecting ends exec so the test can go on; the posts arrive in click order, ids 7 and
        // then 8.
        dlg.reject();
    });
    dlg.exec();
    EXPECT_TRUE(mainBlocked);
    EXPECT_FALSE(before && before->isVisible());
    EXPECT_FALSE(during && during->isVisible());
    EXPECT_EQ(posted.Received(), (std::vector<TPosted>{{WM_ALAMSEEN, 7, 0}, {WM_ALAMSEEN, 8, 0}}));
}

// A popup hung below a dialog stays when the dialog goes, and still answers.
TEST_F(ShowAlamTest, APopupOutlivesTheDialogItWasShownAbove) {
    QPointer<TFormShowAlam> popup;
    {
        // The dialog lives in an inner scope and is destroyed after exec; a still-valid QPointer
        // afterwards shows that the popup was not its child.
        QDialog dlg;
        dlg.setModal(true);
        WhenModal([&] {
            popup = ShowAlamPopup(QStringLiteral("9"), QStringLiteral("午"), false);
            QApplication::processEvents();
            dlg.reject();
        });
        dlg.exec();
    }
    QApplication::processEvents();
    ASSERT_FALSE(popup.isNull());
    EXPECT_TRUE(popup->isVisible());
    if (popup->RollIn()) popup->RollIn()->setCurrentTime(popup->RollIn()->duration());
    ClickThroughWindow(popup->btnOkDel());
    EXPECT_FALSE(popup && popup->isVisible());
    EXPECT_EQ(posted.Received(), (std::vector<TPosted>{{WM_ALAMDELETE, 9, 0}}));
}

TEST_F(ShowAlamTest, TheSnoozeButtonOpensItsMenuAndLeavingItKeepsThePopup) {
    TFormShowAlam* p = ShowAlamPopup(QStringLiteral("5"), QStringLiteral("稍后"), false);
    // The snooze button only opens the menu; hiding the menu without a choice keeps the popup and
    // posts nothing.
    p->btnCon()->click();
    EXPECT_TRUE(p->pm1()->isVisible());
    p->pm1()->hide();
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(posted.Received().empty());
}

TEST_F(ShowAlamTest, ItRollsUpFromItsBottomEdgeIntoTheCornerOfTheAvailableArea) {
    TFormShowAlam* p = ShowAlamPopup(QStringLiteral("1"), QStringLiteral("角落"), false);
    const QRect target = p->TargetGeometry();
    // The client area is 292 by 198.
    EXPECT_EQ(target.size(), QSize(292, 198));

    // The roll-in animates geometry over 200 ms. It starts at height 1 or less with the target's
    // bottom edge, so the window grows upwards.
    QPropertyAnimation* roll = p->RollIn();
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->duration(), 200);
    EXPECT_EQ(roll->propertyName(), QByteArray("geometry"));
    EXPECT_EQ(roll->endValue().toRect(), target);
    EXPECT_EQ(roll->startValue().toRect().bottom(), target.bottom());
    EXPECT_LE(roll->startValue().toRect().height(), 1);

    // Halfway through, the left and bottom edges are already final and only the height is between
    // its ends.
    roll->setCurrentTime(100);
    const QRect half = p->geometry();
    EXPECT_EQ(half.bottom(), target.bottom());
    EXPECT_EQ(half.left(), target.left());
    EXPECT_GT(half.height(), 1);
    EXPECT_LT(half.height(), target.height());
    // The content stays at the bottom edge while the window grows upwards.
    QWidget* content = p->findChild<QWidget*>(QStringLiteral("pnlContent"));
    ASSERT_NE(content, nullptr);
    // The content's bottom follows the window's bottom, so during the roll its top lies above the
    // window and is cut off.
    EXPECT_EQ(content->geometry().bottom(), half.height() - 1);

    roll->setCurrentTime(200);
    EXPECT_EQ(p->geometry(), target);
    EXPECT_EQ(content->pos(), QPoint(0, 0));
    // The whole frame stands in the available area, 2 pixels from its right and bottom edges.
    const QRect frame = p->frameGeometry();
    // The frame, title bar included, fits in the available area with a 2-pixel gap at the right
    // and bottom.
    EXPECT_TRUE(Available().contains(frame));
    EXPECT_EQ(frame.right(), Available().right() - 2);
    EXPECT_EQ(frame.bottom(), Available().bottom() - 2);
}

TEST_F(ShowAlamTest, ACornerLeavesRoomForTheWindowFrame) {
    // PopupPlace takes the area and the frame margins. For 1920 by 1040 with 4-pixel sides, the
    // client's left is 1920-2-4-292=1622 and its top is 1040-2-4-198=836.
    const QRect area(0, 0, 1920, 1040);
    EXPECT_EQ(PopupPlace(area, QMargins(4, 24, 4, 4)),
              QRect(1920 - 2 - 4 - 292, 1040 - 2 - 4 - 198, 292, 198));
    // With no margins the far edges are left plus width and top plus height: 900-2-292=606 and
    // 630-2-198=430.
    EXPECT_EQ(PopupPlace(QRect(100, 30, 800, 600), QMargins()),
              QRect(900 - 2 - 292, 630 - 2 - 198, 292, 198));
}

TEST_F(ShowAlamTest, SeveralPopupsStandAtOnceEachWithItsChime) {
    TFormShowAlam* a = ShowAlamPopup(QStringLiteral("1"), QStringLiteral("一"), false);
    TFormShowAlam* b = ShowAlamPopup(QStringLiteral("2"), QStringLiteral("二"), true);
    TFormShowAlam* c = ShowAlamPopup(QStringLiteral("3"), QStringLiteral("三"), false);
    EXPECT_EQ(OpenPopups().size(), 3);
    EXPECT_NE(a, b);
    // Popups are not offset from one another: all three share one target, and each plays its own
    // chime.
    EXPECT_EQ(a->TargetGeometry(), b->TargetGeometry());
    EXPECT_EQ(b->TargetGeometry(), c->TargetGeometry());
    EXPECT_EQ(chime.count, 3);
    b->btnOkSave()->click();
    EXPECT_EQ(OpenPopups().size(), 2);
}

TEST(Chime, IsAShortWaveOfOurOwnInTheResources) {
    QFile f(ChimeResource());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ChimeResource().toStdString();
    const QByteArray wav = f.readAll();
    // A WAV file has a 44-byte header in front of the samples.
    ASSERT_GT(wav.size(), 44);
    EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
    EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    // Bytes 20, 22, 24 and 34 hold the format tag, the channel count, the sample rate and the bits
    // per sample; bytes 40 to 43 hold the data length.
    EXPECT_EQ(u16(20), 1); // PCM
    const int channels = u16(22);
    const quint32 rate = u32(24);
    const int bits = u16(34);
    EXPECT_EQ(wav.mid(36, 4), QByteArray("data"));
    // Length divided by bytes per second gives the duration; for example, 44100 bytes of mono
    // 16-bit sound at 22050 Hz lasts 1 second, inside the 0.3 to 3 second range.
    const double seconds = double(u32(40)) / (rate * channels * (bits / 8));
    EXPECT_GT(seconds, 0.3);
    EXPECT_LT(seconds, 3.0);
}

TEST(Chime, AnInstalledPlayerTakesThePlaceOfTheSound) {
    int played = 0;
    // Each PlayChime calls the installed player once instead of playing the sound. Installing an
    // empty function afterwards removes the player again, before the count is checked.
    SetChimePlayer([&] { ++played; });
    PlayChime();
    PlayChime();
    SetChimePlayer({});
    EXPECT_EQ(played, 2);
}
