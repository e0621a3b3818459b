// Other SQLite clients (the sqlite3 tool, scripts) writing the data file: what they insert carries the day
// numbers the program itself would write.
#include "common/UException.h"
#include "data/BatchText.h"
#include "data/DateSql.h"
#include "data/Engine.h"
#include "data/JetFunctions.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "reminders/UntAlam.h"
#include "support/SqliteTestFile.h"
#include "support/TestFixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <cstring>
#include <sqlite3.h>

namespace {

struct ToolRun {
    int exitCode;
    QString err;
};

ToolRun Sqlite3(const QString& file, const QString& sql) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty()) return {-1, QStringLiteral("the sqlite3 tool is not installed")};
    QProcess p;
    p.start(tool, {file, sql});
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

const QDate kEpoch(1899, 12, 30);

} // namespace

// The stamp written in SQLite's own functions is the program's day number to the bit, for every second of a
// day and on days across the years (inside and outside the range of whole-number arithmetic).
TEST(DayNumberSql, IsTheProgramsDayNumberToTheBit) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = (QStringLiteral("SELECT ") + DayNumberSql(QStringLiteral("?1"))).toUtf8();
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    struct Case {
        QDate day;
        int stride;
    };
    const Case cases[] = {{QDate(2026, 12, 13), 1}, {QDate(2024, 2, 29), 7},  {QDate(1989, 9, 17), 11},
                          {QDate(2079, 6, 5), 11},  {QDate(1989, 9, 16), 13}, {QDate(2079, 6, 6), 13},
                          {QDate(1950, 6, 1), 17},  {QDate(1905, 1, 1), 17},  {QDate(2200, 1, 1), 17},
                          {QDate(1970, 1, 1), 19},  {QDate(1969, 12, 31), 19}};
    int mismatches = 0;
    for (const Case& c : cases) {
        for (int s = 0; s < 86400; s += c.stride) {
            const long long local = (kEpoch.daysTo(c.day) - 25569) * 86400LL + s;
            sqlite3_reset(stmt);
            sqlite3_bind_int64(stmt, 1, local);
            ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
            const double expected = DateTimeToDays(QDateTime(c.day, QTime(0, 0).addSecs(s)));
            if (!SameBits(sqlite3_column_double(stmt, 0), expected) && ++mismatches <= 3)
                ADD_FAILURE() << c.day.toString(Qt::ISODate).toStdString() << " second " << s;
        }
    }
    EXPECT_EQ(mismatches, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// Scripts as the sqlite3 tool reads them: a ";" ends a statement only where it completes one.
TEST(SplitScriptTest, CutsWhereAStatementIsComplete) {
    struct Case {
        QString text;
        QStringList pieces;
    } cases[] = {
        {QStringLiteral("a;\nb;\n"), {QStringLiteral("a"), QStringLiteral("\nb")}},
        {QStringLiteral("x('1;\n2');\ny"), {QStringLiteral("x('1;\n2')"), QStringLiteral("\ny")}},
        {QStringLiteral("x('it''s; so');"), {QStringLiteral("x('it''s; so')")}},
        {QStringLiteral("x([a;b]); y;"), {QStringLiteral("x([a;b])"), QStringLiteral(" y")}},
        {QStringLiteral("-- a; b\nx; /* c; d */ y"),
         {QStringLiteral("-- a; b\nx"), QStringLiteral(" /* c; d */ y")}},
        {QStringLiteral("create trigger t after insert on a begin update b set c=1; end;\nz;"),
         {QStringLiteral("create trigger t after insert on a begin update b set c=1; end"),
          QStringLiteral("\nz")}},
        {QStringLiteral(";;\n  -- only a comment\n"), {}},
        {QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitScript(c.text), c.pieces) << c.text.toStdString();
}

class DataFileClientsTest : public TDataFileTest {};

TEST_F(DataFileClientsTest, SchemaCallsOnlySqlitesOwnFunctions) {
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from sqlite_master where sql like '%jet%'")),
              QStringList(QStringLiteral("0")));
}

// A movement inserted by the sqlite3 tool is stamped with the moment of its insert, as the program stamps.
TEST_F(DataFileClientsTest, Sqlite3ToolStampsMovementsAsTheProgramDoes) {
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-999);
    const ToolRun r =
        Sqlite3(DataFile(), QStringLiteral("INSERT INTO StorIn (GUID,SL) VALUES ('G1',5);"
                                           "INSERT INTO StorOk (GUID,SL,Oldsl) VALUES ('G1',7,5);"));
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* table : {"StorIn", "StorOk"}) {
        gDbAccess->OpenQuery(QStringLiteral("select CreateDate from %1").arg(QLatin1String(table)));
        ASSERT_EQ(gDbAccess->QueryData->RecordCount(), 1) << table;
        const QDateTime stamped = gDbAccess->QueryData->Fields(0).AsDateTime();
        EXPECT_GE(stamped, before) << table;
        EXPECT_LE(stamped, after) << table;
        EXPECT_TRUE(SameBits(gDbAccess->QueryData->Fields(0).AsFloat(), DateTimeToDays(stamped))) << table;
    }
    // the program's own period test (today, from Date()) finds the movement
    EXPECT_EQ(
        Rows(QStringLiteral("select count(*) from StorIn where CreateDate>=Date() and CreateDate<Date()+1")),
        QStringList(QStringLiteral("1")));
}

