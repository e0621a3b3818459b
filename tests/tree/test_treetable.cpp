// The stored half of a group tree: every statement on a group table, without any window.
#include "common/UException.h"
#include "data/MD.h"
#include "support/TestFixture.h"
#include "tree/TreeTable.h"

#include <algorithm>

namespace {
// The message Add and Rename are expected to raise when the name is already stored under any
// group.
const QString kExists = QStringLiteral("该名称已经存在，请重新输入！");

// Each test drives one TTreeTable and checks its answers against rows written and read directly
// with SQL, so setup can hold states that TTreeTable itself would never write.
class TreeTableTest : public TDataFileTest {
protected:
    // This spelling differs in letter case from the SQL in this file; the first test checks that
    // both spellings reach the same rows.
    TTreeTable table{QStringLiteral("Customertype")};

    // Bypasses TTreeTable and binds the values as parameters, so a test can store any parent,
    // including a missing one, a cycle or a row that is its own parent.
    void Insert(int self, int parent, const QString& name) {
        ExecSql(QStringLiteral("insert into CustomerType(SelfIndex,ParentIndex,TypeName) values (?,?,?)"),
                {self, parent, name});
    }
    // The stored groups, the unnumbered row left out.
    QStringList Stored() {
        // Lines come back in the same self|parent|name form that Text builds, so the two can be
        // compared directly.
        return Rows(QStringLiteral(
            "select SelfIndex,ParentIndex,TypeName from CustomerType where SelfIndex<>0 order by SelfIndex"));
    }
    // Keeps the order of rows as given, so a comparison also checks the order.
    static QStringList Text(const std::vector<TTreeRow>& rows) {
        QStringList text;
        for (const TTreeRow& r : rows)
            text << QStringLiteral("%1|%2|%3").arg(r.SelfIndex).arg(r.ParentIndex).arg(r.TypeName);
        return text;
    }
    // Expects f to raise a plain error with the given message.
    template <class F> static void ExpectError(F f, const QString& message) {
        // Only an EAppError carrying exactly this message passes: returning normally fails, and so
        // does an EDBException, which is caught ahead of EAppError so that a database failure is
        // not taken for a refusal.
        try {
            f();
            ADD_FAILURE() << "no error raised, expected " << message.toStdString();
        } catch (const EDBException& e) {
            ADD_FAILURE() << "database error: " << e.Message().toStdString();
        } catch (const EAppError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    // 饮料(1) > 果汁(2) > 橙汁(4), 饮料 > 茶(3), 零食(5), 橙汁 > 鲜橙(6)
    void Fill() {
        // Gives three levels under 饮料, so deleting 2 must reach 6 through 4.
        Insert(1, 0, QStringLiteral("饮料"));
        Insert(2, 1, QStringLiteral("果汁"));
        Insert(3, 1, QStringLiteral("茶"));
        Insert(4, 2, QStringLiteral("橙汁"));
        Insert(5, 0, QStringLiteral("零食"));
        Insert(6, 4, QStringLiteral("鲜橙"));
    }
};
} // namespace

TEST_F(TreeTableTest, RowsComeInStoredOrderWithoutTheUnnumberedRow) {
    // A new data file holds the row numbered 0 ("未分组"); it is no group.
    EXPECT_TRUE(table.Rows().empty());
    // With no groups the highest index is 0, so the next Add gets 1.
    EXPECT_EQ(table.MaxSelfIndex(), 0);
    // Inserted out of order, and 5 names parent 2 before 2 exists, so Rows must sort by SelfIndex
    // rather than by parent or insertion order.
    Insert(5, 2, QStringLiteral("果汁"));
    Insert(2, 0, QStringLiteral("饮料"));
    Insert(9, 5, QStringLiteral("橙汁"));
    Insert(3, 2, QStringLiteral("茶"));
    EXPECT_EQ(Text(table.Rows()), (QStringList{QStringLiteral("2|0|饮料"), QStringLiteral("3|2|茶"),
                                               QStringLiteral("5|2|果汁"), QStringLiteral("9|5|橙汁")}));
    EXPECT_EQ(table.MaxSelfIndex(), 9);
    // The owner's spelling of the table name reaches the same table.
    EXPECT_EQ(TTreeTable(QStringLiteral("CustomerType")).Rows().size(), 4u);
    // This table is present but holds no groups, so Rows is empty rather than throwing as a
    // missing table does.
    EXPECT_TRUE(TTreeTable(QStringLiteral("NoteType")).Rows().empty());
}

// Each Add takes max(highest stored index, atLeast) + 1: after 9 is stored, atLeast 20 gives 21;
// then atLeast 3 loses to the stored 21, giving 22.
TEST_F(TreeTableTest, AddStoresEveryNameAsTypedAboveEveryIndex) {
    struct Case {
        QString name;
        int parent;
        int atLeast;
        int expectedIndex;
    };
    const Case cases[] = {
        {QStringLiteral("饮料"), 0, 0, 1},
        {QStringLiteral("Men's"), 1, 0, 2},
        {QStringLiteral("a@#@b"), 1, 0, 3},                             // the batch separator
        {QStringLiteral("x'@#@delete from CustomerType@#@'"), 0, 0, 4}, // quotes around it
        {QStringLiteral("'); drop table CustomerType; --"), 2, 0, 5},
        {QStringLiteral(" 饮料"), 0, 0, 6}, // a leading blank makes another name
        {QStringLiteral("Cola"), 0, 0, 7},
        {QStringLiteral("cola"), 0, 0, 8}, // letter case counts
        {QStringLiteral("?"), 0, 0, 9},
        {QStringLiteral("后来者"), 0, 20, 21}, // numbered above what the caller has handed out
        {QStringLiteral("再后来"), 0, 3, 22},  // but never below what is stored
    };
    QStringList expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Every name in the list is new, so case and a leading blank must count as differences.
        EXPECT_FALSE(table.NameExists(c.name));
        const TTreeRow row = table.Add(c.parent, c.name, c.atLeast);
        EXPECT_EQ(row.SelfIndex, c.expectedIndex);
        EXPECT_EQ(row.ParentIndex, c.parent);
        EXPECT_EQ(row.TypeName, c.name);
        EXPECT_TRUE(table.NameExists(c.name));
        expected << QStringLiteral("%1|%2|%3").arg(c.expectedIndex).arg(c.parent).arg(c.name);
    }
    EXPECT_EQ(Stored(), expected);
    EXPECT_EQ(Text(table.Rows()), expected);
}

// 'Men''s' not matching shows that quotes are not doubled in the lookup, and '%' not matching
// shows the name is not used as a pattern.
TEST_F(TreeTableTest, ExistsCheckIsExactAndRefusesTwins) {
    Fill();
    Insert(7, 0, QStringLiteral("Men's"));
    struct Case {
        QString name;
        bool exists;
    };
    const Case cases[] = {
        {QStringLiteral("橙汁"), true},    {QStringLiteral("鲜橙"), true}, // any level
        {QStringLiteral("Men's"), true},   {QStringLiteral("men's"), false},
        {QStringLiteral("Men''s"), false}, {QStringLiteral("橙汁 "), false},
        {QStringLiteral("未分组"), false}, // the unnumbered row is no group
        {QStringLiteral("%"), false},      {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(table.NameExists(c.name), c.exists);
        const QStringList before = Stored();
        if (c.exists) {
            // Group 5 exists, so Rename is refused on the name alone, and neither call may change
            // the stored rows.
            ExpectError([&] { table.Add(0, c.name); }, kExists);
            ExpectError([&] { table.Rename(5, c.name); }, kExists);
            EXPECT_EQ(Stored(), before);
        }
    }
    // Renaming a group to its own name is refused as well.
    ExpectError([&] { table.Rename(5, QStringLiteral("零食")); }, kExists);
}

TEST_F(TreeTableTest, RenameWritesTheNameAsTyped) {
    Fill();
    for (const QString& name :
         {QStringLiteral("Women's 'n' Men's"), QStringLiteral("a@#@b"), QStringLiteral("鲜榨果汁")}) {
        table.Rename(2, name);
        // Index 1 is group 2, because Stored leaves out row 0 and sorts by SelfIndex.
        EXPECT_EQ(Stored().at(1), QStringLiteral("2|1|") + name);
        EXPECT_TRUE(table.NameExists(name));
    }
    EXPECT_FALSE(table.NameExists(QStringLiteral("果汁")));
    EXPECT_EQ(Stored().size(), 6);
}

TEST_F(TreeTableTest, DeleteTakesTheWholeSubtree) {
    struct Case {
        int group;
        QList<int> removed;
        QStringList left;
    };
    const Case cases[] = {
        {6, {6}, {"1|0|饮料", "2|1|果汁", "3|1|茶", "4|2|橙汁", "5|0|零食"}},
        {2, {2, 4, 6}, {"1|0|饮料", "3|1|茶", "5|0|零食"}},
        {1, {1, 2, 3, 4, 6}, {"5|0|零食"}},
        {42, {42}, {"1|0|饮料", "2|1|果汁", "3|1|茶", "4|2|橙汁", "5|0|零食", "6|4|鲜橙"}}, // not stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // Each case starts again from the full tree, because the previous case deleted part of it.
        ExecSql(QStringLiteral("delete from CustomerType where SelfIndex<>0"));
        Fill();
        QList<int> removed = table.DeleteSubtree(c.group);
        // The requested group comes first and the order of the rest is not fixed, so the rest are
        // sorted before comparing; a group that is not stored still comes back as itself.
        EXPECT_EQ(removed.first(), c.group);
        std::sort(removed.begin(), removed.end());
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(Stored(), c.left);
        // The unnumbered row stays.
        EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from CustomerType where SelfIndex=0")), 1);
    }
    // Group 0 is refused with its own message rather than deleted.
    ExpectError([&] { table.DeleteSubtree(0); }, QStringLiteral("不能删除根分组！"));
}

TEST_F(TreeTableTest, DeleteEndsOnParentsInACircle) {
    // Only a damaged table holds these; deleting must still end and take the circle.
    Insert(1, 2, QStringLiteral("甲"));
    Insert(2, 1, QStringLiteral("乙"));
    Insert(3, 3, QStringLiteral("丙"));
    Insert(4, 0, QStringLiteral("丁"));
    // 1 and 2 are each other's parent, so both go, and the walk must stop at ids it has already
    // seen; 3 is its own parent and goes alone.
    EXPECT_EQ(table.DeleteSubtree(1).size(), 2);
    EXPECT_EQ(table.DeleteSubtree(3), QList<int>{3});
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("4|0|丁")});
}

