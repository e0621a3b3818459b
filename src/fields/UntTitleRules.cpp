/*
 * Holds the rules for field definitions. These are the kind names and descriptions, the
 * TitleValues encodings for option lists, lines and dates, and the checks on a field's name and
 * default. It also builds the statement batches that keep AppTitle rows and Customer columns in
 * step. SaveNewTitle and SaveModTitle run all their checks before taking exclusive use of the
 * connection and executing a batch, so a failing check writes nothing. The functions at the end
 * give the panel its unique-count statement and its messages.
 */
#include "common/UException.h"
#include "data/JetSql.h"
#include "data/MD.h"
#include "data/TillBooking.h"
#include "fields/UntTitle.h"

#include <QLocale>
#include <QRegularExpression>

// A date field's TitleValues equal to exactly "date()" means today; any other text is read as a
// fixed date.
const char* const TitleListSeparator = "%#%";
const char* const TitleDateToday = "date()";

namespace {

// Indexed by kind number, in the editor's list order.
const char* const KindNames[TitleKindCount] = {"标准文本框", "标准下拉框", "记忆下拉框", "日期选择框",
                                               "数字文本框"};

const char* const KindDescriptions[TitleKindCount] = {
    "可以输入基本文字信息，可在默认值里设置预先定义的文本信息",
    "可以从预先定义的默认值里选择一个选项，同时也可以直接输入文字信息",
    "可以记住并选择之前输入过的内容，同时也可以直接输入文字信息",
    "可以选择日期信息，也可以预先设置一个默认日期",
    "只可以输入数字信息，并可以在浏览信息的内容时自动汇总该字段",
};

struct TReserved {
    const char* name;
    const char* message;
};
// Each entry pairs a name with the message shown when the typed name equals that name exactly.
const TReserved ReservedNames[] = {
    {"姓名", "标题名称不能填 姓名！"},
    {"所属分组", "标题名称不能填  所属分组！"},
    {"手机号码", "标题名称不能填  手机号码！"},
    {"新建时间", "标题名称不能填  新建时间！"},
    {"备注", "标题名称不能填  备注！"},
    // Columns of every goods record: a field of the same name would be a second column of that name.
    {"进价", "标题名称不能填  进价！"},
    {"售价", "标题名称不能填  售价！"},
};

// Required and unique are written as "-1" for yes and "0" for no, inside quotes in the statements
// below.
QString Flag(bool yes) {
    return yes ? QStringLiteral("-1") : QStringLiteral("0");
}

QString Sep() {
    return QString::fromLatin1(BatchSeparator);
}

} // namespace

QString TitleKindName(int kind) {
    // An unknown number gives its own decimal text; for example, 7 gives "7".
    if (kind < 0 || kind >= TitleKindCount) return QString::number(kind);
    return QString::fromUtf8(KindNames[kind]);
}

QStringList TitleKindNames() {
    QStringList names;
    for (int k = 0; k < TitleKindCount; ++k)
        names << TitleKindName(k);
    return names;
}

QString TitleKindDescription(int kind) {
    if (kind < 0 || kind >= TitleKindCount) return QString();
    return QString::fromUtf8(KindDescriptions[kind]);
}

// Every option, the last one included, is followed by the separator. For example, a and b give
// "a%#%b%#%", and an empty list gives an empty text.
QString EncodeTitleOptions(const QStringList& options) {
    QString text;
    for (const QString& o : options)
        text += o + QLatin1String(TitleListSeparator);
    return text;
}

QStringList DecodeTitleOptions(const QString& text) {
    const QString sep = QLatin1String(TitleListSeparator);
    // Every position is tested, so overlapping occurrences count too.
    int count = 0;
    // The number of separators fixes the number of options, and any text after the last separator
    // is dropped. For example, "a%#%b" gives only a.
    for (int i = 0; i + sep.size() <= text.size(); ++i)
        if (QStringView(text).mid(i, sep.size()) == sep) ++count;
    QStringList options;
    QString rest = text;
    for (int i = 0; i < count; ++i) {
        const int at = rest.indexOf(sep);
        // When overlapping matches make the count larger than the separators left in rest, each
        // extra option is empty. For example, "%#%#%" counts 2, gives an empty first option and
        // leaves "#%", so the second option is empty too.
        if (at < 0) {
            options << QString();
            continue;
        }
        options << rest.left(at);
        rest.remove(0, at + sep.size());
    }
    return options;
}

