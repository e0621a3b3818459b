#include "common/UException.h"
#include "data/Schema.h"
#include "data/sqlite/SqliteInternal.h"

void UpgradeDataFile(sqlite3* db, int fromVersion) {
    // Each step brings a file of one format to the next; all of them and the new number in one transaction.
    // Steps that look at the file see it as it is before any of them runs.
    TSqliteCatalog catalog(db);
    const std::vector<TSchemaStep>& steps = SchemaSteps();
    const int last = steps.empty() ? 0 : steps.back().version;
    if (fromVersion >= last) return;
    QByteArray sql = "BEGIN;";
    for (const TSchemaStep& step : steps)
        if (step.version > fromVersion) sql += StepSql(step, catalog).toUtf8() + ';';
    sql += QStringLiteral("UPDATE BkMeta SET value='%1' WHERE key='schema_version';COMMIT;")
               .arg(last)
               .toLatin1();
    char* msg = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        const QString error = QString::fromUtf8(msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw EEngineError(error);
    }
}
