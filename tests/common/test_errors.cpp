// The application-wide handler, the message functions and the daily log.
#include "common/UException.h"
#include "common/UntPublic.h"
#include "data/MD.h"
#include "support/SqliteTestFile.h"
#include "support/TestFixture.h"
#include "tree/TreeTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {
// Joins dir and the day's name directly, so dir must end with its separator. A file that cannot be
// opened reads as "<missing>", so a comparison fails rather than matching empty text.
QString ReadLog(const QString& dir, const QString& day) {
    QFile f(dir + QStringLiteral("Log") + day + QStringLiteral(".log"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}
} // namespace

class ErrorsTest : public TDataFileTest {};

// ShowInfo, ShowError and AskYesNo differ by caption, and the question is recorded as
// TMessageKind::Question.
TEST_F(ErrorsTest, MessageFunctionsUseTheirCaptions) {
    ShowInfo(QStringLiteral("i"));
    ShowError(QStringLiteral("e"));
    messages.QueueAnswer(true);
    EXPECT_TRUE(AskYesNo(QStringLiteral("q1")));
    EXPECT_FALSE(AskYesNo(QStringLiteral("q2"))); // unqueued: No, the default button
    // Each AskYesNo shows a box too, so two notices plus two questions make four.
    ASSERT_EQ(messages.shown.size(), 4u);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(messages.shown[1].caption, QStringLiteral("错误"));
    EXPECT_EQ(messages.shown[2].caption, QStringLiteral("确认"));
    EXPECT_EQ(messages.shown[2].kind, TMessageKind::Question);
}

TEST_F(ErrorsTest, DatabaseFailureIsShownWithDetailAndLogged) {
    // The fixed clock decides both the entry's timestamp and the file's name, yyyyMMdd.
    SetNow(QDateTime(QDate(2024, 1, 5), QTime(23, 59, 59)));
    // The reference to the missing table Nope makes the statement fail; Guard catches the failure
    // and shows it, as the assertions below expect.
    Guard([] { ExecSql(QStringLiteral("delete from Customer@#@delete from Nope")); });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("错误"));
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("数据库操作失败！\r\n详细信息：")));
    EXPECT_EQ(gCardException->ErrUserMsg, QStringLiteral("数据库操作失败！"));
    EXPECT_EQ(gCardException->ErrSqlText, QStringLiteral("delete from Customer@#@delete from Nope"));
    const QString log = ReadLog(Dir(), QStringLiteral("20240105"));
    // The entry is the timestamped message, the detail and the statement, followed by an empty
    // fourth part once split on CRLF.
    const QStringList lines = log.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("2024-01-05 23:59:59：数据库操作失败！"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("详细信息：")));
    EXPECT_EQ(lines[2], QStringLiteral("delete from Customer@#@delete from Nope"));
    EXPECT_EQ(lines[3], QString());

    // two seconds later it is another day and another file
    SetNow(QDateTime(QDate(2024, 1, 6), QTime(0, 0, 1)));
    // One second past midnight falls on the next day, so a new file starts.
    Guard([] { gDbAccess->OpenQuery(QStringLiteral("select x from Nope")); });
    EXPECT_TRUE(ReadLog(Dir(), QStringLiteral("20240106"))
                    .startsWith(QStringLiteral("2024-01-06 00:00:01：数据库查询错误，请检查！")));
    // The earlier day's file must be left exactly as it was.
    EXPECT_EQ(ReadLog(Dir(), QStringLiteral("20240105")), log);
}

// A failed group statement goes to the log with the group's number and name in it, not with "?".
TEST_F(ErrorsTest, AFailedBoundBatchIsLoggedWithItsValues) {
    SetNow(QDateTime(QDate(2024, 1, 7), QTime(9, 0, 0)));
    // A trigger that aborts every insert into CustomerType makes Add fail inside SQLite.
    ASSERT_EQ(sqlite3_exec(SqliteHandleOf(*gDbAccess->Connection),
                           "create trigger refuse before insert on CustomerType "
                           "begin select raise(abort,'refused'); end",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    Guard([] { TTreeTable(QStringLiteral("CustomerType")).Add(0, QStringLiteral("O'Neil 饮料")); });
    ASSERT_EQ(messages.shown.size(), 1u);
    const QStringList lines = ReadLog(Dir(), QStringLiteral("20240107")).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("2024-01-07 09:00:00：数据库操作失败！"));
    // The logged statement carries the name as a literal with its apostrophe doubled, rather than
    // a ? placeholder.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("'O''Neil 饮料'"))) << lines[2].toStdString();
    EXPECT_FALSE(lines[2].contains(QLatin1Char('?'))) << lines[2].toStdString();
}

TEST_F(ErrorsTest, PlainErrorsAndAbort) {
    Guard([] { throw EAppError(QStringLiteral("密码输入错误!")); });
    // Abort() shows nothing and the runtime_error shows its what() text; none of the three writes
    // a log file.
    Guard([] { Abort(); });
    Guard([] { throw std::runtime_error("boom"); });
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("密码输入错误!"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("boom"));
    EXPECT_TRUE(QDir(Dir()).entryList({QStringLiteral("Log*.log")}).isEmpty());
}

TEST_F(ErrorsTest, EntriesAppendAndKeepTheirLines) {
    SetNow(QDateTime(QDate(2024, 2, 1), QTime(8, 0, 0)));
    WriteLog(QStringLiteral("数据恢复！"));
    // A message with its own CRLF is written as is, with only its first line stamped.
    WriteLog(QStringLiteral("a\r\nb"));
    EXPECT_EQ(ReadLog(Dir(), QStringLiteral("20240201")),
              QStringLiteral("2024-02-01 08:00:00：数据恢复！\r\n2024-02-01 08:00:00：a\r\nb\r\n"));
}

TEST_F(ErrorsTest, UnwritableLogIsIgnored) {
    // a folder standing where the day's log would go makes it unwritable, whatever the user's rights
    SetNow(QDateTime(QDate(2024, 2, 2), QTime(8, 0, 0)));
    ASSERT_TRUE(QDir().mkpath(Dir() + QStringLiteral("Log20240202.log")));
    // The message still shows with its detail, and the folder is left in place.
    ShowErrorDetail(QStringLiteral("m"), QStringLiteral("d"), QStringLiteral("select 1"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("m\r\n详细信息：d"));
    EXPECT_TRUE(QFileInfo(Dir() + QStringLiteral("Log20240202.log")).isDir());
}

TEST_F(ErrorsTest, AppDirEndsWithSeparator) {
    // A path without a trailing slash gets one added.
    SetAppDir(QStringLiteral("/tmp/x"));
    EXPECT_EQ(AppDir(), QStringLiteral("/tmp/x/"));
}