// Date texts written by the sqlite3 tool into reminders become the day numbers the program makes of them;
// a text that is no date is not turned into one.
TEST_F(DataFileClientsTest, Sqlite3ToolWritesReminderDatesAsTheProgramReadsThem) {
    const QStringList dates = {QStringLiteral("2026-12-14"),
                               QStringLiteral("2024/3/5 9:30"),
                               QStringLiteral("2024.03.05 09:30:15"),
                               QStringLiteral("2024-03-05T23:59:59"),
                               QStringLiteral(" 2050-12-31 00:00:01 "),
                               QStringLiteral("1950-06-01 12:00:00"),
                               QStringLiteral("2024-2-29"),
                               QStringLiteral("45356.25")};
    const QStringList notDates = {QStringLiteral("2024-02-30"), QStringLiteral("2024-13-01"),
                                  QStringLiteral("2024-03-05 24:00"), QStringLiteral("next week")};
    QString script;
    int id = 0;
    for (const QString& text : dates + notDates)
        script += QStringLiteral("INSERT INTO Alam (ID,iHour,iMinute,iMonWeek,ReDay,AlamDate,ReMark) "
                                 "VALUES (%1,8,15,1,0,'%2','提醒%1');")
                      .arg(++id)
                      .arg(text);
    // a change of the date goes the same way
    script += QStringLiteral("UPDATE Alam SET AlamDate='2025-01-02 03:04:05' WHERE ID=2;");
    const ToolRun r = Sqlite3(DataFile(), script);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    id = 0;
    for (const QString& text : dates) {
        ++id;
        bool number = false;
        double expected = text.toDouble(&number);
        if (!number) {
            ASSERT_TRUE(ParseDateText(id == 2 ? QStringLiteral("2025-01-02 03:04:05") : text, expected))
                << text.toStdString();
        }
        gDbAccess->OpenQuery(QStringLiteral("select AlamDate from Alam where ID=%1").arg(id));
        EXPECT_TRUE(gDbAccess->QueryData->IsNumeric(0, 0)) << text.toStdString();
        EXPECT_TRUE(SameBits(gDbAccess->QueryData->Fields(0).AsFloat(), expected)) << text.toStdString();
    }
    for (const QString& text : notDates) {
        ++id;
        EXPECT_EQ(Rows(QStringLiteral("select typeof(AlamDate) from Alam where ID=%1").arg(id)),
                  QStringList(QStringLiteral("text")))
            << text.toStdString();
    }
    // the reminder as the program loads it
    gAlam->Load(QStringLiteral("1"));
    EXPECT_EQ(gAlam->AlamDate, QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    EXPECT_EQ(gAlam->iHour, 8);
    EXPECT_EQ(gAlam->ReMark, QStringLiteral("提醒1"));
}

// A file whose defaults and triggers call the program's functions is rebuilt once at connect: its movements
// keep their numbers, times and counter, and standard tools can then write it.
TEST_F(DataFileClientsTest, AFileOfTheFormerFormatIsUpgradedAtConnect) {
    sqlite3* db = SqliteHandleOf(*gDbAccess->Connection);
    QString former = QStringLiteral("DROP TABLE StorIn;DROP TABLE StorOut;DROP TABLE StorOk;");
    for (const char* table : {"StorIn", "StorOut", "StorOk"})
        former +=
            QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, GUID VARCHAR(36), SL "
                           "NUMBER,%2 CreateDate DATETIME DEFAULT (jet_now()));"
                           "CREATE INDEX %1_Date ON %1(CreateDate);CREATE INDEX %1_GUID ON %1(GUID);")
                .arg(QLatin1String(table),
                     QLatin1String(std::strcmp(table, "StorOk") ? "" : " Oldsl NUMBER,"));
    for (const TDateColumn& c : kDateColumns)
        former +=
            QStringLiteral("DROP TRIGGER IF EXISTS %1_%2_ins;DROP TRIGGER IF EXISTS %1_%2_upd;"
                           "CREATE TRIGGER %1_%2_ins AFTER INSERT ON %1 WHEN typeof(NEW.%2)='text' BEGIN "
                           "UPDATE %1 SET %2=jet_cvdate(NEW.%2) WHERE rowid=NEW.rowid; END;"
                           "CREATE TRIGGER %1_%2_upd AFTER UPDATE OF %2 ON %1 WHEN typeof(NEW.%2)='text' "
                           "BEGIN UPDATE %1 SET %2=jet_cvdate(NEW.%2) WHERE rowid=NEW.rowid; END;")
                .arg(QLatin1String(c.Table), QLatin1String(c.Column));
    former += QStringLiteral("INSERT INTO StorIn (GUID,SL) VALUES ('A',1);"
                             "INSERT INTO StorIn (GUID,SL,CreateDate) VALUES ('B',2,'2024-03-05 09:30:15');"
                             "INSERT INTO StorIn (GUID,SL) VALUES ('C',3);DELETE FROM StorIn WHERE GUID='C';"
                             "INSERT INTO StorOk (GUID,SL,Oldsl,CreateDate) VALUES ('A',4,1,45000.5);"
                             "UPDATE BkMeta SET value='2' WHERE key='schema_version'");
    ASSERT_EQ(sqlite3_exec(db, former.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    const QStringList movements =
        Rows(QStringLiteral("select ID,GUID,SL,CreateDate from StorIn order by ID"));
    ASSERT_EQ(movements.size(), 2);
    ASSERT_EQ(Sqlite3(DataFile(), QStringLiteral("INSERT INTO StorIn (GUID,SL) VALUES ('D',1);")).exitCode,
              1);

    gDbAccess->Connection->Close();
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    EXPECT_EQ(Rows(QStringLiteral("select value from BkMeta where key='schema_version'")),
              QStringList(QString::number(kDataFileFormat)));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from sqlite_master where sql like '%jet%'")),
              QStringList(QStringLiteral("0")));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from sqlite_master where type='index' and tbl_name like "
                                  "'Stor%'")),
              // by GUID, by date and by document number, on each of the three
              QStringList(QStringLiteral("9")));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from sqlite_master where type='trigger'")),
              QStringList(QStringLiteral("8")));
    EXPECT_EQ(Rows(QStringLiteral("select ID,GUID,SL,CreateDate from StorIn order by ID")), movements);
    EXPECT_EQ(Rows(QStringLiteral("select GUID,SL,Oldsl,CreateDate from StorOk")),
              QStringList(QStringLiteral("A|4|1|2023-03-15 12:00:00")));

    gDbAccess->Connection->Close();
    const ToolRun r = Sqlite3(DataFile(), QStringLiteral("INSERT INTO StorIn (GUID,SL) VALUES ('D',1);"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    gDbAccess->Connect();
    // the counter went on after the deleted movement, as before the upgrade
    EXPECT_EQ(Rows(QStringLiteral("select ID from StorIn where GUID='D'")), QStringList(QStringLiteral("4")));
}

// Instructions of the program SQLite compiles for an insert carrying a date text, its triggers included.
int InsertProgramSize(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "EXPLAIN INSERT INTO StorIn (GUID,SL,CreateDate) VALUES ('G',1,'2024-3-5 9:30')",
                           -1, &st, nullptr) != SQLITE_OK)
        return -1;
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++n;
    sqlite3_finalize(st);
    return n;
}