TEST_F(TreeTableTest, PathTextJoinsTheNamesFromTheRoot) {
    Fill();
    // Group 7 is not stored, so the path stops at the root.
    Insert(8, 7, QStringLiteral("孤儿")); // its parent is gone: it hangs under the root
    // A name containing the separator is joined as it is, without escaping, so its path cannot be
    // told apart from two groups.
    Insert(9, 0, QStringLiteral("a->b"));
    const QString root = QStringLiteral("全部商品");
    const std::pair<int, QString> cases[] = {
        {0, QStringLiteral("全部商品")},
        {1, QStringLiteral("全部商品->饮料")},
        {6, QStringLiteral("全部商品->饮料->果汁->橙汁->鲜橙")},
        {8, QStringLiteral("全部商品->孤儿")},
        {9, QStringLiteral("全部商品->a->b")},
        {42, QStringLiteral("全部商品")},
    };
    for (const auto& [group, path] : cases)
        EXPECT_EQ(table.PathText(group, root), path) << group;
    EXPECT_EQ(QLatin1String(PathSeparator), QLatin1String("->"));
}

TEST_F(TreeTableTest, MissingTableIsADatabaseError) {
    TTreeTable missing(QStringLiteral("NoSuchTable"));
    // A missing table surfaces as EDBException, not as a plain refusal.
    EXPECT_THROW(missing.Rows(), EDBException);
    EXPECT_THROW(missing.Add(0, QStringLiteral("x")), EDBException);
    EXPECT_THROW(missing.DeleteSubtree(1), EDBException);
}
