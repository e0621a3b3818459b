#pragma once
// Changing a goods record while other tills may change it too: the change is written only over the record
// as the dialog read it.
#include "data/MD.h"

#include <QString>
#include <QStringList>
#include <vector>

class TDatabase;

// A goods record as read when its change dialog opened: every column but the stock, which documents move
// and the dialog never writes (a sale at another till does not stop a change of the name).
struct TGoodsSnapshot {
    QString Guid;
    bool Found = false;
    QString Label; // "编号 名称", for messages
    QStringList Names;
    QStringList Values;
};
TGoodsSnapshot ReadGoodsSnapshot(TDatabase& db, const QString& guid);

// Runs batch in one transaction if the record is still as before was read; otherwise writes nothing and
// throws EAppError naming the goods. The record is locked before it is compared, so no till can change it
// between the comparison and the write. An engine failure throws EDBException as a batch does.
void SaveGoodsChange(TDatabase& db, const TGoodsSnapshot& before, const std::vector<TBoundStatement>& batch);
