#include "data/Schema.h"

#include "common/UException.h"
#include "data/DateSql.h"
#include "data/DbBackend.h"
#include "data/Engine.h"
#include "data/MD.h"
#include "data/pg/PgSchema.h"

namespace {

// The movement tables; their time stamp is the column's default, so a row inserted by any client carries it.
QString MovementTableSql(const QString& name, bool withOldCount) {
    return QLatin1String("CREATE TABLE ") + name +
           QLatin1String(" (ID INTEGER PRIMARY KEY AUTOINCREMENT, GUID VARCHAR(36), SL NUMBER,") +
           QLatin1String(withOldCount ? " Oldsl NUMBER," : "") +
           QLatin1String(" CreateDate DATETIME DEFAULT ") + NowDayNumberSql() + QLatin1String(");");
}

QString MovementIndexesSql(const QString& name) {
    return QLatin1String("CREATE INDEX ") + name + QLatin1String("_Date ON ") + name +
           QLatin1String("(CreateDate);CREATE INDEX ") + name + QLatin1String("_GUID ON ") + name +
           QLatin1String("(GUID);");
}

// Date-time columns hold day numbers; a date text written into one becomes its day number.
QString AllDateTriggersSql() {
    QString sql;
    for (const TDateColumn& c : kDateColumns)
        sql += DateTriggersSql(QLatin1String(c.Table), QLatin1String(c.Column));
    return sql;
}

// 2 -> 3: defaults and triggers in SQLite's own functions, so that other SQLite clients can write the file.
// A column's default cannot be altered, so each movement table is made anew with its rows and counter.
QString DropDateTriggersSql() {
    QString sql;
    for (const TDateColumn& c : kDateColumns)
        sql += QStringLiteral("DROP TRIGGER IF EXISTS %1_%2_ins;DROP TRIGGER IF EXISTS %1_%2_upd;")
                   .arg(QLatin1String(c.Table), QLatin1String(c.Column));
    return sql;
}

QString OwnFunctionsStep() {
    QString sql = DropDateTriggersSql();
    for (const char* table : {"StorIn", "StorOut", "StorOk"}) {
        const QString name = QLatin1String(table);
        const QString fresh = QLatin1String("bk_new_") + name;
        const QString columns = name == QLatin1String("StorOk")
                                    ? QStringLiteral("ID,GUID,SL,Oldsl,CreateDate")
                                    : QStringLiteral("ID,GUID,SL,CreateDate");
        sql += MovementTableSql(fresh, name == QLatin1String("StorOk")) +
               QStringLiteral("INSERT INTO %1 (%3) SELECT %3 FROM %2;"
                              "DELETE FROM sqlite_sequence WHERE name='%1';"
                              "INSERT INTO sqlite_sequence(name,seq) SELECT '%1',seq FROM sqlite_sequence "
                              "WHERE name='%2';"
                              "DROP TABLE %2;ALTER TABLE %1 RENAME TO %2;")
                   .arg(fresh, name, columns) +
               MovementIndexesSql(name);
    }
    return sql + AllDateTriggersSql();
}

// Upgrade steps that add a column skip it where the file already has it.
QString AddColumnStep(ICatalog& catalog, const char* table, const QString& column,
                      const QString& definition) {
    if (catalog.HasColumn(QLatin1String(table), column)) return QString();
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(QLatin1String(table), column, definition);
}

// 4 -> 5: the shop may forbid stock out of more than is in stock; files made before allowed it.
QString NoNegativeStep(ICatalog& catalog) {
    return AddColumnStep(catalog, "SysSet", QStringLiteral("bNoNegative"),
                         QStringLiteral("BOOLEAN DEFAULT 0"));
}

// 5 -> 6: goods get a minimum stock. A shop that made a user field of that name keeps its values: the text
// column is renamed away, whole numbers move into the new column, any other text is kept in 备注, and the
// field's definition goes, so the name is one column.
QString MinStockStep(ICatalog& catalog) {
    const QString drop = QStringLiteral("DELETE FROM AppTitle WHERE TitleName='最低库存';");
    const QString add = QStringLiteral("ALTER TABLE Customer ADD COLUMN 最低库存 INTEGER DEFAULT 0;");
    if (!catalog.HasColumn(QStringLiteral("Customer"), QStringLiteral("最低库存"))) return add + drop;
    const QString old = QStringLiteral("trim(coalesce(bk_old_最低库存,''))");
    const QString whole = QStringLiteral("(%1 GLOB '[0-9]*' AND NOT %1 GLOB '*[^0-9]*')").arg(old);
    return QStringLiteral("ALTER TABLE Customer RENAME COLUMN 最低库存 TO bk_old_最低库存;") + add +
           QStringLiteral(
               "UPDATE Customer SET 最低库存=CAST(%1 AS INTEGER) WHERE %2;"
               "UPDATE Customer SET 备注=coalesce(备注,'')||CASE WHEN coalesce(备注,'')='' THEN '' "
               "ELSE ' ' END||'最低库存: '||%1 WHERE %1<>'' AND NOT %2;"
               "ALTER TABLE Customer DROP COLUMN bk_old_最低库存;")
               .arg(old, whole) +
           drop;
}

// 6 -> 7: the user field the shop scans as its bar code; none in older files.
QString BarCodeFieldStep(ICatalog& catalog) {
    return AddColumnStep(catalog, "SysSet", QStringLiteral("BarCodeField"),
                         QStringLiteral("TEXT DEFAULT ''"));
}

// A price column of the goods. A shop that made a user field of that name keeps it: numbers move into the
// new column; any other text stays where it was, in the field renamed "原" + name, and is listed in
// UpgradeNotes for the owner to see. A field left with nothing loses its definition.
QString GoodsPriceColumn(ICatalog& catalog, const QString& name) {
    const QString add = QStringLiteral("ALTER TABLE Customer ADD COLUMN %1 CURRENCY;").arg(name);
    if (!catalog.HasColumn(QStringLiteral("Customer"), name)) return add;
    QString kept = QStringLiteral("原") + name;
    for (int n = 2; catalog.HasColumn(QStringLiteral("Customer"), kept); ++n)
        kept = QStringLiteral("原%1%2").arg(name).arg(n);
    const QString text = QStringLiteral("trim(coalesce(%1,''))").arg(kept);
    const QString number = QStringLiteral("(%1<>'' AND %1 NOT GLOB '*[^0-9.+-]*' AND %1 GLOB '*[0-9]*' AND "
                                          "%1 NOT GLOB '*.*.*' AND %1 NOT GLOB '?*[+-]*')")
                               .arg(text);
    return QStringLiteral("ALTER TABLE Customer RENAME COLUMN %1 TO %2;").arg(name, kept) + add +
           QStringLiteral("UPDATE Customer SET %1=round(CAST(%3 AS REAL),4) WHERE %4;"
                          "UPDATE Customer SET %2=NULL WHERE %4 OR %3='';"
                          "INSERT INTO UpgradeNotes (Note) SELECT '商品“'||coalesce(商品编号,'')||' '||"
                          "coalesce(商品名称,'')||'”的%1“'||%2||'”不是数字，未转入%1，保留在字段“%2”中。' "
                          "FROM Customer WHERE %2 IS NOT NULL;"
                          "UPDATE AppTitle SET TitleName='%2' WHERE TitleName='%1' AND "
                          "EXISTS (SELECT 1 FROM Customer WHERE %2 IS NOT NULL);"
                          "DELETE FROM AppTitle WHERE TitleName='%1';")
               .arg(name, kept, text, number);
}

// 7 -> 8: goods carry a purchase and a sale price, every movement its unit price (none on older rows), and
// the notes an upgrade leaves for the owner get their table.
QString PricesStep(ICatalog& catalog) {
    QString sql;
    if (!catalog.HasColumn(QStringLiteral("UpgradeNotes"), QStringLiteral("Note")))
        sql += QStringLiteral("CREATE TABLE UpgradeNotes (Note TEXT, bShown BOOLEAN DEFAULT 0);");
    sql +=
        GoodsPriceColumn(catalog, QStringLiteral("进价")) + GoodsPriceColumn(catalog, QStringLiteral("售价"));
    for (const char* table : {"StorIn", "StorOut", "StorOk"})
        sql += AddColumnStep(catalog, table, QStringLiteral("单价"), QStringLiteral("CURRENCY"));
    return sql;
}

// 8 -> 9: every booking is a numbered document and its movement rows carry the number. The unique number
// is what keeps two tills from giving the same one; a document is voided at most once.
QString BillsStep(ICatalog& catalog) {
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS Bills (BillNo TEXT NOT NULL, Kind TEXT, "
                                 "CreateDate DATETIME, Operator TEXT,"
                                 " ReMark TEXT, VoidOf TEXT, VoidedBy TEXT);"
                                 "CREATE UNIQUE INDEX IF NOT EXISTS Bills_BillNo ON Bills(BillNo);"
                                 "CREATE UNIQUE INDEX IF NOT EXISTS Bills_VoidOf ON Bills(VoidOf);"
                                 "CREATE INDEX IF NOT EXISTS Bills_Date ON Bills(CreateDate);");
    for (const char* table : {"StorIn", "StorOut", "StorOk"})
        sql +=
            AddColumnStep(catalog, table, QStringLiteral("BillNo"), QStringLiteral("TEXT")) +
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1_BillNo ON %1(BillNo);").arg(QLatin1String(table));
    return sql;
}

// 10 -> 11: what goes on paper: the shop's name on documents, and the label sheet and roll sizes in
// millimetres (an A4 sheet of 3 x 8 labels of 70 x 37, a roll of 50 x 30).
QString PaperStep(ICatalog& catalog) {
    struct TColumn {
        const char* name;
        const char* definition;
    };
    static const TColumn columns[] = {
        {"ShopName", "TEXT DEFAULT ''"},     {"LabelRoll", "BOOLEAN DEFAULT 0"},
        {"LabelWidth", "NUMBER DEFAULT 70"}, {"LabelHeight", "NUMBER DEFAULT 37"},
        {"LabelCols", "INTEGER DEFAULT 3"},  {"LabelRows", "INTEGER DEFAULT 8"},
        {"RollWidth", "NUMBER DEFAULT 50"},  {"RollHeight", "NUMBER DEFAULT 30"},
    };
    QString sql;
    for (const TColumn& c : columns)
        sql += AddColumnStep(catalog, "SysSet", QLatin1String(c.name), QLatin1String(c.definition));
    return sql;
}

// 11 -> 12: the movement tables' date and goods indexes also hold the quantity and the price, and the goods'
// prices have an index holding their stock and group, so that sums over a period, per goods record or per
// group read the indexes alone and no table row. The movement indexes keep their names and, with the row's
// ID next, the order of rows they gave (a document's rows of one moment stay in the order they were entered).
QString SumIndexesStep(ICatalog&) {
    QString sql;
    for (const char* table : {"StorIn", "StorOut", "StorOk"})
        sql += QStringLiteral(
                   "DROP INDEX IF EXISTS %1_Date;CREATE INDEX %1_Date ON %1(CreateDate,ID,SL,单价);"
                   "DROP INDEX IF EXISTS %1_GUID;CREATE INDEX %1_GUID ON %1(GUID,ID,CreateDate,SL,单价);")
                   .arg(QLatin1String(table));
    return sql + QStringLiteral("CREATE INDEX IF NOT EXISTS Customer_Price ON Customer(进价,库存,TypeID);");
}

// 13 -> 14: the date triggers made anew in their smaller form (the same conversion), so that a statement of
// another client that fires one is compiled in a fraction of the time.
QString SmallDateTriggersStep(ICatalog&) {
    return DropDateTriggersSql() + AllDateTriggersSql();
}

// The date triggers of the first format, in the program's own functions (made anew in SQLite's own by the
// third step).
QString FirstFormatDateTrigger(const char* table, const char* column) {
    return QStringLiteral(
               "CREATE TRIGGER %1_%2_ins AFTER INSERT ON %1 WHEN typeof(NEW.%2)='text' BEGIN "
               "UPDATE %1 SET %2=jet_cvdate(NEW.%2) WHERE rowid=NEW.rowid; END;"
               "CREATE TRIGGER %1_%2_upd AFTER UPDATE OF %2 ON %1 WHEN typeof(NEW.%2)='text' BEGIN "
               "UPDATE %1 SET %2=jet_cvdate(NEW.%2) WHERE rowid=NEW.rowid; END;")
        .arg(QLatin1String(table), QLatin1String(column));
}

const QByteArray& OwnFunctionsSql() {
    static const QByteArray sql = OwnFunctionsStep().toUtf8();
    return sql;
}

// The tables of the first format, with their defaults, counters and the rows a new file must hold.
const QByteArray& FirstFormatSql() {
    static const QByteArray sql =
        (QStringLiteral(
             "CREATE TABLE Customer ("
             " GUID VARCHAR(36), TypeID INTEGER DEFAULT 0, 商品编号 TEXT, 商品名称 TEXT,"
             " 库存 NUMBER DEFAULT 0, 备注 TEXT);"
             "CREATE INDEX Customer_GUID ON Customer(GUID);"
             "CREATE INDEX Customer_TypeID ON Customer(TypeID);"
             "CREATE TABLE CustomerType (SelfIndex INTEGER, ParentIndex INTEGER, TypeName TEXT);"
             "CREATE INDEX CustomerType_SelfIndex ON CustomerType(SelfIndex);"
             "CREATE TABLE NoteType (SelfIndex INTEGER, ParentIndex INTEGER, TypeName TEXT);"
             "CREATE TABLE AppTitle (TitleName VARCHAR(10), TitleType INTEGER, TitleValues TEXT,"
             " Titlebt BOOLEAN DEFAULT 0, Titlewy BOOLEAN DEFAULT 0);"
             "CREATE TABLE StorIn (ID INTEGER PRIMARY KEY AUTOINCREMENT, GUID VARCHAR(36), SL NUMBER,"
             " CreateDate DATETIME DEFAULT (jet_now()));"
             "CREATE TABLE StorOut (ID INTEGER PRIMARY KEY AUTOINCREMENT, GUID VARCHAR(36), SL NUMBER,"
             " CreateDate DATETIME DEFAULT (jet_now()));"
             "CREATE TABLE StorOk (ID INTEGER PRIMARY KEY AUTOINCREMENT, GUID VARCHAR(36), SL NUMBER, Oldsl "
             "NUMBER,"
             " CreateDate DATETIME DEFAULT (jet_now()));"
             "CREATE INDEX StorIn_Date ON StorIn(CreateDate);"
             "CREATE INDEX StorOut_Date ON StorOut(CreateDate);"
             "CREATE INDEX StorOk_Date ON StorOk(CreateDate);"
             "CREATE INDEX StorIn_GUID ON StorIn(GUID);"
             "CREATE INDEX StorOut_GUID ON StorOut(GUID);"
             "CREATE INDEX StorOk_GUID ON StorOk(GUID);"
             "CREATE TABLE NoteBook (TypeID INTEGER, ReMark TEXT);"
             "CREATE TABLE Alam (ID INTEGER PRIMARY KEY AUTOINCREMENT, iHour INTEGER, iMinute INTEGER,"
             " iMonWeek INTEGER, ReDay INTEGER, AlamDate DATETIME, ReMark TEXT, bLook BOOLEAN DEFAULT 0);"
             "CREATE TABLE AlamContext (ID INTEGER PRIMARY KEY AUTOINCREMENT, ReMark TEXT);"
             "CREATE TABLE SysSet (bPass BOOLEAN DEFAULT 0, PassWord TEXT DEFAULT '');"
             "CREATE TABLE ConnFile (ID INTEGER PRIMARY KEY AUTOINCREMENT, FileName TEXT, ReMark TEXT);") +
         FirstFormatDateTrigger("StorIn", "CreateDate") + FirstFormatDateTrigger("StorOut", "CreateDate") +
         FirstFormatDateTrigger("StorOk", "CreateDate") + FirstFormatDateTrigger("Alam", "AlamDate") +
         QStringLiteral("INSERT INTO CustomerType (SelfIndex, ParentIndex, TypeName) VALUES (0, 0, '未分组');"
                        "INSERT INTO SysSet (bPass, PassWord) VALUES (0, '');"))
            .toUtf8();
    return sql;
}

} // namespace

