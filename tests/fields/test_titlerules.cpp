/*
 * Tests the rules for custom fields. It covers how option lists are encoded with %#% and read back
 * from a multi-line box, how kind names and date defaults are read, and how the field editor
 * checks names and builds the SQL batches that add, change and remove a field's AppTitle row and
 * its Customer column. The editor tests run on TDataFileTest's data file. They save through
 * SaveNewTitle, SaveModTitle and RemoveTitle, then read the tables back with Rows, which shows a
 * row's columns joined by |. The batch builders are compared as text, with their statements joined
 * by @#@. RaisedMessage turns a raised error into a string, so a table of names can be checked
 * case by case.
 */
#include "common/UException.h"
#include "data/MD.h"
#include "fields/UntTitle.h"
#include "support/TestFixture.h"

namespace {

// Runs f and returns the message it raised ("" when it raised nothing).
template <class F> QString RaisedMessage(F&& f) {
    // The database case is caught first and tagged with DB:, so an expected message can say
    // whether the database failed or a rule check refused the input. Any other exception type
    // passes through to the test.
    try {
        f();
    } catch (const EDBException& e) {
        return QStringLiteral("DB:") + e.UserMsg;
    } catch (const EAppError& e) {
        return e.Message();
    }
    // Reached only when f returned normally, so an empty expected message means the save went
    // through.
    return QString();
}

// Arguments follow the TTitleDef order: name, kind, stored options or default, then the required
// and unique flags (bt becomes Required and wy becomes Unique, as the flag tests below show). Kind
// defaults to tkText and both flags to false.
TTitleDef Def(const QString& name, int type = tkText, const QString& values = QString(), bool bt = false,
              bool wy = false) {
    return {name, type, values, bt, wy};
}

} // namespace

// ---- option lists --------------------------------------------------------------------------------------

