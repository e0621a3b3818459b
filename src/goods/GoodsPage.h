/*
 * Declares the goods page widget, whose constructor builds every control and whose public
 * accessors return plain pointers to them so another class can connect signals, enable the tool
 * buttons and fill the tree, grid container and status bars. All pointer members start as nullptr
 * and every one is set before the constructor returns. The page owns them through Qt's parent
 * chain, so deleting what an accessor returns would leave its member dangling.
 */
#pragma once
// The goods page of the main window: toolbar, group tree, goods grid area, totals and quick search.
// It holds the controls only; the goods browser connects their behaviour.
#include <QStyle>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QAction;
class TStatusPanels;

class TGoodsPage : public QWidget {
    Q_OBJECT
public:
    // Builds the whole page at once; no separate setup call is needed before the accessors are
    // used.
    explicit TGoodsPage(QWidget* parent = nullptr);

    // Every tool button below starts disabled.
    QToolBar* ToolBar1() const { return m_toolBar1; }
    QToolButton* ToolButtonHY() const { return m_toolButtonHY; } // 自定义商品资料
    QToolButton* ToolButtonCZ() const { return m_toolButtonCZ; } // 商品进货
    QToolButton* btn4() const { return m_btn4; }                 // 商品出货
    QToolButton* btn6() const { return m_btn6; }                 // 商品盘点
    QToolButton* btn8() const { return m_btn8; }                 // 进出货查询
    QToolButton* btnLowStock() const { return m_btnLowStock; }   // 库存预警
    QToolButton* btnLabels() const { return m_btnLabels; }       // 打印标签
    QToolButton* btnReport() const { return m_btnReport; }       // 统计报表

    // The group tree: one column, no header, single selection; right-click pops up pmCustomerType
    // at the cursor.
    QTreeWidget* tv1() const { return m_tv1; }
    // The hint bar under the tree.
    TStatusPanels* statHint() const { return m_statHint; }
    QSplitter* Splitter1() const { return m_splitter1; }
    // The place of the goods grid DBGrid1: an empty container with a vertical layout.
    QWidget* pnlGrid() const { return m_pnlGrid; }
    // The totals bar under the grid, to the left of statLow.
    TStatusPanels* stat1() const { return m_stat1; }
    // "库存不足: N", beside the totals: goods of the whole file below their minimum stock.
    QLabel* statLow() const { return m_statLow; }

    QGroupBox* grp1() const { return m_grp1; }
    QComboBox* cbbQuery() const { return m_cbbQuery; }
    QLineEdit* edtQuery() const { return m_edtQuery; }
    QPushButton* btnQuery() const { return m_btnQuery; }

    // Already connected to the tree's right click by the constructor.
    QMenu* pmCustomerType() const { return m_pmCustomerType; }
    QAction* NAddIEType() const { return m_NAddIEType; }
    QAction* NModIeType() const { return m_NModIeType; }
    QAction* NDelIEType() const { return m_NDelIEType; }
    QAction* N5() const { return m_N5; }

    // Built with its actions but attached to no widget here.
    QMenu* pmCustomer() const { return m_pmCustomer; }
    QAction* NAddCustomer() const { return m_NAddCustomer; }
    QAction* NModCustomer() const { return m_NModCustomer; }
    QAction* N3() const { return m_N3; }
    QAction* N9() const { return m_N9; }
    QAction* Excel1() const { return m_Excel1; }

private:
    // Appends to m_toolBar1, so it may be called only after the toolbar exists.
    QToolButton* AddToolButton(const char* name, const QString& caption, QStyle::StandardPixmap icon);
    // Adds pane 0; must run after m_splitter1 is created and before BuildRight.
    void BuildLeft();
    void BuildRight();
    // Needs m_tv1, so it runs after BuildLeft.
    void BuildMenus();

    // Non-owning pointers; Qt's parent chain deletes the objects with the page.
    QToolBar* m_toolBar1 = nullptr;
    QToolButton* m_toolButtonHY = nullptr;
    QToolButton* m_toolButtonCZ = nullptr;
    QToolButton* m_btn4 = nullptr;
    QToolButton* m_btn6 = nullptr;
    QToolButton* m_btn8 = nullptr;
    QToolButton* m_btnLowStock = nullptr;
    QToolButton* m_btnLabels = nullptr;
    QToolButton* m_btnReport = nullptr;
    QSplitter* m_splitter1 = nullptr;
    QTreeWidget* m_tv1 = nullptr;
    TStatusPanels* m_statHint = nullptr;
    QWidget* m_pnlGrid = nullptr;
    TStatusPanels* m_stat1 = nullptr;
    QLabel* m_statLow = nullptr;
    QGroupBox* m_grp1 = nullptr;
    QComboBox* m_cbbQuery = nullptr;
    QLineEdit* m_edtQuery = nullptr;
    QPushButton* m_btnQuery = nullptr;
    QMenu* m_pmCustomerType = nullptr;
    QAction* m_NAddIEType = nullptr;
    QAction* m_NModIeType = nullptr;
    QAction* m_NDelIEType = nullptr;
    QAction* m_N5 = nullptr;
    QMenu* m_pmCustomer = nullptr;
    QAction* m_NAddCustomer = nullptr;
    QAction* m_NModCustomer = nullptr;
    QAction* m_N3 = nullptr;
    QAction* m_N9 = nullptr;
    QAction* m_Excel1 = nullptr;
};
