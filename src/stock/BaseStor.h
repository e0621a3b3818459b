#pragma once
// The window of the three stock documents: heading band, group tree, goods list with a quantity per row,
// search band and the confirm button. Each document books its own way.
#include "common/BaseDlg.h"
#include "stock/UntScan.h"
#include "stock/UntStor.h"

#include <QSet>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TBillBand;
class TCardTree;
class TStorListView;
class TStorModel;

class TFormBaseStor : public TFormBaseDlg {
    Q_OBJECT
public:
    TFormBaseStor(TStorKind kind, QWidget* parent = nullptr);
    ~TFormBaseStor() override;

    TStorKind Kind() const { return m_kind; }
    QLabel* lblTitle() const { return m_lblTitle; }
    QTreeWidget* tv1() const { return m_tv1; }
    TStorListView* lv1() const { return m_lv1; }
    TStorModel* Model() const { return m_model; }
    QComboBox* cbbQuery() const { return m_cbbQuery; }
    QLineEdit* edtQuery() const { return m_edtQuery; }
    QPushButton* btnQuery() const { return m_btnQuery; }
    TCardTree* Tree() const { return m_tree.get(); }
    QLineEdit* edtScan() const { return m_edtScan; }
    QLabel* lblScanInfo() const { return m_lblScanInfo; }
    QPushButton* btnNewGoods() const { return m_btnNewGoods; } // "新建商品" for a code not found
    // The document's number, person ("经手人") and remark ("备注").
    TBillBand* BillBand() const { return m_billBand; }
    QComboBox* cbbOperator() const;
    QLineEdit* edtBillNote() const;

    // One scan ("code" or "n*code"): the goods record found among all goods is listed (at the top when it
    // was not), its quantity grows by n (a stocktake's first scan of a row sets the count to n), and the
    // row is selected. A code not found beeps and is told below the scan box, never in a box.
    void Scan(const QString& text);
    void edtScanReturn();
    // Makes the goods record of the code last not found and books the scan on it.
    void btnNewGoodsClick();

    // The opening work of the first show: groups, query items, the list. Runs once.
    void FormShow();
    // The list of the selected group's goods that match the search. A new list while typed quantities
    // would be lost asks first; on No nothing changes.
    void QueryGoods();
    void tv1Click();
    void btnQueryClick();

    // Refuses a document without rows or whose quantities add up to 0.
    void CheckQuantities();

protected:
    // The confirm button: check, book the document in one batch, list again, tell.
    void btnOKClick() override;
    void showEvent(QShowEvent* event) override;

public slots:
    // Closing with typed quantities asks first.
    void reject() override;

private:
    bool MayDiscard();
    void RunQuery();
    void RestoreQueriedNode();
    void BuildScanBox();
    void BookScan(const TStorRow& goods, int64_t count);

    TStorKind m_kind;
    QLabel* m_lblTitle = nullptr;
    QSplitter* m_splitter = nullptr;
    QTreeWidget* m_tv1 = nullptr;
    TStorListView* m_lv1 = nullptr;
    TStorModel* m_model = nullptr;
    QComboBox* m_cbbQuery = nullptr;
    QLineEdit* m_edtQuery = nullptr;
    QPushButton* m_btnQuery = nullptr;
    std::unique_ptr<TCardTree> m_tree;
    QTreeWidgetItem* m_queriedNode = nullptr;
    QLineEdit* m_edtScan = nullptr;
    QLabel* m_lblScanInfo = nullptr;
    QPushButton* m_btnNewGoods = nullptr;
    TBillBand* m_billBand = nullptr;
    TScanIndex m_scanIndex;
    QSet<QString> m_scanned; // stocktake: rows whose count a scan has set
    TScan m_unknown;         // the scan last not found
    bool m_shown = false;
};
