// The login settings in SysSet and the autostart entry.
#include "common/UException.h"
#include "data/MD.h"
#include "maint/AutoStart.h"
#include "maint/UntConfig.h"
#include "support/TestFixture.h"

#include <QDir>
#include <QFile>

class ConfigTest : public TDataFileTest {};

// Each password goes through Save and then a fresh TConfig's Load, so a match shows what was
// stored rather than a field left over in memory. The list covers a quote, leading blanks, SQL
// punctuation, mixed case and the empty string, and each must come back unchanged.
TEST_F(ConfigTest, SavesAndLoadsPasswordsExactlyAsTyped) {
    gConfig->Load();
    EXPECT_FALSE(gConfig->bPass);
    EXPECT_EQ(gConfig->PassWord, QString());
    for (const QString& password : {QStringLiteral("it's"), QStringLiteral(" 前导空格"),
                                    QStringLiteral("a'';--"), QStringLiteral("CaSe"), QString()}) {
        TConfig c;
        // bPass follows whether the password is empty, so the last round, with QString(), saves
        // the off state.
        c.bPass = !password.isEmpty();
        c.PassWord = password;
        c.Save();
        // Both values go into the update as ? placeholders, so no password text ever becomes part
        // of the SQL.
        EXPECT_EQ(c.LastSql, QStringLiteral("update SysSet set bPass=?,[PassWord]=? "));
        TConfig read;
        read.Load();
        EXPECT_EQ(read.bPass, c.bPass);
        EXPECT_EQ(read.PassWord, password);
        EXPECT_EQ(read.LastSql, QStringLiteral("select * from SysSet"));
    }
    // true is stored as the file has always stored it
    TConfig on;
    on.bPass = true;
    on.Save();
    // Reading the raw column instead of calling Load checks the stored form, and true is kept as
    // -1.
    EXPECT_EQ(Rows(QStringLiteral("select bPass from SysSet")), QStringList{QStringLiteral("-1")});
}

// Both fields are set to non-default values first, so the checks prove that Load resets them when
// SysSet has no row.
TEST_F(ConfigTest, ATableWithoutARowReadsAsNoPassword) {
    ExecSql(QStringLiteral("delete from SysSet"));
    TConfig c;
    c.bPass = true;
    c.PassWord = QStringLiteral("x");
    c.Load();
    EXPECT_FALSE(c.bPass);
    EXPECT_TRUE(c.PassWord.isEmpty());
}

// FAIL is reached only if Save returns normally after the table is gone. Otherwise the
// EDBException must carry the generic user message.
TEST_F(ConfigTest, AFailedSaveRaisesTheDatabaseError) {
    ExecSql(QStringLiteral("drop table SysSet"));
    TConfig c;
    c.PassWord = QStringLiteral("p");
    try {
        c.Save();
        FAIL();
    } catch (const EDBException& e) {
        EXPECT_EQ(e.UserMsg, QStringLiteral("数据库操作失败！"));
    }
}

TEST_F(ConfigTest, TheShopNameAndLabelSizesAreKept) {
    gConfig->Load();
    // A new file: no name, an A4 sheet of 3 x 8 labels of 70 x 37 mm, a roll of 50 x 30 mm.
    EXPECT_EQ(gConfig->ShopName, QString());
    EXPECT_FALSE(gConfig->Labels.Roll);
    EXPECT_EQ(gConfig->Labels.SheetWidth, 70);
    EXPECT_EQ(gConfig->Labels.SheetHeight, 37);
    EXPECT_EQ(gConfig->Labels.Columns, 3);
    EXPECT_EQ(gConfig->Labels.Rows, 8);
    EXPECT_EQ(gConfig->Labels.RollWidth, 50);
    EXPECT_EQ(gConfig->Labels.RollHeight, 30);
    TConfig c;
    c.ShopName = QStringLiteral("老王's 五金");
    // The braces fill TLabelLayout in the order the checks below read it: Roll, SheetWidth,
    // SheetHeight, Columns, Rows, RollWidth, RollHeight.
    c.Labels = {true, 52.5, 21.2, 4, 14, 60, 40};
    c.SavePaper();
    TConfig read;
    read.Load();
    EXPECT_EQ(read.ShopName, c.ShopName);
    EXPECT_TRUE(read.Labels.Roll);
    EXPECT_EQ(read.Labels.SheetWidth, 52.5);
    EXPECT_EQ(read.Labels.SheetHeight, 21.2);
    EXPECT_EQ(read.Labels.Columns, 4);
    EXPECT_EQ(read.Labels.Rows, 14);
    EXPECT_EQ(read.Labels.RollWidth, 60);
    EXPECT_EQ(read.Labels.RollHeight, 40);
    // The other settings are untouched.
    EXPECT_FALSE(read.bPass);
}

