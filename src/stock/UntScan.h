#pragma once
// Bar-code scans into the stock documents: reading what the scanner typed and finding its goods record.
#include "stock/UntStor.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

// "12*6901234567892" books 12; a code alone books 1. Count is 0 when the text is no scan (empty code, a
// count that is not a whole number above 0).
struct TScan {
    int64_t Count = 0;
    QString Code;
};
TScan ParseScan(const QString& text);

// The user field the shop scans besides 商品编号 ("条码字段"); empty when none is chosen or the chosen field
// no longer exists.
QString BarCodeField();

// Every goods record by 商品编号 and by the bar-code field, read once and looked up per scan in constant
// time, so that scanning stays quick in a file of any size. A code that is some record's 商品编号 finds that
// record before one whose bar code it is.
class TScanIndex {
public:
    void Load(const QString& barField);
    bool Loaded() const { return m_loaded; }
    void Clear();
    // The record scanned, or nullptr.
    const TStorRow* Find(const QString& code) const;
    // A record by its key, or nullptr.
    const TStorRow* FindGuid(const QString& guid) const;

private:
    std::vector<TStorRow> m_rows;
    QHash<QString, int> m_byCode;
    QHash<QString, int> m_byBarCode;
    QHash<QString, int> m_byGuid;
    bool m_loaded = false;
};
