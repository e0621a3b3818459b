/*
 * Builds the reminder entry form: a clock refreshed each second, hour and minute boxes, a date box
 * used only by one-time reminders, four repeat kinds, a box for a weekday or day of the month, and
 * the reminder text with a button for a preset. Validators let only digits into the boxes. Text
 * changes pull values above the limits back down, and leaving a box fills an empty value. Choosing
 * a kind shows just the rows that kind uses and resets the date or day. CheckInput throws
 * EAppError to refuse the input, and StoreValues copies the form into gAlam's fields.
 */
#include "reminders/BaseAlam.h"

#include "common/Seams.h"
#include "common/UException.h"
#include "controls/DateBox.h"
#include "controls/DateKeys.h"
#include "reminders/AlamContext.h"
#include "reminders/UntAlam.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The colour is set through the palette's WindowText role. The object name is set only when one is
// given.
QLabel* RedLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name) label->setObjectName(QLatin1String(name));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
    label->setPalette(pal);
    return label;
}

QLineEdit* NumberBox(const QString& text, QWidget* parent, const char* name) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QLatin1String(name));
    // Two characters at most, so a box can hold 0 to 99 before the change handlers clamp it.
    box->setMaxLength(2);
    box->setFixedWidth(36);
    box->setAlignment(Qt::AlignRight);
    return box;
}

// Only digits reach a box, typed or pasted, so its text is always a number or empty.
QValidator* DigitsValidator(QObject* parent, const char* pattern) {
    return new QRegularExpressionValidator(QRegularExpression(QLatin1String(pattern)), parent);
}

} // namespace

// Any character other than an ASCII digit after trimming gives the fallback. So "-3" and "1a" fall
// back, while " 07 " gives 7. An empty text, or a number toInt cannot read, also falls back.
int BoxNumber(const QString& text, int fallback) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return fallback;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return fallback;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n : fallback;
}

