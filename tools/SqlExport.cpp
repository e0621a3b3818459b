/*
 * Runs a user's select statement and writes its result to a workbook, typing the number and date
 * fields as the program's own export does. It returns 0 on success and 1 on refusal or failure,
 * with the reason on standard error.
 */
#include "SqlExport.h"

#include "common/UException.h"
#include "data/MD.h"
#include "data/WorkbookWriter.h"
#include "fields/UntTitle.h"

#include <QRegularExpression>
#include <cstdio>

int RunSqlExport(const QString& outFile, const QString& sql) {
    // Only the start is checked: leading blanks, then 'select' as a whole word in any case, so '
    // SELECT *' passes but 'selected' does not.
    static const QRegularExpression isSelect(QStringLiteral("^\\s*select\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (!isSelect.match(sql).hasMatch()) {
        std::fprintf(stderr, "--export takes a select statement\n");
        return 1;
    }
    try {
        gDbAccess->OpenQuery(sql);
        const TResultSet& rs = *gDbAccess->QueryData;
        // The user's number and date fields are stored as text; typed as the program's own export types them.
        const TWorkbookStats stats = WriteWorkbook(outFile, rs, SheetColumns(rs, TitleCellKinds()));
        // Overlong cells are still written, and a count of them is reported.
        if (stats.CutCells > 0) std::fprintf(stderr, "%d cells cut to 32767 characters\n", stats.CutCells);
        return 0;
    } catch (const EDBException& e) {
        std::fprintf(stderr, "%s\n%s\n", e.UserMsg.toUtf8().constData(), e.what());
    } catch (const EAppError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
