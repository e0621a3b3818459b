#pragma once
// The report window "统计报表": for a period and a goods group, stock in and out per day or month, the goods
// most given out, the stock value by group with the gross margin, and one goods record's stock over the
// period. Each chart can be saved as a picture, each table exported to a workbook.
#include "data/WorkbookWriter.h"
#include "stock/UntReport.h"

#include <QDialog>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimeEdit;

class TFormReport : public QDialog {
    Q_OBJECT
public:
    explicit TFormReport(QWidget* parent = nullptr);

    QDateEdit* dtpBegin() const { return m_dtpBegin; }
    QTimeEdit* dtpBeginTime() const { return m_dtpBeginTime; }
    QDateEdit* dtpEnd() const { return m_dtpEnd; }
    QTimeEdit* dtpEndTime() const { return m_dtpEndTime; }
    QComboBox* cbbGroup() const { return m_cbbGroup; } // item data: the group's index, 0 for every group
    QPushButton* btnQuery() const { return m_btnQuery; }
    QPushButton* btnSaveChart() const { return m_btnSaveChart; }
    QPushButton* btnExcel() const { return m_btnExcel; }
    QTabWidget* pgcReport() const { return m_pgcReport; }
    QChartView* chvInOut() const { return m_chvInOut; }
    QChartView* chvValue() const { return m_chvValue; }
    QChartView* chvStock() const { return m_chvStock; }
    QTableWidget* tblInOut() const { return m_tblInOut; }
    QTableWidget* tblTop() const { return m_tblTop; }
    QTableWidget* tblValue() const { return m_tblValue; }
    QTableWidget* tblStock() const { return m_tblStock; }
    QLabel* lblMargin() const { return m_lblMargin; }
    QComboBox* cbbGoods() const { return m_cbbGoods; }

    const TReport& Report() const { return m_report; }
    TReportQuery Query() const;
    // The figures of the period and group chosen, into every chart and table.
    void btnQueryClick();
    // The stock line of the goods chosen in cbbGoods.
    void ShowStockLine();
    // The chart of the page shown, as a PNG picture under a name the user chooses.
    void btnSaveChartClick();
    // The table of the page shown, into a workbook.
    void btnExcelClick();
    // Writes a chart as a PNG picture; throws EAppError when it cannot.
    static void SaveChart(QChartView* view, const QString& fileName);
    // The table a page shows (0 in and out, 1 most given out, 2 stock value, 3 stock line).
    const TComputedTable& Table(int page) const { return m_tables[size_t(page)]; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildTop();
    QWidget* BuildInOut();
    QWidget* BuildTop10();
    QWidget* BuildValue();
    QWidget* BuildStock();
    void FillGroups();
    void FillGoods();
    void ShowInOut();
    void ShowTop();
    void ShowValue();
    QChartView* CurrentChart() const;

    QDateEdit* m_dtpBegin = nullptr;
    QTimeEdit* m_dtpBeginTime = nullptr;
    QDateEdit* m_dtpEnd = nullptr;
    QTimeEdit* m_dtpEndTime = nullptr;
    QComboBox* m_cbbGroup = nullptr;
    QPushButton* m_btnQuery = nullptr;
    QPushButton* m_btnSaveChart = nullptr;
    QPushButton* m_btnExcel = nullptr;
    QTabWidget* m_pgcReport = nullptr;
    QChartView* m_chvInOut = nullptr;
    QChartView* m_chvValue = nullptr;
    QChartView* m_chvStock = nullptr;
    QTableWidget* m_tblInOut = nullptr;
    QTableWidget* m_tblTop = nullptr;
    QTableWidget* m_tblValue = nullptr;
    QTableWidget* m_tblStock = nullptr;
    QLabel* m_lblMargin = nullptr;
    QComboBox* m_cbbGoods = nullptr;
    std::vector<QString> m_goodsGuids; // by the row of cbbGoods
    QObject* m_goodsModel = nullptr;   // the list cbbGoods shows, and its completer, replaced by each fill
    QObject* m_goodsCompleter = nullptr;
    int m_goodsGroup = -1; // the group cbbGoods was filled for
    int m_valueGroup = -1; // the group the stock value was counted for
    TReport m_report;
    TComputedTable m_tables[4];
    bool m_shown = false;
};

// Opens the report window modally; it is destroyed when it closes.
void ShowReport();