const std::vector<TSchemaStep>& SchemaSteps() {
    static const std::vector<TSchemaStep> steps = {
        {1, FirstFormatSql().constData(), nullptr, PgFirstFormat},
        // The movements are joined to their goods by GUID.
        {2,
         "CREATE INDEX IF NOT EXISTS StorIn_GUID ON StorIn(GUID);"
         "CREATE INDEX IF NOT EXISTS StorOut_GUID ON StorOut(GUID);"
         "CREATE INDEX IF NOT EXISTS StorOk_GUID ON StorOk(GUID);",
         nullptr, PgGoodsIndexes},
        {3, OwnFunctionsSql().constData(), nullptr, PgNothingToDo},
        // Goods without a group are listed through the root row, which clearing used to delete.
        {4,
         "INSERT INTO CustomerType (SelfIndex, ParentIndex, TypeName) SELECT 0, 0, '未分组' "
         "WHERE NOT EXISTS (SELECT 1 FROM CustomerType WHERE SelfIndex=0);",
         nullptr, PgRootGroup},
        {5, nullptr, NoNegativeStep, PgNoNegative},
        {6, nullptr, MinStockStep, PgMinStock},
        {7, nullptr, BarCodeFieldStep, PgBarCodeField},
        {8, nullptr, PricesStep, PgPrices},
        {9, nullptr, BillsStep, PgBills},
        // The id of every booking, so that one whose commit went unanswered is never booked twice.
        {10, "CREATE TABLE IF NOT EXISTS BkBatch (ID TEXT PRIMARY KEY, CreateDate DATETIME);", nullptr,
         PgBatchIds},
        {11, nullptr, PaperStep, PgPaper},
        // 11 -> 12: a data file numbers its rows itself and registers its own functions; a server keeps the
        // field definitions' order in a column and gets its functions (totals by its own sum()) anew with
        // every upgrade.
        {12, "", nullptr, PgTitleOrder},
        // 12 -> 13: the movement indexes also hold what the report sums, and the goods get one by price.
        {13, nullptr, SumIndexesStep, PgSumIndexes},
        // 13 -> 14: a data file's date triggers in a smaller form; the server converts dates in its own type.
        {14, nullptr, SmallDateTriggersStep, PgNothingToDo},
    };
    return steps;
}

QString StepSql(const TSchemaStep& step, ICatalog& catalog) {
    return step.build ? step.build(catalog) : QString::fromUtf8(step.sqlite);
}

void CreateDataFile(const QString& path) {
    TDatabase::CreateFile(path, DatabasePassword());
}
