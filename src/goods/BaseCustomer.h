#pragma once
// The base goods dialog: the fixed goods fields, the group choice and the panel of user fields.
#include "common/BaseDlg.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TCardEdtBut;
class TCardFloatIntEdit;

class TFormBaseCustomer : public TFormBaseDlg {
    Q_OBJECT
public:
    explicit TFormBaseCustomer(QWidget* parent = nullptr);

    // SelfIndex of the chosen goods group; 0 = no group.
    int GroupIndex = 0;

    QTabWidget* pgc1() const { return m_pgc1; }
    QWidget* tsBase() const { return m_tsBase; } // "基本资料"
    TCardEdtBut* EdtGoup() const { return m_EdtGoup; }
    QLineEdit* edtName() const { return m_edtName; } // 商品编号
    QLineEdit* edtTel() const { return m_edtTel; }   // 商品名称
    QWidget* pnlDIY() const { return m_pnlDIY; }     // the user fields
    QPlainTextEdit* mmoRemark() const { return m_mmoRemark; }
    TCardFloatIntEdit* edtMinStock() const { return m_edtMinStock; }   // 最低库存
    TCardFloatIntEdit* edtCostPrice() const { return m_edtCostPrice; } // 进价
    TCardFloatIntEdit* edtSalePrice() const { return m_edtSalePrice; } // 售价

    // The minimum stock as typed: empty counts as 0 (no minimum); below 0 is refused with the focus there.
    int MinStock() const;
    // The prices as typed: empty is none; what is no price of at least 0 is refused with the focus there.
    QString CostPrice() const;
    QString SalePrice() const;

    void SetGroup(int index, const QString& text);
    QString Remark() const;

protected:
    // The group edit's button: pick a group; Cancel changes nothing.
    virtual void EdtGoupButClick();
    void showEvent(QShowEvent* event) override;

private:
    QLabel* AddLabel(const char* name, const QString& caption, int left, int top, int width);
    TCardFloatIntEdit* AddPriceBox(const char* name, const char* label, const QString& caption, int top);
    static QString PriceOf(TCardFloatIntEdit* box, const QString& caption);
    bool m_focused = false;

protected:
    QTabWidget* m_pgc1 = nullptr;
    QWidget* m_tsBase = nullptr;
    TCardEdtBut* m_EdtGoup = nullptr;
    QLineEdit* m_edtName = nullptr;
    QLineEdit* m_edtTel = nullptr;
    QWidget* m_pnlDIY = nullptr;
    QPlainTextEdit* m_mmoRemark = nullptr;
    TCardFloatIntEdit* m_edtMinStock = nullptr;
    TCardFloatIntEdit* m_edtCostPrice = nullptr;
    TCardFloatIntEdit* m_edtSalePrice = nullptr;
};