// Every statement of another client that writes a date text compiles the date trigger with it: a file of the
// former format, whose conversion was merged level into level (some 30,000 instructions, a second for a
// hundred inserts), gets the small form at connect, and the texts convert as before.
TEST_F(DataFileClientsTest, TheDateTriggersOfTheFormerFormatAreMadeSmallAtConnect) {
    sqlite3* db = SqliteHandleOf(*gDbAccess->Connection);
    const int small = InsertProgramSize(db);
    QString former;
    for (const TDateColumn& c : kDateColumns)
        former += QStringLiteral("DROP TRIGGER %1_%2_ins;DROP TRIGGER %1_%2_upd;")
                      .arg(QLatin1String(c.Table), QLatin1String(c.Column)) +
                  DateTriggersSql(QLatin1String(c.Table), QLatin1String(c.Column))
                      .remove(QStringLiteral(" LIMIT 1 OFFSET 0"));
    former += QStringLiteral("UPDATE BkMeta SET value='13' WHERE key='schema_version'");
    ASSERT_EQ(sqlite3_exec(db, former.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    const int merged = InsertProgramSize(db);
    EXPECT_GT(merged, 10 * small) << small;

    gDbAccess->Connection->Close();
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    db = SqliteHandleOf(*gDbAccess->Connection);
    EXPECT_EQ(InsertProgramSize(db), small);
    EXPECT_LT(small, 4000);
    EXPECT_EQ(Rows(QStringLiteral("select value from BkMeta where key='schema_version'")),
              QStringList(QString::number(kDataFileFormat)));
    gDbAccess->Connection->Close();
    const ToolRun r =
        Sqlite3(DataFile(), QStringLiteral("INSERT INTO StorOut (GUID,SL,CreateDate) VALUES "
                                           "('G',1,'2024/3/5 9:30'),('H',2,'no date'),('I',3,'');"
                                           "UPDATE StorOut SET CreateDate='2024.03.06' WHERE GUID='H';"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    gDbAccess->Connect();
    EXPECT_EQ(Rows(QStringLiteral("select GUID,typeof(CreateDate),CreateDate from StorOut order by GUID")),
              QStringList({QStringLiteral("G|real|2024-03-05 09:30:00"),
                           QStringLiteral("H|integer|2024-03-06"), QStringLiteral("I|null|")}));
}

// The program's own statements keep their clock and the user's short date form.
TEST_F(DataFileClientsTest, TheProgramStampsWithItsOwnClock) {
    const QDateTime fixed(QDate(2024, 3, 5), QTime(9, 30, 15));
    SetNow(fixed);
    ExecSql(QStringLiteral("insert into StorOut ([GUID],SL) values ('G',2) "));
    gDbAccess->OpenQuery(QStringLiteral("select CreateDate from StorOut"));
    EXPECT_TRUE(SameBits(gDbAccess->QueryData->Fields(0).AsFloat(), DateTimeToDays(fixed)));
    EXPECT_THROW(ExecSql(QStringLiteral("insert into Alam(iHour,iMinute,iMonWeek,ReDay,AlamDate,ReMark) "
                                        "values (1,1,1,0,'next week','x')")),
                 EDBException);
}