QStringList TitleLinesFromText(const QString& boxText) {
    if (boxText.isEmpty()) return {};
    QString text = boxText;
    // Windows line ends are normalised first, so "a\r\nb\r\n" and "a\nb\n" both split into a, b
    // and a trailing empty piece, and the trailing piece is then removed.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n'))) lines.removeLast();
    return lines;
}

QString TitleTextFromLines(const QStringList& lines) {
    // The lines a and an empty one join to "a", which would read back as a alone. The extra break
    // below turns this into "a\n\n", which reads back as a and an empty line.
    QString text = lines.join(QLatin1Char('\n'));
    // A last empty line needs its own line break to survive the next read.
    if (!lines.isEmpty() && lines.last().isEmpty()) text += QLatin1Char('\n');
    return text;
}

QString EncodeTitleDate(bool today, const QDate& date) {
    // Fixed dates use ISO form, which is the first form ParseTitleDate tries.
    return today ? QString::fromLatin1(TitleDateToday) : date.toString(Qt::ISODate);
}

QDate ParseTitleDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    // ISO is tried first, then the system's short date format, then year/month/day with slashes
    // and unpadded parts; the first valid result wins.
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid()) d = QLocale::system().toDate(t, QLocale::ShortFormat);
    if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("yyyy/M/d"));
    return d;
}

QDate TitleDateValue(const QString& titleValues, const QDate& today) {
    // Only the exact marker means today. A blank or unreadable text also falls back to today,
    // through the invalid parse.
    if (titleValues == QLatin1String(TitleDateToday)) return today;
    const QDate d = ParseTitleDate(titleValues);
    return d.isValid() ? d : today;
}

void CheckReservedTitleName(const QString& typed) {
    for (const TReserved& r : ReservedNames)
        if (typed == QString::fromUtf8(r.name)) throw EAppError(QString::fromUtf8(r.message));
}

bool IsPlainTitleIdentifier(const QString& name) {
    // Empty names and names that start with a digit fail. After that, every character must be a
    // letter, a digit or an underscore, and Unicode letters and digits count.
    if (name.isEmpty() || name.front().isDigit()) return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) return false;
    return true;
}

