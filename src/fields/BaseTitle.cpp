/*
 * Lays out a dialog that edits one title definition: its name, kind, default value, unique and
 * required flags, and a read-only description of the chosen kind. The default-value controls share
 * one spot, and cbbTypeChange shows only those that fit the kind: a line edit for text and number,
 * a multi-line box for lists, and a now-or-custom choice with a date picker for dates. Definition
 * reads the controls back into a TTitleDef, encoding the default through TitleValues.
 * LoadDefinition fills the controls from one, setting the kind first because a kind change empties
 * the value boxes.
 */
#include "fields/BaseTitle.h"

#include "common/Seams.h"
#include "common/UException.h"
#include "common/UntPublic.h"
#include "controls/DateBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    // Every label is 64 by 22 pixels, left of its control, which starts at x 96.
    l->setGeometry(x, y, 64, 22);
    return l;
}

// Indexes of cbbsj's two items, in the order they are added.
const int DateToday = 0;  // "当前时间"
const int DateCustom = 1; // "自定义"

} // namespace

TFormBaseTitle::TFormBaseTitle(QWidget* parent) : TFormBaseDlg(parent) {
    setObjectName(QStringLiteral("TFormBaseTitle"));
    resize(446, 343);
    QWidget* c = pnlClient();

    MakeLabel(c, "lblName", QStringLiteral("标题名称"), 24, 18);
    m_edtName = new QLineEdit(c);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    // Names are limited to 10 characters.
    m_edtName->setMaxLength(10);
    m_edtName->setGeometry(96, 18, 160, 22);

    MakeLabel(c, "lblType", QStringLiteral("类        型"), 24, 52);
    m_cbbType = new QComboBox(c);
    m_cbbType->setObjectName(QStringLiteral("cbbType"));
    m_cbbType->setEditable(false);
    // The combo's index is used directly as the kind number everywhere, so TitleKindNames' order
    // is the kind order.
    m_cbbType->addItems(TitleKindNames());
    m_cbbType->setGeometry(96, 52, 160, 22);

    // edtmrz, mmomrz and cbbsj all start at y 86; cbbTypeChange shows at most one of them.
    m_lblmrz = MakeLabel(c, "lblmrz", QStringLiteral("默  认  值"), 24, 86);
    m_edtmrz = new QLineEdit(c);
    m_edtmrz->setObjectName(QStringLiteral("edtmrz"));
    m_edtmrz->setGeometry(96, 86, 320, 22);
    m_mmomrz = new QPlainTextEdit(c);
    m_mmomrz->setObjectName(QStringLiteral("mmomrz"));
    m_mmomrz->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_mmomrz->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_mmomrz->setGeometry(96, 86, 320, 84);
    m_cbbsj = new QComboBox(c);
    m_cbbsj->setObjectName(QStringLiteral("cbbsj"));
    m_cbbsj->addItems({QStringLiteral("当前时间"), QStringLiteral("自定义")});
    m_cbbsj->setGeometry(96, 86, 100, 22);
    m_DBDate = new TDateBox(c);
    m_DBDate->setObjectName(QStringLiteral("DBDate"));
    m_DBDate->setCalendarPopup(true);
    m_DBDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Starts at today by the program's clock.
    m_DBDate->setDate(Now().date());
    m_DBDate->setGeometry(204, 86, 120, 22);

    m_chkwy = new QCheckBox(QStringLiteral("输入数据唯一"), c);
    m_chkwy->setObjectName(QStringLiteral("chkwy"));
    m_chkwy->setGeometry(96, 178, 120, 22);
    m_chkbt = new QCheckBox(QStringLiteral("必填"), c);
    m_chkbt->setObjectName(QStringLiteral("chkbt"));
    m_chkbt->setGeometry(236, 178, 80, 22);

    m_grpType = new QGroupBox(QStringLiteral("类型说明"), c);
    m_grpType->setObjectName(QStringLiteral("grpType"));
    m_grpType->setGeometry(16, 206, 410, 84);
    m_mmo1 = new QPlainTextEdit(m_grpType);
    m_mmo1->setObjectName(QStringLiteral("mmo1"));
    m_mmo1->setReadOnly(true);
    m_mmo1->setFrameShape(QFrame::NoFrame);
    m_mmo1->setGeometry(10, 22, 390, 54);
    QPalette p = m_mmo1->palette();
    p.setColor(QPalette::Text, Qt::blue);
    // The base colour matches the group box, so the read-only text reads as a label.
    p.setColor(QPalette::Base, m_grpType->palette().color(QPalette::Window));
    m_mmo1->setPalette(p);

    connect(m_cbbType, &QComboBox::currentIndexChanged, this, Guarded([this] { cbbTypeChange(); }));
    connect(m_cbbsj, &QComboBox::currentIndexChanged, this, Guarded([this] { cbbsjChange(); }));
    // The signal was connected after the items were added, so the first kind's controls are set
    // here by hand.
    cbbTypeChange();
}

