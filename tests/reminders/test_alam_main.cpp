// The reminder page in the main window: the list and its views, its commands, the check on tmr1 and the
// handling of what the popups post.
#include "AlamTestData.h"
#include "PopupTestSupport.h"
#include "app/FormMain.h"
#include "fields/CustomerDIY.h"
#include "fields/UntTitle.h"
#include "reminders/AddAlam.h"
#include "reminders/AlamCommands.h"
#include "reminders/AlamContext.h"
#include "reminders/AlamLists.h"
#include "reminders/AlamPage.h"
#include "reminders/ModAlam.h"
#include "support/GuiTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

namespace {

// Each test adds its reminders first and then calls Open, which sets the clock and builds the main
// window; the list shows what was stored at that moment.
class AlamMainTest : public TDataFileTest {
protected:
    void TearDown() override {
        // Open popups are closed before the main window they post to is destroyed.
        CloseAllPopups();
        form.reset();
        TDataFileTest::TearDown();
    }
    void Open(const QDateTime& now) {
        SetNow(now);
        form = std::make_unique<TFormMain>();
        // Both timers are stopped so no check or hint runs on its own; tests call tmr1Timer with
        // the clock set where they need it.
        form->tmrHint()->stop();
        form->tmr1()->stop(); // the tests tick it themselves
        form->show();
    }
    QTreeWidget* lv1() const { return form->ts3()->lv1(); }
    // Each row as "ID|kind|time|text|status", in list order.
    QStringList ListRows() const {
        QStringList out;
        for (int i = 0; i < lv1()->topLevelItemCount(); ++i) {
            QStringList cells;
            // Five columns, 0 to 4: ID, kind, time, text and status.
            for (int c = 0; c < 5; ++c)
                cells << lv1()->topLevelItem(i)->text(c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList ListIds() const {
        QStringList out;
        // Rows are identified by the text in the acID column.
        for (int i = 0; i < lv1()->topLevelItemCount(); ++i)
            out << lv1()->topLevelItem(i)->text(acID);
        return out;
    }
    QTreeWidgetItem* Row(const QString& id) const {
        // Linear search returning the first row with that ID, or nullptr, which tests use to check
        // that a row is gone.
        for (int i = 0; i < lv1()->topLevelItemCount(); ++i)
            if (lv1()->topLevelItem(i)->text(acID) == id) return lv1()->topLevelItem(i);
        return nullptr;
    }
    void Select(const QString& id) {
        QTreeWidgetItem* item = Row(id);
        ASSERT_NE(item, nullptr);
        // Both current and selected are set, since the commands act on the selected row.
        lv1()->setCurrentItem(item);
        item->setSelected(true);
    }
    // The view number is the button's id in rgAlamItems, and click() fires the same signals a
    // user's click does.
    void ChooseView(int view) { form->ts3()->rgAlamItems()->button(view)->click(); }
    void Post(int message, const QString& id, qintptr lParam = 0) {
        // The ID travels as the integer first message parameter; sendPostedEvents delivers what is
        // queued for the form at once, so its effect shows before the next check.
        PostToMainWindow(message, qintptr(id.toLongLong()), lParam);
        QCoreApplication::sendPostedEvents(form.get());
    }

    std::unique_ptr<TFormMain> form;
    // Counts the chimes the popups sound.
    TCountingChime chime;
};

// The widest contrast between the most common colour of the selected row (its background) and any other
// pixel of it (its text), as grey levels 0-255.
int SelectedRowContrast(QTreeWidget* list) {
    QTreeWidgetItem* item = list->currentItem();
    // -1 when there is no selected current row, which makes the EXPECT_GT at the call fail.
    if (!item || !item->isSelected()) return -1;
    // Pending paint and layout events are handled first so the grab shows the selection.
    QApplication::processEvents();
    const QImage image = list->viewport()->grab().toImage();
    // Clipped to the grabbed image so a row partly out of view reads no pixels outside it.
    const QRect row = list->visualItemRect(item).intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            ++counts[image.pixel(x, y)];
    // The most frequent colour is taken as the background; on a tie the first one met in hash
    // order wins.
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    int contrast = 0;
    // qGray weighs red, green and blue 11:16:5 over 32; e.g. white text on (0,0,128) gives 255 −
    // 20 = 235.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        contrast = std::max(contrast, std::abs(qGray(it.key()) - qGray(background)));
    return contrast;
}

// What ShowPopup was called with; operator== lets EXPECT_EQ compare whole vectors in call order.
struct TShown {
    QString id, text;
    bool repeating;
    bool operator==(const TShown& o) const {
        return id == o.id && text == o.text && repeating == o.repeating;
    }
};

} // namespace

TEST_F(AlamMainTest, FirstShowFillsTheWholeListWithStatusWeekdayAndColours) {
    const QDate today(2024, 3, 15);
    const QString missed = AddOnce(today.addDays(-1), 15, 0, QStringLiteral("昨天的"));
    const QString seen = AddOnce(today.addDays(-2), 8, 5, QStringLiteral("看过的那条"));
    gAlam->MarkSeen(seen);
    const QString later = AddOnce(today, 18, 0, QStringLiteral("今晚"));
    const QString daily = AddReminder(akDaily, 7, 0, 1, today, QStringLiteral("每天"));
    const QString sunday = AddReminder(akWeekly, 9, 30, 7, today, QStringLiteral("周日"));
    const QString monthly = AddReminder(akMonthly, 9, 30, 31, today, QStringLiteral("月底"));
    Open(QDateTime(today, QTime(10, 0)));

    EXPECT_EQ(form->ts3()->ItemIndex(), 0);
    // Both sides are sorted, so only the set of rows counts, not their order. Status reads 错过的 for
    // a past one-off not yet seen, 看过的 for one marked seen, and nothing otherwise; AddReminder's
    // fourth argument shows as the weekday for a weekly reminder (7 gives 周日) and as the day of
    // the month for a monthly one (31).
    EXPECT_EQ(Sorted(ListRows()), Sorted({
                                      missed + QStringLiteral("|仅一次|2024-03-14  15时 0分|昨天的|错过的"),
                                      seen + QStringLiteral("|仅一次|2024-03-13  8时 5分|看过的那条|看过的"),
                                      later + QStringLiteral("|仅一次|2024-03-15  18时 0分|今晚|"),
                                      daily + QStringLiteral("|每天| 7时 0分|每天|"),
                                      sunday + QStringLiteral("|每周|每周日  9时 30分|周日|"),
                                      monthly + QStringLiteral("|每月|每月 31号  9时 30分|月底|"),
                                  }));
    const struct {
        QString id;
        QColor colour; // invalid: the list's own
    } colours[] = {{missed, QColor(255, 0, 0)},
                   {daily, QColor()},
                   {sunday, QColor(0, 128, 0)},
                   {monthly, QColor(0, 0, 255)}};
    // Missed rows are red, weekly ones green and monthly ones blue in every column; a daily row
    // has no brush set and keeps the list's colours.
    for (const auto& c : colours)
        for (int col = 0; col < 5; ++col) {
            const QBrush brush = Row(c.id)->foreground(col);
            if (c.colour.isValid()) {
                EXPECT_EQ(brush.color(), c.colour) << c.id.toStdString();
            } else {
                EXPECT_EQ(brush.style(), Qt::NoBrush);
            }
        }
    // The cells line up as their column titles: kind left, time, text and status centred.
    const int aligned[] = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter,
                           Qt::AlignHCenter};
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(int(Row(daily)->textAlignment(col) & Qt::AlignHorizontal_Mask), aligned[col]) << col;
    // First show raises no message box.
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(AlamMainTest, ChoosingAViewFillsTheListWithIt) {
    const QDate today(2024, 3, 16); // a Saturday
    const QString once = AddOnce(today, 9, 0, QStringLiteral("今天九点"));
    const QString daily = AddReminder(akDaily, 7, 0, 1, today, QStringLiteral("每天"));
    const QString sunday = AddReminder(akWeekly, 9, 30, 7, today, QStringLiteral("周日"));
    const QString monthly = AddReminder(akMonthly, 9, 30, 16, today, QStringLiteral("十六号"));
    Open(QDateTime(today, QTime(10, 0)));
    // Today holds the 9:00 one-off and the monthly reminder on day 16; tomorrow, a Sunday, the
    // weekly one with 7; the 9:00 one-off counts as missed at 10:00; avAll shows every reminder.
    const struct {
        int view;
        QStringList ids;
    } cases[] = {
        {avToday, {once, monthly}},
        {avTomorrow, {sunday}},
        {avMissed, {once}},
        {avDaily, {daily}},
        {avWeekly, {sunday}},
        {avMonthly, {monthly}},
        {avAll, {once, daily, sunday, monthly}},
    };
    for (const auto& c : cases) {
        ChooseView(c.view);
        EXPECT_EQ(form->ts3()->ItemIndex(), c.view);
        EXPECT_EQ(Sorted(ListIds()), Sorted(c.ids)) << c.view;
    }
    ChooseView(avMissed);
    // In the missed view the one-off still reads 错过的.
    EXPECT_EQ(Row(once)->text(acStatus), QStringLiteral("错过的"));
}

TEST_F(AlamMainTest, DeleteAsksAndTakesOutOnlyTheSelectedRow) {
    const QDate today(2024, 3, 15);
    const QString a = AddOnce(today.addDays(-1), 9, 0, QStringLiteral("甲"));
    const QString b = AddOnce(today.addDays(-1), 9, 0, QStringLiteral("乙"));
    Open(QDateTime(today, QTime(10, 0)));
    // The delete command is enabled before any row is selected; triggered with none, it does
    // nothing.
    ASSERT_TRUE(form->ts3()->NDelAlam()->isEnabled());

    // Without a selection nothing happens.
    form->ts3()->NDelAlam()->trigger();
    EXPECT_TRUE(messages.shown.empty());

    Select(a);
    messages.QueueAnswer(false);
    form->ts3()->NDelAlam()->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, TMessageKind::Question);
    // The question names the reminder by its stored time.
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("确实要删除 2024-03-14  9时 0分 的提醒吗？"));
    // Answering No keeps both rows.
    EXPECT_EQ(ListIds().size(), 2);