TEST(TitleOptions, DecodeTable) {
    // Each option ends with %#%, so "A%#%B%#%" gives two options and a lone "%#%" gives one empty
    // option. Text after the last %#%, or with no %#% at all, yields nothing. Quotes come back
    // exactly as stored; decoding doesn't touch SQL quoting.
    struct Case {
        QString text;
        QStringList options;
    } cases[] = {
        {"", {}},
        {"A%#%B%#%", {"A", "B"}},
        {"A%#%%#%B%#%", {"A", "", "B"}},
        {"%#%", {""}},
        {"A%#%B", {"A"}}, // the text after the last separator yields no option
        {"no separator", {}},
        {"O'Neil%#%5''%#%", {"O'Neil", "5''"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeTitleOptions(c.text), c.options) << c.text.toStdString();
}

// A line break splits the box text, and \r\n counts as one break. One trailing break adds no line
// ("A\nB\n" gives A, B), but a second one does ("A\n\n" gives A and an empty line). A lone "\n"
// gives one empty option. Encoding writes %#% after every line, so an empty box stores an empty
// string.
TEST(TitleOptions, EncodeAndBoxLinesTable) {
    struct Case {
        QString box;       // text of the option box
        QStringList lines; // lines it holds
        QString stored;    // TitleValues written
    } cases[] = {
        {"", {}, ""},
        {"A\nB", {"A", "B"}, "A%#%B%#%"},
        {"A\nB\n", {"A", "B"}, "A%#%B%#%"},
        {"A\n\nB", {"A", "", "B"}, "A%#%%#%B%#%"},
        {"\n", {""}, "%#%"},
        {"A\r\n\r\nB", {"A", "", "B"}, "A%#%%#%B%#%"},
        {"A\n\n", {"A", ""}, "A%#%%#%"},
    };
    for (const Case& c : cases) {
        const QStringList lines = TitleLinesFromText(c.box);
        EXPECT_EQ(lines, c.lines) << c.box.toStdString();
        // Worked case: the lines {"A", ""} encode to "A%#%%#%", one terminator per line, which is
        // how an empty last option survives the round trip below.
        EXPECT_EQ(EncodeTitleOptions(lines), c.stored) << c.box.toStdString();
        // Loading the stored list into the box and saving again gives the same list.
        EXPECT_EQ(EncodeTitleOptions(TitleLinesFromText(TitleTextFromLines(DecodeTitleOptions(c.stored)))),
                  c.stored)
            << c.box.toStdString();
    }
}

// Five kind names are listed. A kind outside the list is named by its own decimal text (7 gives
// "7"). Kind 4, the number kind, has a description, while kind 5 gets an empty one.
TEST(TitleKinds, NamesAndDescriptions) {
    EXPECT_EQ(TitleKindNames(),
              (QStringList{"标准文本框", "标准下拉框", "记忆下拉框", "日期选择框", "数字文本框"}));
    EXPECT_EQ(TitleKindName(7), QStringLiteral("7"));
    EXPECT_EQ(TitleKindDescription(4),
              QStringLiteral("只可以输入数字信息，并可以在浏览信息的内容时自动汇总该字段"));
    EXPECT_TRUE(TitleKindDescription(5).isEmpty());
}

// "date()" means the today passed in, and an ISO yyyy-MM-dd text gives that date. An unreadable or
// empty text also falls back to today. EncodeTitleDate writes "date()" whenever its first argument
// is true, ignoring the date; otherwise it writes the date as ISO text.
TEST(TitleDates, DefaultValueTable) {
    const QDate today(2024, 3, 15);
    EXPECT_EQ(TitleDateValue("date()", today), today);
    EXPECT_EQ(TitleDateValue("2023-12-01", today), QDate(2023, 12, 1));
    EXPECT_EQ(TitleDateValue("kein Datum", today), today);
    EXPECT_EQ(TitleDateValue("", today), today);
    EXPECT_EQ(EncodeTitleDate(true, QDate(2020, 1, 2)), QStringLiteral("date()"));
    EXPECT_EQ(EncodeTitleDate(false, QDate(2020, 1, 2)), QStringLiteral("2020-01-02"));
}

// ---- the editor's names and batches ---------------------------------------------------------------------

class TitleEditorTest : public TDataFileTest {};

// New mode runs several checks. Reserved built-in names are refused with their own messages, whose
// spacing differs, so they are compared exactly. A name already in AppTitle is refused, and so is
// anything breaking the identifier rule (blank, quote, bracket, operator or leading digit). The
// grouping columns TypeName and selfindex are refused in any case. Names that pass every check but
// hit an existing Customer column, such as " 备注" with its leading blank or 商品编号, fail in the
// database instead.
TEST_F(TitleEditorTest, NewModeNameTable) {
    SaveNewTitle(Def("颜色"));
    // Drops anything the setup save showed, so it cannot mix with what the table produces.
    messages.Clear();
    const QString ident = QStringLiteral("标题名称只能包含文字、字母、数字和下划线，且不能以数字开头！");
    struct Case {
        QString name;
        QString message; // "" = saved
    } cases[] = {
        {"姓名", "标题名称不能填 姓名！"},
        {"所属分组", "标题名称不能填  所属分组！"},
        {"手机号码", "标题名称不能填  手机号码！"},
        {"新建时间", "标题名称不能填  新建时间！"},
        {"备注", "标题名称不能填  备注！"},
        {" 备注", "DB:数据库操作失败！"}, // passes the checks, then the column exists already
        {"颜色", "标题名称不能重复！"},
        {"商品编号", "DB:数据库操作失败！"},
        {"a b", ident},
        {"O'Neil", ident},
        {"x[1]", ident},
        {"a-b", ident},
        {"a+b", ident},
        {"1abc", ident},
        {"TypeName", "标题名称不能与分组字段同名！"},
        {"selfindex", "标题名称不能与分组字段同名！"},
        {"产地_2", ""},
        {"  规格  ", ""}, // stored trimmed
    };
    // Cases run in order against the same file, so the repeat case depends on 颜色 saved above, and
    // the two accepted names are saved last.
    for (const Case& c : cases)
        EXPECT_EQ(RaisedMessage([&] { SaveNewTitle(Def(c.name)); }), c.message) << c.name.toStdString();
    // Only the setup field and the two accepted names have rows, in save order. No refused name
    // left a definition behind, not even the ones the database refused after the checks passed. "
    // 规格  " is stored trimmed.
    EXPECT_EQ(Rows("select TitleName from AppTitle order by _rowid_"),
              (QStringList{"颜色", "产地_2", "规格"}));
    // The accepted names also became real Customer columns that take values.
    ExecSql("insert into Customer([GUID],产地_2,规格) values ('G1','x','y')");
    EXPECT_EQ(Rows("select 产地_2,规格 from Customer"), QStringList{"x|y"});
}

// The batch trims the name, writes the kind as its number (tkList is 1) and doubles every quote in
// the options, so 5'' becomes 5''''. It writes true as '-1' and false as '0', then adds the
// Customer column as varchar(100).
TEST_F(TitleEditorTest, NewBatchText) {
    EXPECT_EQ(NewTitleBatch(Def(" 尺码 ", tkList, "O'Neil%#%5''%#%", true, false)),
              QStringLiteral(
                  "insert into AppTitle(TitleName,TitleType,TitleValues,Titlebt,Titlewy) values "
                  "('尺码',1,'O''Neil%#%5''''%#%','-1','0')@#@alter table Customer add 尺码 varchar(100)"));
    // Saved and loaded again, the options come back exactly as given, with quotes undoubled: the
    // doubling lives only in the SQL text.
    SaveNewTitle(Def("尺码", tkList, "O'Neil%#%5''%#%", true, true));
    TTitleDef d;
    ASSERT_TRUE(LoadTitle("尺码", d));
    EXPECT_EQ(d.Values, QStringLiteral("O'Neil%#%5''%#%"));
    EXPECT_EQ(d.Type, tkList);
    EXPECT_TRUE(d.Required);
    EXPECT_TRUE(d.Unique);
    EXPECT_EQ(DecodeTitleOptions(d.Values), (QStringList{"O'Neil", "5''"}));
}

// Change mode does not trim the name. A leading blank therefore breaks the identifier rule, and
// the empty name is refused by that rule too. Renaming 颜色 to 产地 gets past every check, but adding
// a column that already exists fails in the database. The whole batch is then undone, as the
// unchanged definitions below show.
TEST_F(TitleEditorTest, ChangeModeNameTable) {
    SaveNewTitle(Def("颜色"));
    SaveNewTitle(Def("产地"));
    const QString ident = QStringLiteral("标题名称只能包含文字、字母、数字和下划线，且不能以数字开头！");
    struct Case {
        QString name;
        QString message;
    } cases[] = {
        {"", ident}, // the dialog stops an empty name earlier; the rule still refuses it
        {"备注", "标题名称不能填  备注！"},
        {"姓名", "标题名称不能填 姓名！"},
        {" 颜色", ident}, // change mode takes the name untrimmed
        {"颜 色", ident},
        {"颜'色", ident},
        {"产地", "DB:数据库操作失败！"}, // the other field's column exists: rolled back
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedMessage([&] { SaveModTitle(Def(c.name), "颜色"); }), c.message)
            << c.name.toStdString();
    EXPECT_EQ(Rows("select TitleName from AppTitle order by _rowid_"), (QStringList{"颜色", "产地"}));
}

// A rename has four steps: update the AppTitle row found by its old name, add the new column, copy
// the old column into it (old name bracketed), and drop the old column. G1 keeps 红, G2 keeps its
// quote and G3 keeps its null, shown empty.
TEST_F(TitleEditorTest, RenameKeepsEveryValue) {
    SaveNewTitle(Def("颜色", tkText, "红"));
    ExecSql("insert into Customer([GUID],TypeID,颜色) values ('G1',0,'红')@#@"
            "insert into Customer([GUID],TypeID,颜色) values ('G2',0,'O''Neil')@#@"
            "insert into Customer([GUID],TypeID) values ('G3',0)");
    const QString batch = ModTitleBatch(Def("色彩", tkText, "蓝"), "颜色");
    EXPECT_EQ(
        batch,
        QStringLiteral("update AppTitle set TitleName='色彩',TitleType=0,TitleValues='蓝',Titlebt='0',"
                       "Titlewy='0'  where  TitleName='颜色'  @#@alter table Customer add 色彩 "
                       "varchar(100)@#@update Customer set 色彩=[颜色] @#@alter table Customer drop 颜色  "));
    SaveModTitle(Def("色彩", tkText, "蓝"), "颜色");
    EXPECT_EQ(Rows("select [GUID],色彩 from Customer order by [GUID]"),
              (QStringList{"G1|红", "G2|O'Neil", "G3|"}));
    // The old column is gone, so selecting it raises the database query error.
    EXPECT_EQ(RaisedMessage([&] { Rows("select 颜色 from Customer"); }), "DB:数据库查询错误，请检查！");
    EXPECT_EQ(Rows("select TitleName,TitleValues from AppTitle"), QStringList{"色彩|蓝"});
}

// With the name unchanged, the batch is one AppTitle update and touches no column. Changing text
// to number (kind 4) therefore leaves the stored "12" as it was, and both flags go in as '-1'.
TEST_F(TitleEditorTest, KindChangeIsOneUpdate) {
    SaveNewTitle(Def("数量", tkText, "abc"));
    ExecSql("insert into Customer([GUID],TypeID,数量) values ('G1',0,'12')");
    const QString batch = ModTitleBatch(Def("数量", tkNumber, "0", true, true), "数量");
    EXPECT_FALSE(batch.contains(QLatin1String(BatchSeparator)));
    EXPECT_EQ(batch,
              QStringLiteral("update AppTitle set TitleName='数量',TitleType=4,TitleValues='0',Titlebt='-1',"
                             "Titlewy='-1'  where  TitleName='数量'  "));
    SaveModTitle(Def("数量", tkNumber, "0", true, true), "数量");
    EXPECT_EQ(Rows("select TitleName,TitleType,TitleValues from AppTitle"), QStringList{"数量|4|0"});
    EXPECT_EQ(Rows("select 数量 from Customer"), QStringList{"12"});
    TTitleDef d;
    ASSERT_TRUE(LoadTitle("数量", d));
    EXPECT_TRUE(d.Required && d.Unique);
}

TEST_F(TitleEditorTest, OldNameWithQuoteInWhereClause) {
    // A definition written by an older version may carry a quote; its where clause must still match.
    ExecSql("insert into AppTitle(TitleName,TitleType,TitleValues,Titlebt,Titlewy) values "
            "('it''s',0,'','0','0')");
    // Both builders double the quote in the old name, so the change batch and the remove batch's
    // delete each match the row stored as it's.
    EXPECT_TRUE(ModTitleBatch(Def("its"), "it's").contains(QStringLiteral("where  TitleName='it''s'")));
    EXPECT_TRUE(RemoveTitleBatch("it's").endsWith(QStringLiteral("where titleName='it''s' ")));
}

// Removal drops the column first, then deletes the definition. The other field's column and its
// value stay, and the dropped column can no longer be selected.
TEST_F(TitleEditorTest, RemoveDropsColumnAndDefinition) {
    SaveNewTitle(Def("颜色"));
    SaveNewTitle(Def("产地"));
    ExecSql("insert into Customer([GUID],TypeID,颜色,产地) values ('G1',0,'红','北京')");
    EXPECT_EQ(RemoveTitleBatch("颜色"),
              QStringLiteral(
                  "alter table Customer drop COLUMN 颜色 @#@delete from Apptitle where titleName='颜色' "));
    RemoveTitle("颜色");
    EXPECT_EQ(Rows("select TitleName from AppTitle"), QStringList{"产地"});
    EXPECT_EQ(Rows("select [GUID],产地 from Customer"), QStringList{"G1|北京"});
    EXPECT_EQ(RaisedMessage([&] { Rows("select 颜色 from Customer"); }), "DB:数据库查询错误，请检查！");
}

// With no fields the list is an empty string. Otherwise names are joined by commas in save order,
// not sorted, so 乙 comes before 甲.
TEST_F(TitleEditorTest, NameListInStoredOrder) {
    EXPECT_EQ(TitleNameList(), QString());
    for (const char* n : {"乙", "甲", "丙"})
        SaveNewTitle(Def(n));
    EXPECT_EQ(TitleNameList(), QStringLiteral("乙,甲,丙"));
}

// The stored '-1' and '0' act as truth values inside iif, which is how the list query turns them
// into 是 and 否.
TEST_F(TitleEditorTest, FlagsReadBackInListQuery) {
    SaveNewTitle(Def("甲", tkText, "", true, false));
    SaveNewTitle(Def("乙", tkText, "", false, true));
    EXPECT_EQ(Rows("select TitleName,iif(Titlebt,'是','否') ,  iif(Titlewy,'是','否') from AppTitle  "),
              (QStringList{"甲|是|否", "乙|否|是"}));
}

// Definitions come back in save order, and the change to 乙 keeps it first instead of moving it to
// the end. Two cursors are opened before the load and checked after it, so the test fails if
// loading reuses QueryData or QueryData2.
TEST_F(TitleEditorTest, DefinitionsLoadInStoredOrderWithoutDisturbingTheGeneralResults) {
    SaveNewTitle(Def("乙", tkNumber, "0", true, false));
    SaveNewTitle(Def("甲", tkDate, "date()", false, true));
    SaveNewTitle(Def("丙", tkList, "a%#%b%#%"));
    SaveModTitle(Def("乙", tkNumber, "5", true, true), "乙"); // a change keeps the field's place

    // A caller walking QueryData (and QueryData2) keeps its rows while the definitions are read.
    ExecSql(
        "insert into Customer([GUID],TypeID) values ('G1',0)@#@insert into Customer([GUID],TypeID) values "
        "('G2',0)");
    gDbAccess->OpenQuery("select [GUID] from Customer order by [GUID]");
    gDbAccess->OpenQuery2("select count(*) from Customer");
    // After Next, QueryData is on G2, the second of two rows. The later checks expect it still
    // there, not at the end, and QueryData2 still holding the count 2.
    gDbAccess->QueryData->Next();

    const QVector<TTitleDef> defs = LoadTitleDefs();
    ASSERT_EQ(defs.size(), 3);
    struct Expected {
        const char* name;
        int type;
        const char* values;
        bool required, unique;
    } expected[] = {{"乙", tkNumber, "5", true, true},
                    {"甲", tkDate, "date()", false, true},
                    {"丙", tkList, "a%#%b%#%", false, false}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(defs[i].Name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(defs[i].Type, expected[i].type);
        EXPECT_EQ(defs[i].Values, QString::fromUtf8(expected[i].values));
        EXPECT_EQ(defs[i].Required, expected[i].required);
        EXPECT_EQ(defs[i].Unique, expected[i].unique);
    }
    // Only tkNumber fields are number names. The cell-kind map holds just the number and date
    // fields, so the list field 丙 has no entry.
    EXPECT_EQ(TitleNames(), (QStringList{"乙", "甲", "丙"}));
    EXPECT_EQ(NumberTitleNames(), QStringList{"乙"});
    const TFieldCellKinds kinds = TitleCellKinds();
    EXPECT_EQ(kinds.size(), 2);
    EXPECT_EQ(kinds.at(QStringLiteral("乙")), TCellKind::Number);
    EXPECT_EQ(kinds.at(QStringLiteral("甲")), TCellKind::Date);

    ASSERT_FALSE(gDbAccess->QueryData->Eof());
    EXPECT_EQ(gDbAccess->QueryData->Fields(0).AsString(), QStringLiteral("G2"));
    EXPECT_EQ(gDbAccess->QueryData2->Fields(0).AsInteger(), 2);

    TTitleDef d;
    // LoadTitle returns false for a name with no definition and true once one is found.
    EXPECT_FALSE(LoadTitle("丁", d));
    ASSERT_TRUE(LoadTitle("甲", d));
    EXPECT_EQ(d.Type, tkDate);
}
