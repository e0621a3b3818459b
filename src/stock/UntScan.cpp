/*
 * Turns scanner text into a count and a code, reads which user field holds bar codes, and indexes
 * every goods record for quick lookup per scan. TScanIndex::Load reads Customer once into m_rows.
 * Three hashes map code, bar code and GUID to positions in m_rows. Find and FindGuid return
 * pointers into m_rows, which stay valid only until the next Clear or Load.
 */
#include "stock/UntScan.h"

#include "data/MD.h"
#include "fields/UntTitle.h"

// "12*690" gives count 12 and code "690". " 690 " gives 1. An empty text gives 0. "0*x", "a*x" and
// "5*" give 0. Only the first star splits, so "2*3*4" books 2 of "3*4".
TScan ParseScan(const QString& text) {
    const QString t = text.trimmed();
    const int star = t.indexOf(QLatin1Char('*'));
    TScan scan;
    if (star < 0) {
        scan.Code = t;
        scan.Count = t.isEmpty() ? 0 : 1;
        return scan;
    }
    bool ok = false;
    const qlonglong n = t.left(star).trimmed().toLongLong(&ok);
    scan.Code = t.mid(star + 1).trimmed();
    // A count beyond what a quantity box holds is a mistyped count, not a quantity.
    scan.Count = ok && n > 0 && n <= 999999999 && !scan.Code.isEmpty() ? n : 0;
    return scan;
}

QString BarCodeField() {
    // Reads through the shared QueryData and closes it. With no SysSet row the name is empty.
    gDbAccess->OpenQuery(QStringLiteral("select BarCodeField from SysSet"));
    TResultSet* q = gDbAccess->QueryData;
    const QString name = q->Eof() ? QString() : q->Fields(0).AsString();
    q->Close();
    // Only a field of the field list goes into a statement, by its exact name.
    return !name.isEmpty() && TitleNames().contains(name) ? name : QString();
}

void TScanIndex::Clear() {
    m_rows.clear();
    m_byCode.clear();
    m_byBarCode.clear();
    m_byGuid.clear();
    m_loaded = false;
}

void TScanIndex::Load(const QString& barField) {
    Clear();
    QString sql = QStringLiteral("select GUID,商品编号,商品名称,库存,备注,进价,售价");
    // The bar-code column comes last, at index 7, and is bracketed so that any field name is
    // quoted.
    if (!barField.isEmpty()) sql += QStringLiteral(",[") + barField + QLatin1Char(']');
    TResultSet rs(gDbAccess->Connection);
    gDbAccess->OpenInto(&rs, sql + QStringLiteral(" from Customer"));
    const int n = rs.RecordCount();
    m_rows.reserve(size_t(n));
    m_byCode.reserve(n);
    m_byGuid.reserve(n);
    for (int r = 0; r < n; ++r) {
        m_rows.push_back({rs.Text(r, 0), rs.Text(r, 1), rs.Text(r, 2), rs.Text(r, 3), rs.Text(r, 4),
                          PriceText(rs.Text(r, 5)), PriceText(rs.Text(r, 6))});
        // Keys are trimmed, like ParseScan's code, so scans match. A repeated GUID, code or bar
        // code keeps its first row.
        if (!m_byGuid.contains(m_rows.back().Guid)) m_byGuid.insert(m_rows.back().Guid, r);
        // The first record of a code keeps it, as a lookup in the file would find it first.
        const QString code = m_rows.back().Code.trimmed();
        if (!code.isEmpty() && !m_byCode.contains(code)) m_byCode.insert(code, r);
        if (!barField.isEmpty()) {
            const QString bar = rs.Text(r, 7).trimmed();
            if (!bar.isEmpty() && !m_byBarCode.contains(bar)) m_byBarCode.insert(bar, r);
        }
    }
    rs.Close();
    m_loaded = true;
}

// The code lookup comes first, so a code that is one record's 商品编号 and another's bar code finds
// the first record.
const TStorRow* TScanIndex::Find(const QString& code) const {
    const auto byCode = m_byCode.constFind(code);
    if (byCode != m_byCode.constEnd()) return &m_rows[size_t(*byCode)];
    const auto byBar = m_byBarCode.constFind(code);
    return byBar != m_byBarCode.constEnd() ? &m_rows[size_t(*byBar)] : nullptr;
}

const TStorRow* TScanIndex::FindGuid(const QString& guid) const {
    const auto it = m_byGuid.constFind(guid);
    return it != m_byGuid.constEnd() ? &m_rows[size_t(*it)] : nullptr;
}