    // The list is not filled again: the other row keeps what the last fill gave it.
    gAlam->MarkSeen(b);
    messages.QueueAnswer(true);
    form->ts3()->NDelAlam()->trigger();
    EXPECT_EQ(ListIds(), QStringList{b});
    // b still reads 错过的 though the store now has it seen, which shows the list was edited in place
    // rather than filled again.
    EXPECT_EQ(Row(b)->text(acStatus), QStringLiteral("错过的"));
    EXPECT_EQ(Rows(QStringLiteral("select ID from Alam")), QStringList{b});
}

TEST_F(AlamMainTest, NewReminderFromTheMenuRefillsTheSelectedView) {
    Open(At(2024, 3, 15, 10, 0));
    ChooseView(avDaily);
    bool seen = false;
    // The handler fills the add dialog for a daily 8:00 reminder; the text with a quote and "@#@"
    // has to come back unchanged in the list.
    WhenModal([&] {
        auto* dlg = qobject_cast<TFormAddAlam*>(ActiveModal());
        ASSERT_NE(dlg, nullptr);
        seen = true;
        dlg->rbDay()->click();
        dlg->edtHour()->setText(QStringLiteral("8"));
        dlg->mmoNote()->setPlainText(QStringLiteral("吃药 'A'@#@"));
        dlg->btnOK()->click();
    });
    form->ts3()->NAddAlam()->trigger();
    EXPECT_TRUE(seen);
    // The daily view was selected, so the refill shows just the new reminder, with an empty
    // status.
    ASSERT_EQ(ListRows().size(), 1);
    EXPECT_TRUE(ListRows()[0].endsWith(QStringLiteral("|每天| 8时 0分|吃药 'A'@#@|")))
        << ListRows()[0].toStdString();
}

TEST_F(AlamMainTest, ChangeOpensForTheSelectedRowAndADoubleClickDoesTheSame) {
    const QString a = AddReminder(akDaily, 7, 0, 1, QDate(2024, 3, 1), QStringLiteral("甲"));
    const QString b = AddReminder(akDaily, 8, 0, 1, QDate(2024, 3, 1), QStringLiteral("乙"));
    Open(At(2024, 3, 15, 10, 0));

    int opened = 0;
    // With no selection the command opens no dialog.
    form->ts3()->NModAlam()->trigger(); // no selection: nothing opens
    EXPECT_EQ(opened, 0);

    Select(b);
    WhenModal([&] {
        auto* dlg = qobject_cast<TFormModAlam*>(ActiveModal());
        ASSERT_NE(dlg, nullptr);
        ++opened;
        // The dialog opens for the selected row's ID and shows its text; OK writes the change into
        // that row.
        EXPECT_EQ(dlg->AlamId, b);
        EXPECT_EQ(dlg->mmoNote()->toPlainText(), QStringLiteral("乙"));
        dlg->mmoNote()->setPlainText(QStringLiteral("乙改"));
        dlg->btnOK()->click();
    });
    form->ts3()->NModAlam()->trigger();
    EXPECT_EQ(Row(b)->text(acText), QStringLiteral("乙改"));

    Select(a);
    WhenModal([&] {
        auto* dlg = qobject_cast<TFormModAlam*>(ActiveModal());
        ASSERT_NE(dlg, nullptr);
        ++opened;
        EXPECT_EQ(dlg->AlamId, a);
        dlg->btnCancel()->click();
    });
    // A double click on a row opens the same dialog; Cancel leaves the text as it was.
    emit lv1()->itemDoubleClicked(Row(a), 0);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(Row(a)->text(acText), QStringLiteral("甲"));
}

TEST_F(AlamMainTest, TheCheckShowsEveryMinutesRemindersOnceAlsoAfterLateTicksAndGaps) {
    const QDate day(2024, 3, 15);
    const QString at30 = AddOnce(day, 9, 30, QStringLiteral("九点半"));
    const QString at31 = AddReminder(akDaily, 9, 31, 1, day, QStringLiteral("九点三十一"));
    const QString at32 = AddOnce(day, 9, 32, QStringLiteral("九点三十二"));
    const QString at35 = AddReminder(akMonthly, 9, 35, 15, day, QStringLiteral("十五号"));
    Open(QDateTime(day, QTime(9, 29, 30)));
    std::vector<TShown> shown;
    // ShowPopup is replaced by a recorder, so the check's choices are seen without windows
    // opening.
    form->Alams->ShowPopup = [&](const QString& id, const QString& text, bool repeating) {
        shown.push_back({id, text, repeating});
    };
    const auto tick = [&](const QTime& t) {
        SetNow(QDateTime(day, t));
        form->tmr1Timer();
    };
    tick(QTime(9, 29, 59, 900));
    EXPECT_TRUE(shown.empty());
    // The next tick comes a second late and never meets second 0 of 9:30.
    tick(QTime(9, 30, 1, 0));
    EXPECT_EQ(shown, (std::vector<TShown>{{at30, QStringLiteral("九点半"), false}}));
    // Later ticks within 9:30 show nothing again.
    tick(QTime(9, 30, 2));
    tick(QTime(9, 30, 59));
    EXPECT_EQ(shown.size(), 1u);
    // A modal loop or a busy moment held the ticks back for several minutes.
    tick(QTime(9, 36, 4));
    // The tick at 9:36:04 covers every minute since 9:30 and shows the 9:31, 9:32 and 9:35
    // reminders once each, in time order; the daily and monthly ones are marked repeating.
    EXPECT_EQ(shown, (std::vector<TShown>{{at30, QStringLiteral("九点半"), false},
                                          {at31, QStringLiteral("九点三十一"), true},
                                          {at32, QStringLiteral("九点三十二"), false},
                                          {at35, QStringLiteral("十五号"), true}}));
    // Further ticks after the catch-up add nothing.
    tick(QTime(9, 36, 5));
    tick(QTime(9, 37, 0));
    EXPECT_EQ(shown.size(), 4u);
}

TEST_F(AlamMainTest, AtNineThirtyOnAMondayEachDueReminderPopsUpInItsOwnWindow) {
    const QDate monday(2024, 3, 18);
    AddOnce(monday, 9, 30, QStringLiteral("一次"));
    AddReminder(akDaily, 9, 30, 1, monday, QStringLiteral("每天"));
    AddReminder(akWeekly, 9, 30, 1, monday, QStringLiteral("每周一"));
    AddReminder(akMonthly, 9, 30, 18, monday, QStringLiteral("每月十八"));
    AddOnce(monday.addDays(-1), 9, 30, QStringLiteral("昨天"));
    Open(QDateTime(monday, QTime(9, 29, 58)));
    // At second 0 of 9:30 each of the four due reminders gets its own popup, all at the same
    // target position; yesterday's 9:30 one-off is not due.
    SetNow(QDateTime(monday, QTime(9, 30, 0)));
    form->tmr1Timer();
    const QList<TFormShowAlam*> popups = OpenPopups();
    QStringList texts;
    for (TFormShowAlam* p : popups) {
        texts << p->mmo1()->toPlainText();
        EXPECT_EQ(p->TargetGeometry(), popups[0]->TargetGeometry());
        // Only the one-off is not repeating.
        EXPECT_EQ(p->Repeating, p->mmo1()->toPlainText() != QStringLiteral("一次"));
    }
    EXPECT_EQ(Sorted(texts), Sorted({"一次", "每天", "每周一", "每月十八"}));
    // One chime per popup.
    EXPECT_EQ(chime.count, 4);
    // A second check in the same second opens no more popups.
    form->tmr1Timer();
    EXPECT_EQ(OpenPopups().size(), 4);
}

TEST_F(AlamMainTest, AFailingCheckIsReportedOnceAndTriedAgainNextMinute) {
    Open(At(2024, 3, 15, 9, 29, 30));
    // Dropping the Alam table makes every check fail.
    ExecSql(QStringLiteral("drop table Alam"));
    SetNow(At(2024, 3, 15, 9, 32, 1));
    form->tmr1Timer();
    // The failure is reported once in 9:32.
    EXPECT_EQ(messages.shown.size(), 1u);
    SetNow(At(2024, 3, 15, 9, 32, 2));
    form->tmr1Timer();
    // A second tick in the same minute stays quiet.
    EXPECT_EQ(messages.shown.size(), 1u);
    SetNow(At(2024, 3, 15, 9, 33, 0));
    form->tmr1Timer();
    // The check in 9:33 tries again and reports again.
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(AlamMainTest, SeenMarksTheRowsWithoutFillingTheListAgain) {
    const QDate today(2024, 3, 15);
    const QString id = AddOnce(today, 9, 0, QStringLiteral("看到"));
    Open(QDateTime(today, QTime(10, 0)));
    // At 10:00 the 9:00 reminder reads 错过的.
    ASSERT_EQ(Row(id)->text(acStatus), QStringLiteral("错过的"));
    const QString added = AddOnce(today, 11, 0, QStringLiteral("后加的"));
    // The reminder added after the list was filled is still absent after the seen message, so the
    // message updated the row without a refill; only the one reminder is marked in the store.
    Post(WM_ALAMSEEN, id);
    EXPECT_EQ(Row(id)->text(acStatus), QStringLiteral("看过的"));
    EXPECT_EQ(Row(added), nullptr);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from Alam where bLook<>0")), 1);
}

TEST_F(AlamMainTest, DeleteTakesOutEveryRowOfThatReminder) {
    const QString a = AddReminder(akDaily, 7, 0, 1, QDate(2024, 3, 1), QStringLiteral("甲"));
    const QString b = AddReminder(akDaily, 8, 0, 1, QDate(2024, 3, 1), QStringLiteral("乙"));
    Open(At(2024, 3, 15, 10, 0));
    // A second row of the same reminder, as a list may hold after its own changes.
    auto* twin = new QTreeWidgetItem(*Row(a));
    lv1()->addTopLevelItem(twin);
    // The delete message removes every row with that ID and the stored reminder; b is left alone.
    Post(WM_ALAMDELETE, a);
    EXPECT_EQ(ListIds(), QStringList{b});
    EXPECT_EQ(Rows(QStringLiteral("select ID from Alam")), QStringList{b});
}

TEST_F(AlamMainTest, SnoozeMovesTheReminderAndFillsTheSelectedViewAgain) {
    const QDate today(2024, 3, 15);
    const QString id = AddOnce(today, 23, 30, QStringLiteral("睡前"));
    Open(QDateTime(today, QTime(23, 30, 5)));
    ChooseView(avToday);
    ASSERT_EQ(ListIds(), QStringList{id});
    // Snoozing the 23:30 one-off past midnight takes it out of today's view at once, as the
    // selected view is filled again; tomorrow's view shows it at 0:30 the next day.
    Post(WM_ALAMSNOOZE, id, 4);
    EXPECT_TRUE(ListIds().isEmpty());
    ChooseView(avTomorrow);
    ASSERT_EQ(ListIds(), QStringList{id});
    EXPECT_EQ(Row(id)->text(acTime), QStringLiteral("2024-03-16  0时 30分"));
}

TEST_F(AlamMainTest, APopupsAnswersReachTheStoreThroughTheMainWindow) {
    const QDate today(2024, 3, 15);
    const QString keep = AddOnce(today, 9, 30, QStringLiteral("保留"));
    const QString drop = AddOnce(today, 9, 30, QStringLiteral("删除"));
    const QString later = AddOnce(today, 9, 30, QStringLiteral("稍后"));
    const QString daily = AddReminder(akDaily, 9, 30, 1, today, QStringLiteral("每天"));
    Open(QDateTime(today, QTime(9, 29, 50)));
    // 200 ms past 9:30 the check opens one popup per reminder.
    SetNow(QDateTime(today, QTime(9, 30, 0, 200)));
    form->tmr1Timer();
    std::map<QString, TFormShowAlam*> byId;
    for (TFormShowAlam* p : OpenPopups())
        byId[p->AlamId] = p;
    ASSERT_EQ(byId.size(), 4u);
    // The answers are given at 9:30:40.
    SetNow(QDateTime(today, QTime(9, 30, 40)));
    // Saving marks the one-off seen (bLook 1), deleting removes its reminder, snooze item 1 moves
    // one from 9:30 to 9:35, and saving the daily one leaves it unseen for its next day.
    byId[keep]->btnOkSave()->click();
    byId[drop]->btnOkDel()->click();
    byId[later]->SnoozeItem(1)->trigger();
    byId[daily]->btnOkSave()->click();
    // Each popup closes on its answer; what it posted to the main window is still queued, so
    // sendPostedEvents hands it over before the store is read.
    EXPECT_TRUE(OpenPopups().isEmpty());
    QCoreApplication::sendPostedEvents(form.get());
    EXPECT_EQ(Sorted(Rows(QStringLiteral("select ID,bLook,iHour,iMinute from Alam"))),
              Sorted({keep + QStringLiteral("|1|9|30"), later + QStringLiteral("|0|9|35"),
                      daily + QStringLiteral("|0|9|30")}));
    // The deleted reminder's row also leaves the list.
    EXPECT_EQ(Row(drop), nullptr);
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(QLatin1Char('\n')).toStdString();
}

// The selected row of every report list is painted in the selection's colours, its text readable on them.
TEST_F(AlamMainTest, SelectedRowsOfTheListsAreReadable) {
    // A title, a preset text and a reminder give each of the three lists at least one row.
    SaveNewTitle({QStringLiteral("颜色"), tkText, QString(), false, false});
    AddPreset(QStringLiteral("盘点仓库"));
    AddOnce(QDate(2024, 3, 15), 18, 0, QStringLiteral("今晚盘点"));
    Open(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    // The reminder page is made the current tab so its list is on screen when grabbed.
    form->pgc1()->setCurrentWidget(form->ts3());
    TFormCustomerDIY fields;
    TFormAlamContext presets;
    const struct {
        const char* name;
        QWidget* window;
        QTreeWidget* list;
    } lists[] = {{"field list", &fields, fields.lv1()},
                 {"preset texts", &presets, presets.lv1()},
                 {"reminder page", form.get(), lv1()}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        l.window->show();
        QApplication::processEvents();
        ASSERT_GT(l.list->topLevelItemCount(), 0);
        l.list->setCurrentItem(l.list->topLevelItem(0));
        l.list->topLevelItem(0)->setSelected(true);
        // Background and text of the selected row have to differ by more than 100 grey levels.
        EXPECT_GT(SelectedRowContrast(l.list), 100);
        l.window->hide();
    }
}
