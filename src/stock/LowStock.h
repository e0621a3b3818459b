#pragma once
// The reorder list: the goods below their minimum stock with what is missing, by group, with the export.
#include <QDialog>
#include <memory>

class QPushButton;
class QTreeWidget;
class TCardDBGrid;
class TCardTree;
class TDataSource;
class TResultSet;

class TFormLowStock : public QDialog {
    Q_OBJECT
public:
    explicit TFormLowStock(QWidget* parent = nullptr);
    ~TFormLowStock() override;

    QTreeWidget* tv1() const { return m_tv1; }
    TCardDBGrid* DBGrid1() const { return m_grid; }
    QPushButton* btnExcel() const { return m_btnExcel; }
    QPushButton* btnClose() const { return m_btnClose; }

    // The first show's work: the groups, then the list of every group.
    void FormShow();
    // The short goods of the selected group.
    void Query();
    void btnExcelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTreeWidget* m_tv1;
    TCardDBGrid* m_grid;
    QPushButton* m_btnExcel;
    QPushButton* m_btnClose;
    std::unique_ptr<TCardTree> m_tree;
    // A result set of its own: the goods page's grid keeps its rows while this window is open.
    std::unique_ptr<TResultSet> m_rows;
    TDataSource* m_source;
    bool m_shown = false;
};

// Opens the reorder list modally; it is destroyed when it closes.
void ShowLowStock();
