/*
 * Builds the goods dialog's panel of user-defined fields from the stored definitions, then reads,
 * checks and fills it. Build places one label and one input control per definition, three to a
 * row. It records the field name in the control's tooltip and the required and unique flags in the
 * control's Base colour. Every other method finds the controls by their "Ctrl" object name prefix
 * and reads those two marks back, so the name, tooltip and colour set in Build are what link a
 * control to its field. The checks throw EAppError at the first failing control, while
 * InsertLists, UpdateList and Fill turn the controls into SQL text or set them from a record.
 */
#include "fields/DIYPanel.h"

#include "common/Seams.h"
#include "common/UException.h"
#include "controls/CardFloatIntEdit.h"
#include "controls/DateBox.h"
#include "data/MD.h"
#include "fields/UntTitle.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

// IsRequired and IsUnique compare a control's Base colour with these exact values. The three
// colours must therefore stay distinct from each other and from the palette's normal Base colour.
const QColor TDIYPanel::RequiredColor(248, 242, 139);
const QColor TDIYPanel::UniqueColor(137, 239, 234);
const QColor TDIYPanel::BothColor(254, 189, 177);

namespace {

// Geometry of one cell: the label takes 72 pixels at the cell's left, and the control starts 78
// pixels in with a width of 121, inside the 200-pixel column step used by Build.
constexpr int LabelWidth = 72;
constexpr int LabelHeight = 17;
constexpr int ControlOffset = 78;
constexpr int ControlWidth = 121;
constexpr int ControlHeight = 20;

// Returns a new, unnamed control for the kind, or null for a number outside the five kinds. Build
// then names the control and places it.
QWidget* MakeControl(QWidget* container, int kind, const QString& name, const QString& values) {
    switch (kind) {
    case tkText: {
        auto* e = new QLineEdit(container);
        e->setText(values);
        return e;
    }
    case tkList: {
        auto* c = new QComboBox(container);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // Kind 1 offers the decoded option list, with the first option shown. For example,
        // "a%#%b%#%" gives the items a and b.
        c->addItems(DecodeTitleOptions(values));
        if (c->count() > 0) c->setCurrentIndex(0);
        return c;
    }
    case tkMemoryList: {
        auto* c = new QComboBox(container);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // A result set of its own: a goods dialog may be reading its record in QueryData meanwhile.
        TResultSet rs(gDbAccess->Connection);
        // Kind 2 offers every distinct value already stored in the field's own Customer column, so
        // the list grows as goods are saved.
        gDbAccess->OpenInto(&rs, QStringLiteral("select DISTINCT %1 from  Customer ").arg(name));
        for (rs.First(); !rs.Eof(); rs.Next())
            c->addItem(rs.Fields(0).AsString());
        if (c->count() > 0) c->setCurrentIndex(0);
        return c;
    }
    case tkDate: {
        auto* d = new TDateBox(container);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // The default is today when TitleValues holds the today marker or holds no readable date.
        d->setDate(TitleDateValue(values, Now().date()));
        return d;
    }
    case tkNumber: {
        auto* n = new TCardFloatIntEdit(container);
        n->SetTextType(TTextType::FloatText);
        n->SetZF(true);
        n->setText(values);
        return n;
    }
    default:
        return nullptr;
    }
}

void SetColor(QWidget* control, const QColor& color) {
    QPalette p = control->palette();
    p.setColor(QPalette::Base, color);
    control->setPalette(p);
    // The combo box's line edit gets the same palette, so that the colour also shows in the
    // editable text area.
    if (auto* c = qobject_cast<QComboBox*>(control))
        if (c->lineEdit()) c->lineEdit()->setPalette(p);
}

// The input controls of the panel in creation order.
QList<QWidget*> Controls(QWidget* container) {
    QList<QWidget*> list;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Labels are named Label<n> and fail the prefix test. A definition of unknown kind has no
        // control, so it has no entry here.
        if (w && w->objectName().startsWith(QLatin1String("Ctrl"))) list << w;
    }
    return list;
}

// Text boxes and combo boxes have a text; date pickers a date. Other widgets give a null text.
bool TextOf(QWidget* w, QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        text = e->text();
        return true;
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        text = c->currentText();
        return true;
    }
    return false;
}

// The value a control stores: its text, or its date as YYYY-MM-DD. False for a widget that is neither.
bool ValueOf(QWidget* w, QString& value) {
    // Date pickers fall through to the date branch and give YYYY-MM-DD text. A control that is
    // neither kind is left out of every check and every statement.
    if (TextOf(w, value)) return true;
    if (auto* d = qobject_cast<QDateEdit*>(w)) {
        value = PanelDateText(d->date());
        return true;
    }
    return false;
}

QColor ColorOf(const QWidget* w) {
    return w->palette().color(QPalette::Base);
}

} // namespace

