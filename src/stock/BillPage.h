#pragma once
// The history window's document page: the bar under its grid (lines, voiding, print) and the window that
// shows the lines of one document.
#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class TCardDBGrid;
class TDataSource;
class TResultSet;

class TBillActions : public QWidget {
    Q_OBJECT
public:
    // grid lists the documents; refresh runs the page's query again.
    TBillActions(TCardDBGrid* grid, std::function<void()> refresh, QWidget* parent);

    QPushButton* btnBillLines() const { return m_btnBillLines; }
    QPushButton* btnVoidBill() const { return m_btnVoidBill; }
    QPushButton* btnBillPrint() const { return m_btnBillPrint; }
    QPushButton* btnBillPdf() const { return m_btnBillPdf; }

    // The number of the document on the grid's current row; empty when there is none.
    QString SelectedBillNo() const;
    void btnBillLinesClick();
    // Asks, naming the number; then voids the document and lists again with the voided one current.
    void btnVoidBillClick();

private:
    QString RequireSelected() const;

    TCardDBGrid* m_grid;
    std::function<void()> m_refresh;
    QPushButton* m_btnBillLines = nullptr;
    QPushButton* m_btnVoidBill = nullptr;
    QPushButton* m_btnBillPrint = nullptr;
    QPushButton* m_btnBillPdf = nullptr;
};

// The lines of one document with its head: number, kind, time, person, remark and state.
class TFormBillLines : public QDialog {
    Q_OBJECT
public:
    TFormBillLines(const QString& billNo, QWidget* parent = nullptr);
    ~TFormBillLines() override;

    QLabel* lblHead() const { return m_lblHead; }
    TCardDBGrid* DBGrid1() const { return m_grid; }
    QPushButton* btnBillPrint() const { return m_btnBillPrint; }
    QPushButton* btnBillPdf() const { return m_btnBillPdf; }

private:
    QString m_billNo;
    std::unique_ptr<TResultSet> m_rows;
    TDataSource* m_source;
    QLabel* m_lblHead = nullptr;
    TCardDBGrid* m_grid = nullptr;
    QPushButton* m_btnBillPrint = nullptr;
    QPushButton* m_btnBillPdf = nullptr;
};

// Opens the lines of a document modally.
void ShowBillLines(const QString& billNo);
