#pragma once
// The program's settings: the login password, the stock rules and what goes on paper, kept in the one row of
// SysSet.
#include "goods/UntLabels.h"

#include <QString>

class TConfig {
public:
    bool bPass = false;
    QString PassWord;
    // A stock out that would leave goods below zero is refused.
    bool bNoNegative = false;
    // The user field scanned as bar code besides 商品编号; empty: none.
    QString BarCodeField;
    // Printed at the head of documents; empty: none.
    QString ShopName;
    TLabelLayout Labels;
    // The statement Load or Save built last.
    QString LastSql;

    // Reads every setting; a table without a row gives false and empty.
    void Load();
    // Writes bPass and PassWord, exactly as they are, to every row of SysSet.
    void Save();
    // Writes the stock rules to every row of SysSet.
    void SaveStockRules();
    // Writes the shop's name and the label sizes to every row of SysSet.
    void SavePaper();
};

extern TConfig* gConfig;