void CheckTitleIdentifier(const QString& name) {
    // Goods statements write field names without brackets: a word of the language (select, from, on, ...)
    // would break every one of them.
    if (!IsPlainTitleIdentifier(name) || IsSqlWord(name))
        throw EAppError(QStringLiteral("标题名称只能包含文字、字母、数字和下划线，且不能以数字开头！"));
    // The goods list joins the group table; a field named like one of its columns would make every goods
    // query ambiguous and leave the goods page empty.
    for (const char* column : {"SelfIndex", "ParentIndex", "TypeName"})
        if (name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            throw EAppError(QStringLiteral("标题名称不能与分组字段同名！"));
}

void CheckTitleDuplicate(const QString& typed) {
    // Any count above zero rejects the name, and the name is passed through QuotedSql before it
    // goes into the statement.
    const int n = QueryInt(
        QStringLiteral("select count(TitleName) from AppTitle where TitleName='%1' ").arg(QuotedSql(typed)));
    if (n > 0) throw EAppError(QStringLiteral("标题名称不能重复！"));
}

void CheckTitleDefault(const TTitleDef& def) {
    // Every new goods record gets the default; a number field holding "abc" would be summed as 0 unseen.
    static const QRegularExpression decimal(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    // The pattern accepts an optional minus sign and digits with at most one point. For example,
    // "12", "-3.5", "4." and ".5" pass, while "+1", "1e3" and "1,5" fail.
    if (def.Type == tkNumber && !def.Values.isEmpty() && !decimal.match(def.Values).hasMatch())
        throw EAppError(QStringLiteral("数字文本框的默认值必须是数字！"));
}

QString NewTitleBatch(const TTitleDef& def) {
    // The name is trimmed once and used for both the AppTitle row and the new Customer column, so
    // the two match.
    const QString name = def.Name.trimmed();
    return QStringLiteral("insert into AppTitle(TitleName,TitleType,TitleValues,Titlebt,Titlewy) values "
                          "('%1',%2,'%3','%4','%5')")
               .arg(QuotedSql(name), QString::number(def.Type), QuotedSql(def.Values), Flag(def.Required),
                    Flag(def.Unique)) +
           Sep() + QStringLiteral("alter table Customer add %1 varchar(100)").arg(name);
}

QString ModTitleBatch(const TTitleDef& def, const QString& oldName) {
    QString batch =
        QStringLiteral("update AppTitle set TitleName='%1',TitleType=%2,TitleValues='%3',Titlebt='%4',"
                       "Titlewy='%5'  where  TitleName='%6'  ")
            .arg(QuotedSql(def.Name), QString::number(def.Type), QuotedSql(def.Values), Flag(def.Required),
                 Flag(def.Unique), QuotedSql(oldName));
    // A rename adds a column under the new name, copies every value over from the old column, then
    // drops the old one. An unchanged name only rewrites the AppTitle row.
    if (def.Name != oldName) {
        batch += Sep() + QStringLiteral("alter table Customer add %1 varchar(100)").arg(def.Name);
        batch += Sep() + QStringLiteral("update Customer set %1=[%2] ").arg(def.Name, oldName);
        batch += Sep() + QStringLiteral("alter table Customer drop %1  ").arg(oldName);
    }
    return batch;
}

QString RemoveTitleBatch(const QString& name) {
    return QStringLiteral("alter table Customer drop COLUMN %1 ").arg(name) + Sep() +
           QStringLiteral("delete from Apptitle where titleName='%1' ").arg(QuotedSql(name));
}

void SaveNewTitle(const TTitleDef& typed) {
    CheckReservedTitleName(typed.Name);
    CheckTitleIdentifier(typed.Name.trimmed()); // the column is made from the trimmed name
    CheckTitleDuplicate(typed.Name);
    CheckTitleDefault(typed);
    // Other tills' statements would meet a changed goods table under them.
    const TExclusiveUse alone(*gDbAccess->Connection);
    // The lock lives until the function returns, so the whole batch runs under it, while the
    // checks above run before it is taken.
    ExecSql(NewTitleBatch(typed));
}

// Unlike SaveNewTitle, this function runs no duplicate-name check.
void SaveModTitle(const TTitleDef& typed, const QString& oldName) {
    CheckReservedTitleName(typed.Name);
    CheckTitleIdentifier(typed.Name); // change mode uses the name as typed
    CheckTitleDefault(typed);
    const TExclusiveUse alone(*gDbAccess->Connection);
    ExecSql(ModTitleBatch(typed, oldName));
}

void RemoveTitle(const QString& name) {
    const TExclusiveUse alone(*gDbAccess->Connection);
    ExecSql(RemoveTitleBatch(name));
}

QString UniqueCountSql(const QString& field, const QString& value, const QString& guid, bool change) {
    // A new record is compared with every stored record.
    if (!change)
        return QStringLiteral("select Count(*) from Customer where %1='%2' ").arg(field, QuotedSql(value));
    return QStringLiteral("select Count(*) from Customer where %1='%2' and [GUID]<>'%3' ")
        .arg(field, QuotedSql(value), QuotedSql(guid));
}

QString UniqueTakenMessage(const QString& field, const QString& value) {
    return QStringLiteral("标题名称 ") + field + QStringLiteral(" 输入的信息 ") + value +
           QStringLiteral(" 已经存在，不能重复输入！");
}

QString RequiredEmptyMessage(const QString& field) {
    return field + QStringLiteral("不能为空！");
}

// This is the same form as ISO, so ParseTitleDate reads it back on its first try.
QString PanelDateText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}
