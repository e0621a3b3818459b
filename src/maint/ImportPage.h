#pragma once
// The page of the data maintenance window that appends goods records from a workbook or CSV text.
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class TCardEdtBut;

class TImportPage : public QWidget {
    Q_OBJECT
public:
    explicit TImportPage(QWidget* parent = nullptr);

    QLabel* LabGou() const { return m_LabGou; }
    TCardEdtBut* EdtGoup() const { return m_EdtGoup; }
    QListWidget* lstbox1() const { return m_lstbox1; }
    QLabel* Label4() const { return m_Label4; }
    QPushButton* btnInData() const { return m_btnInData; }

    // Called when the window is shown: no group chosen, the field list filled, nothing ticked.
    void Prepare();
    // Whether an import succeeded, so that the main window shows the file's contents again.
    bool Imported() const { return m_imported; }
    int GroupIndex() const { return m_groupIndex; }
    // The ticked field names in list order.
    QStringList TickedFields() const;

    void EdtGoupButClick();
    void btnInDataClick();

private:
    int m_groupIndex = 0;
    bool m_imported = false;

private:
    QLabel* m_LabGou = nullptr;
    TCardEdtBut* m_EdtGoup = nullptr;
    QListWidget* m_lstbox1 = nullptr;
    QLabel* m_Label4 = nullptr;
    QPushButton* m_btnInData = nullptr;
};