void TFormBaseTitle::showEvent(QShowEvent* event) {
    TFormBaseDlg::showEvent(event);
    // The description is refreshed on every show, after the base dialog's own handling.
    Guard([&] { ShowDescription(); });
}

void TFormBaseTitle::ShowDescription() {
    m_mmo1->setPlainText(TitleKindDescription(m_cbbType->currentIndex()));
}

void TFormBaseTitle::cbbTypeChange() {
    const int kind = m_cbbType->currentIndex();
    m_edtmrz->setVisible(kind == tkText || kind == tkNumber);
    m_mmomrz->setVisible(kind == tkList);
    // tkMemoryList has no default control, so its label is hidden too.
    m_lblmrz->setVisible(kind != tkMemoryList);
    m_cbbsj->setVisible(kind == tkDate);
    // The picker belongs to "自定义": a hidden picker would still decide what is saved.
    m_DBDate->setVisible(kind == tkDate && m_cbbsj->currentIndex() == DateCustom);
    // A change of kind empties both boxes, so a text default never carries into a list; the date
    // choice is kept.
    m_edtmrz->clear();
    m_mmomrz->clear();
    ShowDescription();
}

void TFormBaseTitle::cbbsjChange() {
    m_DBDate->setVisible(m_cbbsj->currentIndex() == DateCustom);
}

QString TFormBaseTitle::TitleValues() const {
    // Only the current kind's control is read, and a kind with no default gives an empty string.
    switch (m_cbbType->currentIndex()) {
    case tkText:
    case tkNumber:
        return m_edtmrz->text();
    case tkList:
        return EncodeTitleOptions(TitleLinesFromText(m_mmomrz->toPlainText()));
    case tkDate:
        // Passes whether 当前时间 is chosen together with the picker's date, and EncodeTitleDate makes
        // the stored text from them.
        return EncodeTitleDate(m_cbbsj->currentIndex() == DateToday, m_DBDate->date());
    default:
        return QString();
    }
}

TTitleDef TFormBaseTitle::Definition() const {
    TTitleDef d;
    d.Name = m_edtName->text();
    d.Type = m_cbbType->currentIndex();
    d.Values = TitleValues();
    d.Required = m_chkbt->isChecked();
    d.Unique = m_chkwy->isChecked();
    return d;
}

void TFormBaseTitle::LoadDefinition(const TTitleDef& def) {
    m_edtName->setText(def.Name);
    // A type outside 0 to TitleKindCount-1 leaves the kind combo unchanged.
    if (def.Type >= 0 && def.Type < TitleKindCount) {
        if (m_cbbType->currentIndex() == def.Type)
            cbbTypeChange(); // the same kind: still show its controls and empty the boxes
        else
            m_cbbType->setCurrentIndex(def.Type);
    }
    m_chkbt->setChecked(def.Required);
    m_chkwy->setChecked(def.Unique);
    // Values are loaded only after the kind is set, so cbbTypeChange's clearing cannot wipe them.
    switch (def.Type) {
    case tkText:
    case tkNumber:
        m_edtmrz->setText(def.Values);
        break;
    case tkList:
        m_mmomrz->setPlainText(TitleTextFromLines(DecodeTitleOptions(def.Values)));
        break;
    case tkDate:
        // Anything but TitleDateToday is a custom date, parsed by TitleDateValue, which is also
        // handed today's date.
        if (def.Values == QLatin1String(TitleDateToday)) {
            m_cbbsj->setCurrentIndex(DateToday);
        } else {
            m_cbbsj->setCurrentIndex(DateCustom);
            m_DBDate->setDate(TitleDateValue(def.Values, Now().date()));
        }
        // Called by hand because setCurrentIndex emits no signal when the index is already the one
        // asked for, and the picker's visibility must still follow it.
        cbbsjChange();
        break;
    default:
        break;
    }
}

bool TFormBaseTitle::CheckNameNotEmpty() {
    // Trimmed, so a name of only spaces counts as empty; on failure the user is told and focus
    // returns to the name box.
    if (!m_edtName->text().trimmed().isEmpty()) return true;
    ShowInfo(QStringLiteral("标题名不能为空！"));
    m_edtName->setFocus();
    return false;
}
