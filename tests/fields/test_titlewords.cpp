// Field names that are words of the SQL language: a field the editor makes works in every goods statement,
// or the editor refuses the name and writes nothing.
#include "common/UException.h"
#include "data/MD.h"
#include "fields/UntTitle.h"
#include "goods/UntCustomer.h"
#include "support/TestFixture.h"

// Opens a result that can hold no rows (where 1=0) only to read Customer's column names; a
// negative FindField result means the column is absent.
class TitleWordsTest : public TDataFileTest {
protected:
    bool CustomerHasColumn(const QString& name) {
        gDbAccess->OpenQuery(QStringLiteral("select * from Customer where 1=0"));
        return gDbAccess->QueryData->FindField(name) >= 0;
    }
};

// SQL keywords must be refused with the identifier message and leave no AppTitle row and no
// Customer column. Other words must be made and then work through the goods page's insert, update
// and select statements. These include words the grammar still knows (Date, Format), a name that
// only starts with a keyword (Onion) and one that contains it (select_1).
TEST_F(TitleWordsTest, AFieldIsUsableInGoodsStatementsOrItsNameIsRefused) {
    const QString ident = QStringLiteral("标题名称只能包含文字、字母、数字和下划线，且不能以数字开头！");
    struct Case {
        const char* name;
        bool made;
    } cases[] = {
        {"select", false}, {"From", false},   {"WHERE", false}, {"order", false}, {"group", false},
        {"by", false},     {"and", false},    {"or", false},    {"not", false},   {"like", false},
        {"On", false},     {"join", false},   {"left", false},  {"Top", false},   {"mod", false},
        {"set", false},    {"values", false}, {"table", false}, {"No", false},    {"in", false},
        {"Off", true},     {"True", true},    {"False", true},  {"Yes", true},    {"Date", true},
        {"Format", true},  {"Size", true},    {"Onion", true},  {"颜色", true},   {"select_1", true},
    };
    // Counts only the names that were made, so each insert gets its own GUID: G1, G2 and so on.
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        QString raised;
        try {
            SaveNewTitle({name, tkText, QString(), false, false});
        } catch (const EAppError& e) {
            raised = e.Message();
        }
        if (!c.made) {
            EXPECT_EQ(raised, ident) << c.name;
            EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from AppTitle where TitleName=?"), {name}), 0)
                << c.name;
            EXPECT_FALSE(CustomerHasColumn(name)) << c.name;
            continue;
        }
        ASSERT_EQ(raised, QString()) << c.name;
        // Inserted, changed and found again through the goods page's own statements.
        const QString guid = QStringLiteral("G%1").arg(++n);
        ExecSql(GoodsInsertSql(guid, 0, QStringLiteral("C"), QStringLiteral("N"), QString(), name,
                               QStringLiteral("'before'")));
        ExecSql(GoodsUpdateSql(guid, 0, QStringLiteral("C"), QStringLiteral("N"), QString(),
                               name + QStringLiteral("='after'")));
        gDbAccess->OpenQuery(GoodsSelectSql(name, 0, name, QStringLiteral("after")));
        TResultSet* rs = gDbAccess->QueryData;
        // One row holding "after" shows that both the insert and the update reached the new
        // column.
        ASSERT_EQ(rs->RecordCount(), 1) << c.name;
        EXPECT_EQ(rs->FieldByName(QStringLiteral("GUID")).AsString(), guid) << c.name;
        EXPECT_EQ(rs->FieldByName(name).AsString(), QStringLiteral("after")) << c.name;
        // Removing the field ends each case with the table as it began, before the next name is
        // tried.
        RemoveTitle(name);
        EXPECT_FALSE(CustomerHasColumn(name)) << c.name;
    }
}