TEST_F(ConfigTest, LabelSizesThatNoPaperHoldsAreRefused) {
    struct TCase {
        TLabelLayout layout;
        const char* refusal; // null: accepted
    };
    // Worked sizes against A4 at 210 x 297: 3 x 70 = 210 and 8 x 37 = 296 fit, and 4 x 52.5 = 210
    // with 10 x 29.7 = 297 fit exactly. In the refused rows, 3 x 71 = 213 and 8 x 38 = 304 are
    // each over, zero columns is refused, and a width of 10 is under 15. With Roll set, the valid
    // sheet values still pass, so the roll height of 5 or the roll width of 250 is the cause.
    const TCase cases[] = {
        {{false, 70, 37, 3, 8, 50, 30}, nullptr},
        {{false, 52.5, 29.7, 4, 10, 50, 30}, nullptr},
        {{false, 71, 37, 3, 8, 50, 30}, "3列×8行的标签放不进A4纸(210×297毫米),请减小标签尺寸或行列数!"},
        {{false, 70, 38, 3, 8, 50, 30}, "3列×8行的标签放不进A4纸(210×297毫米),请减小标签尺寸或行列数!"},
        {{false, 70, 37, 0, 8, 50, 30}, "每张标签纸至少一行一列!"},
        {{false, 10, 37, 3, 8, 50, 30}, "标签太小,宽度至少15毫米,高度至少10毫米!"},
        {{true, 70, 37, 3, 8, 50, 5}, "标签太小,宽度至少15毫米,高度至少10毫米!"},
        {{true, 70, 37, 3, 8, 250, 30}, "卷筒标签的尺寸太大!"},
    };
    for (const TCase& c : cases) {
        try {
            CheckLabelLayout(c.layout);
            // This line runs only when nothing was thrown, so the case must expect acceptance. A
            // refusal of an accepted case fails instead, by comparing its message with the empty
            // string.
            EXPECT_EQ(c.refusal, nullptr);
        } catch (const EAppError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.refusal ? c.refusal : ""));
        }
    }
}

// The paper columns are dropped and the connection is reopened through ReconnectFromFormat. The
// connect must add those columns back while keeping the existing password and bar code field.
TEST_F(ConfigTest, AnOlderFileGetsThePaperSettingsAtConnect) {
    ExecSql(QStringLiteral("update SysSet set bPass=-1,[PassWord]='p',BarCodeField='条码'"));
    for (const char* column : {"ShopName", "LabelRoll", "LabelWidth", "LabelHeight", "LabelCols", "LabelRows",
                               "RollWidth", "RollHeight"})
        RunEngineSql(QStringLiteral("ALTER TABLE SysSet DROP COLUMN ") + QLatin1String(column));
    ASSERT_NO_FATAL_FAILURE(ReconnectFromFormat(10));
    // In the expected row, ShopName is empty between two bars, and the label fields take the same
    // values a new file gets.
    EXPECT_EQ(
        Rows(QStringLiteral("select bPass,PassWord,BarCodeField,ShopName,LabelRoll,LabelWidth,LabelHeight,"
                            "LabelCols,LabelRows,RollWidth,RollHeight from SysSet")),
        QStringList(QStringLiteral("-1|p|条码||0|70|37|3|8|50|30")));
}

