/*
 * Reads a goods record as a list of column names and values, then later saves a change only if a
 * fresh read of that record still matches the list. The fresh read is taken under the record's
 * lock, inside the save's transaction. ReadGoodsSnapshot runs when the dialog opens, and its
 * result goes back into SaveGoodsChange together with the statements to run. Engine errors from
 * either function come out as EDBException.
 */
#include "goods/UntGoodsEdit.h"

#include "common/UException.h"
#include "data/Engine.h"

namespace {

const QString kStockColumn = QStringLiteral("库存");

// Builds the snapshot from the first row with this GUID, in the select's column order, so two
// reads of an unchanged record give equal lists. When no row matches, Found stays false and the
// lists stay empty.
TGoodsSnapshot Snapshot(TDatabase& db, const QString& guid) {
    TGoodsSnapshot s;
    s.Guid = guid;
    TResultSet rs(&db);
    rs.Open(QStringLiteral("select * from Customer where [GUID]=?"), {guid});
    s.Found = !rs.Eof();
    if (!s.Found) return s;
    for (int c = 0; c < rs.FieldCount(); ++c) {
        const QString name = rs.FieldNames()[c];
        if (name.compare(kStockColumn, Qt::CaseInsensitive) == 0) continue;
        s.Names << name;
        // A null gets a fixed marker instead of its text, so a change between null and a value
        // still shows up in the comparison.
        s.Values << (rs.IsNull(0, c) ? QStringLiteral("\x01null") : rs.Text(0, c));
    }
    s.Label = rs.FieldByName(QStringLiteral("商品编号")).AsString() + QLatin1Char(' ') +
              rs.FieldByName(QStringLiteral("商品名称")).AsString();
    return s;
}

} // namespace

TGoodsSnapshot ReadGoodsSnapshot(TDatabase& db, const QString& guid) {
    try {
        return Snapshot(db, guid);
    } catch (const EEngineError& e) {
        throw EDBException(e.Message(), QStringLiteral("数据库查询错误，请检查！"), QString());
    }
}

void SaveGoodsChange(TDatabase& db, const TGoodsSnapshot& before, const std::vector<TBoundStatement>& batch) {
    try {
        db.BeginTrans();
        try {
            // An update that changes nothing takes the record's lock, so that what is compared is what is
            // overwritten.
            const int64_t locked =
                db.Execute(QStringLiteral("update Customer set TypeID=TypeID where [GUID]=?"), {before.Guid});
            // Zero rows touched means no row has this GUID any more.
            if (locked == 0)
                throw EAppError(
                    QStringLiteral("商品“%1”已被其他收银台删除，不能保存修改。").arg(before.Label));
            const TGoodsSnapshot now = Snapshot(db, before.Guid);
            if (now.Names != before.Names || now.Values != before.Values)
                throw EAppError(
                    QStringLiteral("商品“%1”已被其他收银台修改，请重新打开后再修改。").arg(before.Label));
            for (const TBoundStatement& st : batch)
                db.Execute(st.Sql, st.Params);
            db.CommitTrans();
        } catch (...) {
            // Any failure rolls back, including the EAppError of a mismatch, so no statement of
            // the batch stays written. Only engine errors are turned into EDBException by the
            // outer catch.
            db.RollbackTrans();
            throw;
        }
    } catch (const EEngineError& e) {
        throw EDBException(e.Message(), QStringLiteral("数据库操作失败！"), QString());
    }
}
