// What must mean the same on the data file and on a server database: the moment a movement is stamped
// against the period a history asks for, reserved words as field names, and a shop's data moved from its
// file to the server and back.
#include "common/UException.h"
#include "common/UntPublic.h"
#include "data/JetFunctions.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "support/TestFixture.h"

#include <QDateTime>

namespace {

class ServerDataTest : public TDataFileTest {
protected:
    QStringList TableRows(TDatabase& db, const QString& sql) {
        TResultSet rs(&db);
        rs.Open(sql);
        QStringList out;
        for (int r = 0; r < rs.RecordCount(); ++r) {
            QStringList fields;
            for (int c = 0; c < rs.FieldCount(); ++c)
                fields << rs.Text(r, c);
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }
};

} // namespace

// A movement stamped by the database in the very second a period begins or ends belongs to the period, as
// the client writes its bounds (day numbers of 15 significant digits).
TEST_F(ServerDataTest, AMovementStampedInTheBoundarySecondOfAPeriodIsInIt) {
    const QDateTime moments[] = {
        QDateTime(QDate(2024, 6, 1), QTime(0, 0)), QDateTime(QDate(2024, 6, 30), QTime(23, 59, 59)),
        QDateTime(QDate(2024, 6, 15), QTime(13, 7, 41)), QDateTime(QDate(2031, 1, 9), QTime(8, 0, 1))};
    for (const QDateTime& moment : moments) {
        SetNow(moment);
        ExecSql(QStringLiteral("delete from StorIn"));
        ExecSql(QStringLiteral("insert into StorIn (GUID,SL) values ('G',1)"));
        const QString day = NumberToText(DateTimeToDays(moment));
        EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from StorIn where CreateDate>=%1").arg(day)), 1)
            << moment.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from StorIn where CreateDate<=%1").arg(day)), 1)
            << moment.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from StorIn where CreateDate=?"),
                           {DateTimeToDays(moment)}),
                  1);
    }
    SetNow(QDateTime());
}

// Every name is written as a name: words the database reserves are field names like any other.
TEST_F(ServerDataTest, ReservedWordsAreFieldNames) {
    for (const char* word : {"user", "order", "check", "limit"}) {
        const QString name = QLatin1String(word);
        ExecSql(QStringLiteral("alter table Customer add [%1] varchar(100)").arg(name));
        ExecSql(QStringLiteral("insert into Customer (GUID,[%1]) values ('G_%1','值 %1')").arg(name));
        gDbAccess->OpenQuery(QStringLiteral("select [%1] from Customer where GUID='G_%1'").arg(name));
        EXPECT_EQ(gDbAccess->QueryData->FieldByName(name).AsString(), QStringLiteral("值 ") + name);
    }
}

// Text matches with like ignore letter case and read no escape character unless the statement names one;
// iif picks by a comparison or by a -1/0 flag.
TEST_F(ServerDataTest, LikeAndIifMeanWhatTheyMeanOnTheDataFile) {
    ExecSql(QStringLiteral("insert into Customer (GUID,商品名称) values ('G1','Apple\\Pie 100%')"));
    const struct {
        const char* condition;
        int count;
    } cases[] = {{"商品名称 like 'apple%'", 1},
                 {"商品名称 like '%\\pie%'", 1},
                 {"商品名称 like '%100!%' escape '!'", 1},
                 {"商品名称 like 'pie%'", 0},
                 {"not 商品名称 like 'APPLE%'", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(
            QueryInt(
                QStringLiteral("select count(*) from Customer where %1").arg(QString::fromUtf8(c.condition))),
            c.count)
            << c.condition;
    ExecSql(QStringLiteral(
        "insert into Alam (iHour,iMinute,iMonWeek,ReDay,bLook,Remark) values (1,2,0,0,-1,'x')"));
    gDbAccess->OpenQuery(QStringLiteral("select IIF(bLook,'看过的',''),iif(iHour>0,'有','无') from Alam"));
    EXPECT_EQ(gDbAccess->QueryData->Fields(0).AsString(), QStringLiteral("看过的"));
    EXPECT_EQ(gDbAccess->QueryData->Fields(1).AsString(), QStringLiteral("有"));
}

// A shop moves its data file to the server and back: every row of every table comes back as it was.
TEST_F(ServerDataTest, ADataFileMovedToTheServerAndBackIsTheSame) {
    if (!TestingOnServer()) GTEST_SKIP() << "moves a data file to a server: server leg only";
    const QString file = Dir() + QStringLiteral("shop.dat");
    CreateDataFile(file);
    {
        TDatabase db;
        db.Open(file, DatabasePassword());
        db.BeginTrans();
        db.ExecuteBatch({
            QStringLiteral("alter table Customer add 颜色 varchar(100)"),
            QStringLiteral("insert into AppTitle (TitleName,TitleType,TitleValues,Titlebt,Titlewy) values "
                           "('颜色',0,'',0,-1)"),
            QStringLiteral("insert into CustomerType (SelfIndex,ParentIndex,TypeName) values (1,0,'水果')"),
            QStringLiteral("insert into Customer (GUID,TypeID,商品编号,商品名称,库存,备注,颜色) values "
                           "('G1',1,'SP01','苹果',12.5,'it''s','红')"),
            QStringLiteral(
                "insert into Customer (GUID,TypeID,商品编号,商品名称,库存) values ('G2',0,'SP02','梨',-3)"),
            QStringLiteral("insert into StorIn (GUID,SL,CreateDate) values ('G1',5,45444.5)"),
            QStringLiteral("insert into StorOut (GUID,SL,CreateDate) values ('G1',2,45445.25)"),
            QStringLiteral("insert into StorOk (GUID,SL,Oldsl,CreateDate) values ('G2',-3,4,45446.125)"),
            QStringLiteral("insert into NoteType (SelfIndex,ParentIndex,TypeName) values (1,0,'便笺')"),
            QStringLiteral("insert into NoteBook (TypeID,ReMark) values (1,'第一行\n第二行')"),
            QStringLiteral("insert into Alam (iHour,iMinute,iMonWeek,ReDay,AlamDate,ReMark,bLook) values "
                           "(9,30,0,1,45447,'盘点',-1)"),
            QStringLiteral("insert into AlamContext (ReMark) values ('开门')"),
        });
        db.CommitTrans();
    }
    RestoreData(file);
    // the server's counters go on after the rows it got
    ExecSql(QStringLiteral("insert into AlamContext (ReMark) values ('关门')"));
    EXPECT_EQ(QueryInt(QStringLiteral("select max(ID) from AlamContext")), 2);
    ExecSql(QStringLiteral("delete from AlamContext where ID=2"));
    const QString back = Dir() + QStringLiteral("back.dat");
    BackupData(back);
    TDatabase before, after;
    before.Open(file, DatabasePassword());
    after.Open(back, DatabasePassword());
    for (const char* table : {"Customer", "CustomerType", "AppTitle", "StorIn", "StorOut", "StorOk",
                              "NoteType", "NoteBook", "Alam", "AlamContext", "SysSet", "ConnFile"}) {
        const QString sql = QStringLiteral("select * from %1 order by 1,2").arg(QLatin1String(table));
        EXPECT_EQ(TableRows(after, sql), TableRows(before, sql)) << table;
    }
    EXPECT_EQ(TableRows(after, QStringLiteral("select typeof(库存) from Customer order by GUID")),
              QStringList({QStringLiteral("real"), QStringLiteral("integer")}));
}