void TDIYPanel::Build(QWidget* container) {
    int row = 0, col = 0, n = 0;
    for (const TTitleDef& def : LoadTitleDefs()) {
        const QString& name = def.Name;
        const QString& values = def.Values;
        const int kind = def.Type;
        const bool required = def.Required;
        const bool unique = def.Unique;

        // Cells fill three to a row. For example, the fifth definition lands at row 1, column 1,
        // so top = 20 + 38 = 58 and left = 2 + 200 = 202.
        const int top = 20 + 38 * row;
        const int left = 2 + 200 * col;
        if (++col == 3) {
            col = 0;
            ++row;
        }
        // n counts every definition, including those of unknown kind. A label and its control
        // therefore share one number, while the Ctrl numbers can have gaps.
        ++n;

        auto* label = new QLabel(name, container);
        label->setObjectName(QStringLiteral("Label%1").arg(n));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(left, top + 2, LabelWidth, LabelHeight);
        label->show();

        QWidget* control = MakeControl(container, kind, name, values);
        if (!control) continue; // an unknown kind keeps its label only
        control->setObjectName(QStringLiteral("Ctrl%1").arg(n));
        // Line edits keep the height their style asks for, and every other control uses the fixed
        // 20 pixels.
        const int height = qobject_cast<QLineEdit*>(control) ? control->sizeHint().height() : ControlHeight;
        control->setGeometry(left + ControlOffset, top, ControlWidth, height);
        // FieldName reads the column name back from this tooltip.
        control->setToolTip(name);
        if (required) SetColor(control, RequiredColor);
        if (unique) SetColor(control, UniqueColor);
        // When both flags are set, BothColor is painted last and replaces the two single colours
        // set just before it.
        if (required && unique) SetColor(control, BothColor);
        control->show();
    }
}

QString TDIYPanel::FieldName(const QWidget* control) {
    return control->toolTip();
}

bool TDIYPanel::IsRequired(const QWidget* control) {
    // The required flag is read back from the Base colour that Build set, with BothColor counting
    // as required as well.
    const QColor c = ColorOf(control);
    return c == RequiredColor || c == BothColor;
}

bool TDIYPanel::IsUnique(const QWidget* control) {
    const QColor c = ColorOf(control);
    return c == UniqueColor || c == BothColor;
}

void TDIYPanel::CheckRequired(QWidget* container) {
    for (QWidget* w : Controls(container)) {
        QString text;
        if (!TextOf(w, text) || !IsRequired(w)) continue; // date pickers always hold a date
        // The first required text control that is empty stops the check with its field name, and
        // later controls are not examined.
        if (text.isEmpty()) throw EAppError(RequiredEmptyMessage(FieldName(w)));
    }
}

void TDIYPanel::CheckUnique(QWidget* container, const QString& guid, bool change) {
    for (QWidget* w : Controls(container)) {
        QString value;
        // Unlike in the required check, date pickers take part here through their YYYY-MM-DD text.
        if (!IsUnique(w) || !ValueOf(w, value)) continue;
        const QString field = FieldName(w);
        // In change mode the count leaves out the record with this GUID, so saving a record
        // unchanged does not find its own value.
        if (QueryInt(UniqueCountSql(field, value, guid, change)) > 0)
            throw EAppError(UniqueTakenMessage(field, value));
    }
}

// Columns and values are collected in the same pass, so the nth column matches the nth value. For
// example, fields Color and Size holding red and L give "Color,Size" and "'red','L'".
void TDIYPanel::InsertLists(QWidget* container, QString& columns, QString& values) {
    QStringList cols, vals;
    for (QWidget* w : Controls(container)) {
        QString value;
        if (!ValueOf(w, value)) continue;
        cols << FieldName(w);
        vals << QStringLiteral("'%1'").arg(QuotedSql(value));
    }
    columns = cols.join(QLatin1Char(','));
    values = vals.join(QLatin1Char(','));
}

QString TDIYPanel::UpdateList(QWidget* container) {
    QStringList sets;
    for (QWidget* w : Controls(container)) {
        QString value;
        // Produces assignments such as Color='red',Size='L'. With no controls the text is empty.
        if (ValueOf(w, value)) sets << QStringLiteral("%1='%2'").arg(FieldName(w), QuotedSql(value));
    }
    return sets.join(QLatin1Char(','));
}

void TDIYPanel::Fill(QWidget* container, const TResultSet& record) {
    for (QWidget* w : Controls(container)) {
        // The tooltip name is trimmed before the lookup. A missing column, or a record past its
        // end, gives an empty text.
        const int column = record.FindField(FieldName(w).trimmed());
        const QString text = column >= 0 && !record.Eof() ? record.Fields(column).AsString() : QString();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(text);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            c->setEditText(text);
        else if (auto* d = qobject_cast<QDateEdit*>(w)) {
            const QDate date = ParseTitleDate(text);
            // A date text that does not parse shows today instead of keeping the previous date.
            d->setDate(date.isValid() ? date : Now().date());
        }
    }
}
