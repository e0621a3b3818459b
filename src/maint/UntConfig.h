#pragma once
// The program's settings: the login password and the stock rules, kept in the one row of SysSet.
#include <QString>

class TConfig {
public:
    bool bPass = false;
    QString PassWord;
    // A stock out that would leave goods below zero is refused.
    bool bNoNegative = false;
    // The user field scanned as bar code besides 商品编号; empty: none.
    QString BarCodeField;
    // The statement Load or Save built last.
    QString LastSql;

    // Reads every setting; a table without a row gives false and empty.
    void Load();
    // Writes bPass and PassWord, exactly as they are, to every row of SysSet.
    void Save();
    // Writes the stock rules to every row of SysSet.
    void SaveStockRules();
};

extern TConfig* gConfig;
