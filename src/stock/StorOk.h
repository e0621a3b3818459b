#pragma once
// The stocktake document.
#include "stock/BaseStor.h"
#include "stock/BillPrint.h"

class QCheckBox;

class TFormStorOk : public TFormBaseStor {
    Q_OBJECT
public:
    explicit TFormStorOk(QWidget* parent = nullptr);

    // "打印盘点表": the listed goods on paper, with an empty column for the count.
    QPushButton* btnCountSheet() const { return m_btnCountSheet; }
    // "含现有库存": the sheet shows the stock; a blind count leaves it off.
    QCheckBox* chkSheetStock() const { return m_chkSheetStock; }

    // The sheet of the goods listed now.
    TCountSheet CountSheet() const;
    void btnCountSheetClick();

private:
    QPushButton* m_btnCountSheet;
    QCheckBox* m_chkSheetStock;
};

// Opens the stocktake window modally; it is destroyed when it closes.
void ShowStorOk();
