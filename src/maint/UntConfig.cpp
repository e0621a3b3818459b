/*
 * Keeps one global TConfig whose fields mirror the single SysSet row. Load fills every field
 * through gDbAccess's query. Each Save method writes back only its own group of fields, with bound
 * values, to every row.
 */
#include "maint/UntConfig.h"

#include "data/MD.h"

#include <memory>

namespace {
std::unique_ptr<TConfig> g_config = std::make_unique<TConfig>();
}

// Both objects sit in this translation unit, and g_config is declared first. It is therefore built
// before this pointer is taken from it.
TConfig* gConfig = g_config.get();

void TConfig::Load() {
    LastSql = QStringLiteral("select * from SysSet");
    gDbAccess->OpenQuery(LastSql);
    TResultSet* rs = gDbAccess->QueryData;
    // A SysSet without a row resets every field to its default, so values from an earlier Load do
    // not linger.
    if (rs->Eof()) {
        bPass = false;
        PassWord.clear();
        bNoNegative = false;
        BarCodeField.clear();
        ShopName.clear();
        Labels = TLabelLayout();
        return;
    }
    bPass = rs->FieldByName(QStringLiteral("bPass")).AsBoolean();
    PassWord = rs->FieldByName(QStringLiteral("PassWord")).AsString();
    bNoNegative = rs->FieldByName(QStringLiteral("bNoNegative")).AsBoolean();
    BarCodeField = rs->FieldByName(QStringLiteral("BarCodeField")).AsString();
    ShopName = rs->FieldByName(QStringLiteral("ShopName")).AsString();
    Labels = LoadLabelLayout();
}

void TConfig::Save() {
    // Bound values: a password holds whatever the user typed, quotes included.
    LastSql = QStringLiteral("update SysSet set bPass=?,[PassWord]=? ");
    // True is stored as -1 and false as 0; with bPass set, the bound values are -1 and PassWord.
    ExecSql(LastSql, QVariantList{qlonglong(bPass ? -1 : 0), PassWord});
}

void TConfig::SaveStockRules() {
    ExecSql(QStringLiteral("update SysSet set bNoNegative=?,BarCodeField=? "),
            QVariantList{qlonglong(bNoNegative ? -1 : 0), BarCodeField});
}

void TConfig::SavePaper() {
    // The shop name and the label layout's own statement go to ExecSql together as one list.
    ExecSql(std::vector<TBoundStatement>{{QStringLiteral("update SysSet set ShopName=? "), {ShopName}},
                                         LabelLayoutStatement(Labels)});
}