// Entry is the desktop file expected in the fixture folder's config/autostart. Read gives an empty
// string when the file is missing, and Write makes the folder first so the tests can plant
// hand-written entries.
class AutoStartTest : public TEmptyFolderTest {
protected:
    QString Name() const { return QStringLiteral("仓库管理软件-Quvaro软件"); }
    QString Entry() const {
        return Dir() + QStringLiteral("config/autostart/仓库管理软件-Quvaro软件.desktop");
    }
    QString Read() const {
        QFile f(Entry());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void Write(const QString& text) {
        QDir().mkpath(Dir() + QStringLiteral("config/autostart"));
        QFile f(Entry());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
};

TEST_F(AutoStartTest, TheEntryFollowsTheConfigFolder) {
    // The first check shows the entry lives under Dir()'s config folder. After that, a relative
    // XDG_CONFIG_HOME is ignored just like an unset one, and both fall back to the home .config.
    EXPECT_EQ(AutoStartFile(Name()), Entry());
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(AutoStartDir(), QDir::homePath() + QStringLiteral("/.config/autostart/"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(AutoStartDir(), QDir::homePath() + QStringLiteral("/.config/autostart/"));
}

TEST_F(AutoStartTest, OnWritesTheEntryAndOffRemovesIt) {
    const QString exe = QStringLiteral("/opt/bookkeep/bin/bookkeep");
    EXPECT_FALSE(IsAutoStart(Name(), exe));
    SetAutoStart(Name(), exe, true);
    EXPECT_TRUE(IsAutoStart(Name(), exe));
    const QString text = Read();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=/opt/bookkeep/bin/bookkeep\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=仓库管理软件-Quvaro软件\n")));
    // written twice, still one entry
    SetAutoStart(Name(), exe, true);
    // Enabling a second time must overwrite the same file, so exactly one file remains in the
    // folder.
    EXPECT_EQ(QDir(Dir() + QStringLiteral("config/autostart")).entryList(QDir::Files).size(), 1);
    SetAutoStart(Name(), exe, false);
    EXPECT_FALSE(QFile::exists(Entry()));
    EXPECT_FALSE(IsAutoStart(Name(), exe));
    // off without an entry is no error
    SetAutoStart(Name(), exe, false);
}

TEST_F(AutoStartTest, OnlyAnEntryForThisVeryPathCountsAsOn) {
    const QString exe = QStringLiteral("/home/u/仓库 管理/bookkeep");
    SetAutoStart(Name(), exe, true);
    // a path with a blank is quoted so that the session can run it, and still reads back as this path
    EXPECT_TRUE(Read().contains(QStringLiteral("\nExec=\"/home/u/仓库 管理/bookkeep\"\n")));
    EXPECT_TRUE(IsAutoStart(Name(), exe));
    // A prefix of the path, ending at the blank, must not count. This shows the quoted Exec value
    // is matched as one whole path.
    EXPECT_FALSE(IsAutoStart(Name(), QStringLiteral("/home/u/仓库")));

    // Only an Exec line inside a [Desktop Entry] group counts. It may have blanks around the
    // equals sign, but it must name exactly the given path with nothing after it.
    const struct {
        const char* text;
        bool on;
    } cases[] = {
        {"[Desktop Entry]\nExec=/usr/bin/bookkeep\n", true},
        {"[Desktop Entry]\nExec = /usr/bin/bookkeep\n", true},
        {"[Desktop Entry]\nExec=/old/place/bookkeep\n", false},        // the program was moved
        {"[Desktop Entry]\nExec=/usr/bin/bookkeep --hidden\n", false}, // arguments: not ours
        {"[Desktop Entry]\nName=x\n", false},
        {"[Other]\nExec=/usr/bin/bookkeep\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        Write(QString::fromUtf8(c.text));
        EXPECT_EQ(IsAutoStart(Name(), QStringLiteral("/usr/bin/bookkeep")), c.on) << c.text;
    }
}

TEST_F(AutoStartTest, AFolderThatCannotBeWrittenFailsSilently) {
    // a file where the config folder should be: nothing can be made below it
    QFile blocker(Dir() + QStringLiteral("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // mkpath cannot go below a plain file, so enabling writes nothing and does not throw.
    // IsAutoStart then reads false, and disabling also completes without an error.
    SetAutoStart(Name(), QStringLiteral("/usr/bin/bookkeep"), true);
    EXPECT_FALSE(IsAutoStart(Name(), QStringLiteral("/usr/bin/bookkeep")));
    SetAutoStart(Name(), QStringLiteral("/usr/bin/bookkeep"), false);
}
