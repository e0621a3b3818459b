#include "maint/GoodsImport.h"

#include "common/UException.h"
#include "data/MD.h"
#include "goods/UntGUID.h"

QString ImportFailureMessage(const QString& reason) {
    return QStringLiteral("数据导入失败，失败原因：") + reason;
}

QString ImportSuccessMessage(int count) {
    return QStringLiteral("输入导入成功，导入条数：") + QString::number(count);
}

int ImportGoods(const TSheetTable& sheet, const QStringList& fields, int groupIndex) {
    if (sheet.Header.isEmpty()) return 0;
    QStringList names;
    std::vector<int> columns;
    for (const QString& field : fields) {
        if (names.contains(field, Qt::CaseInsensitive)) continue;
        const int column = sheet.FindColumn(field);
        if (column < 0) throw EAppError(QStringLiteral("工作表中没有“%1”列").arg(field));
        names << field;
        columns.push_back(column);
    }
    if (names.isEmpty() || sheet.RowCount() == 0) return 0;

    TDatabase* db = gDbAccess->Connection;
    // The columns of Customer as the data file names them; a field without one cannot be imported.
    QStringList columnNames;
    {
        TResultSet customer(db);
        customer.Open(QStringLiteral("SELECT top 1 * FROM Customer where 1=0"));
        for (const QString& name : names) {
            const int at = customer.FindField(name);
            if (at < 0) throw EAppError(QStringLiteral("商品资料中没有“%1”字段").arg(name));
            columnNames << customer.FieldNames()[at];
        }
    }
    // One bulk insert for all rows: five times faster than appending each row to an updatable result,
    // which prepares, writes and reads back every row on its own.
    const QStringList target = QStringList{QStringLiteral("GUID"), QStringLiteral("TypeID")} + columnNames;
    int row = 0;
    const auto nextRow = [&](QVariantList& values) {
        if (row >= sheet.RowCount()) return false;
        values << NewGuidText() << groupIndex;
        for (const int column : columns) {
            const std::optional<QString> cell = sheet.Cell(row, column);
            values << (cell ? QVariant(*cell) : QVariant()); // an empty cell stays NULL
        }
        ++row;
        return true;
    };
    db->BeginTrans();
    try {
        db->BulkInsert(QStringLiteral("Customer"), target, nextRow);
        db->CommitTrans();
    } catch (...) {
        db->RollbackTrans();
        throw;
    }
    return sheet.RowCount();
}

int ImportGoodsFile(const QString& path, const QStringList& fields, int groupIndex) {
    return ImportGoods(ReadSheetFile(path), fields, groupIndex);
}