QString WeekDayName() {
    static const char* const names[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday. The remainder maps Sunday to 0 to match
    // the first name, e.g. 7 % 7 = 0 gives 星期日 and 3 gives 星期三.
    return QString::fromUtf8(names[Now().date().dayOfWeek() % 7]);
}

TFormBaseAlam::TFormBaseAlam(QWidget* parent) : TFormBaseDlg(parent) {
    setObjectName(QStringLiteral("TFormBaseAlam"));
    QWidget* client = pnlClient();
    auto* rows = new QVBoxLayout(client);
    rows->setContentsMargins(12, 10, 12, 8);
    rows->setSpacing(8);

    auto* clock = new QHBoxLayout;
    clock->addWidget(RedLabel(QStringLiteral("现在时间"), client, "LabNowCaption"));
    m_LabNow = RedLabel(QString(), client, "LabNow");
    m_LabLabWeeks = RedLabel(QString(), client, "LabLabWeeks");
    clock->addWidget(m_LabNow);
    clock->addSpacing(12);
    clock->addWidget(m_LabLabWeeks);
    clock->addStretch(1);
    rows->addLayout(clock);

    auto* time = new QHBoxLayout;
    time->addWidget(new QLabel(QStringLiteral("提醒时间"), client));
    m_edtHour = NumberBox(QStringLiteral("9"), client, "edtHour");
    m_edtHour->setValidator(DigitsValidator(m_edtHour, "^[0-9]{0,2}$"));
    time->addWidget(m_edtHour);
    time->addWidget(new QLabel(QStringLiteral("时"), client));
    m_edtMinute = NumberBox(QStringLiteral("0"), client, "edtMinute");
    m_edtMinute->setValidator(DigitsValidator(m_edtMinute, "^[0-9]{0,2}$"));
    time->addWidget(m_edtMinute);
    time->addWidget(new QLabel(QStringLiteral("分"), client));
    time->addSpacing(16);
    m_LabDay = new QLabel(QStringLiteral("提醒日期"), client);
    m_LabDay->setObjectName(QStringLiteral("LabDay"));
    time->addWidget(m_LabDay);
    m_DBDay = new TDateBox(client);
    m_DBDay->setObjectName(QStringLiteral("DBDay"));
    m_DBDay->setCalendarPopup(true);
    m_DBDay->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The date starts at today, the earliest date a one-time reminder can pass CheckInput with.
    m_DBDay->setDate(Now().date());
    time->addWidget(m_DBDay);
    time->addStretch(1);
    rows->addLayout(time);

    auto* kinds = new QHBoxLayout;
    kinds->addWidget(new QLabel(QStringLiteral("重复频率"), client));
    auto* group = new QButtonGroup(this);
    group->setObjectName(QStringLiteral("rbKinds"));
    m_rbOnly = new QRadioButton(QStringLiteral("只一次"), client);
    m_rbOnly->setObjectName(QStringLiteral("rbOnly"));
    m_rbDay = new QRadioButton(QStringLiteral("每天"), client);
    m_rbDay->setObjectName(QStringLiteral("rbDay"));
    m_rbWeek = new QRadioButton(QStringLiteral("每周"), client);
    m_rbWeek->setObjectName(QStringLiteral("rbWeek"));
    m_rbMonth = new QRadioButton(QStringLiteral("每月"), client);
    m_rbMonth->setObjectName(QStringLiteral("rbMonth"));
    int kind = 0;
    for (QRadioButton* rb : {m_rbOnly, m_rbDay, m_rbWeek, m_rbMonth}) {
        // The buttons get ids 0 to 3 in this order. KindClick compares those ids with akOnce to
        // akMonthly, and ChooseKind indexes the same order.
        group->addButton(rb, kind++);
        kinds->addWidget(rb);
    }
    kinds->addStretch(1);
    m_rbOnly->setChecked(true);
    rows->addLayout(kinds);

    m_pnlMonWeek = new QWidget(client);
    m_pnlMonWeek->setObjectName(QStringLiteral("pnlMonWeek"));
    auto* day = new QHBoxLayout(m_pnlMonWeek);
    day->setContentsMargins(0, 0, 0, 0);
    m_LabMonWord = new QLabel(QStringLiteral("每周"), m_pnlMonWeek);
    m_LabMonWord->setObjectName(QStringLiteral("LabMonWord"));
    m_edtMonWeek = NumberBox(QStringLiteral("1"), m_pnlMonWeek, "edtMonWeek");
    // The shared box swaps between two validators: a single digit 1 to 7 for a weekday, and up to
    // two digits for a day of the month. It starts with the month one, and KindClick swaps them.
    m_weekDigits = DigitsValidator(m_edtMonWeek, "^[1-7]?$");
    m_monthDigits = DigitsValidator(m_edtMonWeek, "^[0-9]{0,2}$");
    m_edtMonWeek->setValidator(m_monthDigits);
    m_LabModWordAlam = new QLabel(QStringLiteral("提醒"), m_pnlMonWeek);
    m_LabModWordAlam->setObjectName(QStringLiteral("LabModWordAlam"));
    day->addWidget(m_LabMonWord);
    day->addWidget(m_edtMonWeek);
    day->addWidget(m_LabModWordAlam);
    day->addStretch(1);
    // Hidden because "only once" is the kind checked at the start.
    m_pnlMonWeek->hide();
    rows->addWidget(m_pnlMonWeek);

    auto* textCaption = new QHBoxLayout;
    textCaption->addWidget(new QLabel(QStringLiteral("提醒内容"), client));
    m_btnAlamContext = new QToolButton(client);
    m_btnAlamContext->setObjectName(QStringLiteral("btnAlamContext"));
    m_btnAlamContext->setText(QStringLiteral("..."));
    m_btnAlamContext->setToolTip(QStringLiteral("预设提醒内容"));
    textCaption->addWidget(m_btnAlamContext);
    textCaption->addStretch(1);
    rows->addLayout(textCaption);
    m_mmoNote = new QPlainTextEdit(client);
    m_mmoNote->setObjectName(QStringLiteral("mmoNote"));
    m_mmoNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves focus on to the next control instead of typing a tab into the reminder text.
    m_mmoNote->setTabChangesFocus(true);
    rows->addWidget(m_mmoNote, 1);

    m_tmr1 = new QTimer(this);
    m_tmr1->setObjectName(QStringLiteral("tmr1"));
    m_tmr1->setInterval(1000);
    connect(m_tmr1, &QTimer::timeout, this, Guarded([this] { tmr1Timer(); }));
    // The timer is not run once at construction, so the clock labels stay empty until the first
    // tick a second later.
    m_tmr1->start();

    // Choosing a kind (a click, or the change dialog choosing the stored one) shows and hides the rows.
    connect(group, &QButtonGroup::idToggled, this, Guarded([this](int id, bool checked) {
                // idToggled fires for the button being unchecked as well as the one being checked.
                // Acting only on the checked one runs KindClick once per change.
                if (checked) KindClick(id);
            }));
    connect(m_edtHour, &QLineEdit::textChanged, this, Guarded([this] { edtHourChange(); }));
    connect(m_edtMinute, &QLineEdit::textChanged, this, Guarded([this] { edtMinuteChange(); }));
    connect(m_edtMonWeek, &QLineEdit::textChanged, this, Guarded([this] { edtMonWeekChange(); }));
    // The form filters these boxes' events to catch focus leaving them, handled in eventFilter.
    for (QLineEdit* box : {m_edtHour, m_edtMinute, m_edtMonWeek})
        box->installEventFilter(this);
    connect(m_btnAlamContext, &QToolButton::clicked, this, Guarded([this] { btnAlamContextClick(); }));

    resize(460, 340);
}

void TFormBaseAlam::showEvent(QShowEvent* e) {
    Guard([&] {
        TFormBaseDlg::showEvent(e);
        // Focus goes to the hour box only on a show the program makes, not on a restore by the
        // window system.
        if (!e->spontaneous()) m_edtHour->setFocus();
    });
}

void TFormBaseAlam::tmr1Timer() {
    const QDateTime now = Now();
    // The same form as the time a note gets: the time zone says nothing to someone setting a reminder.
    m_LabNow->setText(DateTimeText(now));
    m_LabLabWeeks->setText(WeekDayName());
}

void TFormBaseAlam::KindClick(int kind) {
    m_LabDay->setVisible(kind == akOnce);
    m_DBDay->setVisible(kind == akOnce);
    m_pnlMonWeek->setVisible(kind == akWeekly || kind == akMonthly);
    switch (kind) {
    case akOnce:
        // Switching back to a one-time reminder resets the date to today and discards a date
        // chosen before.
        m_DBDay->setDate(Now().date());
        break;
    case akWeekly:
        m_LabMonWord->setText(QStringLiteral("每周"));
        m_LabModWordAlam->setText(QStringLiteral("提醒"));
        m_edtMonWeek->setMaxLength(1);
        m_edtMonWeek->setValidator(m_weekDigits);
        // The length and validator are set before the text, so "1" is accepted. Setting it also
        // runs edtMonWeekChange, which leaves 1 unchanged.
        m_edtMonWeek->setText(QStringLiteral("1"));
        break;
    case akMonthly:
        m_LabMonWord->setText(QStringLiteral("每月"));
        m_LabModWordAlam->setText(QStringLiteral("号提醒"));
        m_edtMonWeek->setMaxLength(2);
        m_edtMonWeek->setValidator(m_monthDigits);
        // Both kinds start the day box at 1, so the weekly and monthly values never carry over
        // into each other.
        m_edtMonWeek->setText(QStringLiteral("1"));
        break;
    default:
        break;
    }
}

int TFormBaseAlam::ChosenKind() const {
    if (m_rbDay->isChecked()) return akDaily;
    if (m_rbWeek->isChecked()) return akWeekly;
    if (m_rbMonth->isChecked()) return akMonthly;
    return akOnce;
}

void TFormBaseAlam::ChooseKind(int kind) {
    QRadioButton* buttons[] = {m_rbOnly, m_rbDay, m_rbWeek, m_rbMonth};
    // An out-of-range kind falls back to a one-time reminder instead of indexing past the four
    // buttons.
    if (kind < akOnce || kind > akMonthly) kind = akOnce;
    buttons[kind]->setChecked(true); // runs the click behaviour only when it changes the choice
}

void TFormBaseAlam::edtHourChange() {
    // Typing "45" becomes "23". Setting the text runs this handler again, and 23 then passes. An
    // empty box falls back to 0 and is left for BoxExit.
    if (BoxNumber(m_edtHour->text(), 0) > 23) m_edtHour->setText(QStringLiteral("23"));
}

void TFormBaseAlam::edtMinuteChange() {
    if (BoxNumber(m_edtMinute->text(), 0) > 59) m_edtMinute->setText(QStringLiteral("59"));
}

void TFormBaseAlam::edtMonWeekChange() {
    // The fallback of 31 leaves an empty box alone. A monthly "45" becomes "31"; weekly values
    // can't exceed 7 because of the validator.
    if (BoxNumber(m_edtMonWeek->text(), 31) > 31) m_edtMonWeek->setText(QStringLiteral("31"));
}

void TFormBaseAlam::BoxExit(QLineEdit* box) {
    if (box == m_edtMonWeek) {
        // No day 0: a box left empty or at 0 means the first.
        if (BoxNumber(box->text(), 0) < 1) box->setText(QStringLiteral("1"));
    } else if (box->text().trimmed().isEmpty()) {
        // An empty hour or minute becomes 0 when left, so the form never keeps an empty time.
        box->setText(QStringLiteral("0"));
    }
}

bool TFormBaseAlam::eventFilter(QObject* watched, QEvent* e) {
    bool filtered = false;
    Guard([&] {
        if (e->type() == QEvent::FocusOut)
            if (auto* box = qobject_cast<QLineEdit*>(watched)) BoxExit(box);
        // The event is still passed to the base filter, so focus-out and everything else go on as
        // usual; only the base's answer decides whether the event is stopped.
        filtered = TFormBaseDlg::eventFilter(watched, e);
    });
    return filtered;
}

void TFormBaseAlam::btnAlamContextClick() {
    QString text;
    // A chosen preset replaces the whole reminder text. Cancelling leaves the text as it was.
    if (ShowAlamContext(text) == QDialog::Accepted) m_mmoNote->setPlainText(text);
}

void TFormBaseAlam::CheckInput() {
    // Text that is only whitespace counts as empty.
    if (m_mmoNote->toPlainText().trimmed().isEmpty()) throw EAppError(QStringLiteral("提醒内容不能为空！"));
    // Only one-time reminders are checked against the clock; the repeating kinds have no date to
    // be late for.
    if (!m_rbOnly->isChecked()) return;
    const int hour = qBound(0, BoxNumber(m_edtHour->text(), 0), 23);
    const int minute = qBound(0, BoxNumber(m_edtMinute->text(), 0), 59);
    // The moment has 0 seconds, so at 09:00:30 a reminder for 09:00 today is refused, while 09:01
    // passes.
    const QDateTime moment(m_DBDay->date(), QTime(hour, minute, 0));
    if (Now() > moment) throw EAppError(QStringLiteral("设置的提醒时间不能早于现在时间！"));
}

void TFormBaseAlam::StoreValues() {
    gAlam->ReDay = ChosenKind();
    gAlam->iHour = qBound(0, BoxNumber(m_edtHour->text(), 0), 23);
    gAlam->iMinute = qBound(0, BoxNumber(m_edtMinute->text(), 0), 59);
    // The day box holds the last text it had, also when its row is hidden; there is no day 0.
    gAlam->iMonWeek = qBound(1, BoxNumber(m_edtMonWeek->text(), 1), 31);
    // The date is stored at midnight, with the time kept in iHour and iMinute. It is stored for
    // every kind, also when the date row is hidden.
    gAlam->AlamDate = QDateTime(m_DBDay->date(), QTime(0, 0));
    gAlam->ReMark = m_mmoNote->toPlainText();
}
