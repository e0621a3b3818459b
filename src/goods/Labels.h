#pragma once
// The label dialog of the goods page: which goods, which paper, how many of each; then the print preview
// or a PDF file.
#include "common/BaseDlg.h"
#include "goods/UntLabels.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TFormLabels : public TFormBaseDlg {
    Q_OBJECT
public:
    // selected: the GUIDs of the goods records selected in the grid; the group is the one the tree shows.
    TFormLabels(const QStringList& selected, int groupIndex, const QString& groupName,
                QWidget* parent = nullptr);

    QRadioButton* rbSelected() const { return m_rbSelected; }
    QRadioButton* rbGroup() const { return m_rbGroup; }
    QComboBox* cbbLayout() const { return m_cbbLayout; } // 0 the A4 sheet, 1 the roll
    QSpinBox* edtCopies() const { return m_edtCopies; }
    QSpinBox* edtSkip() const { return m_edtSkip; } // places of the first sheet already used
    QLabel* lblInfo() const { return m_lblInfo; }
    QPushButton* btnLabelPdf() const { return m_btnLabelPdf; }

    // The labels as chosen now, each as many times as asked, and the layout they go on.
    std::vector<TLabel> Labels() const;
    TLabelLayout Layout() const;
    void ShowCount();
    void btnLabelPdfClick();

protected:
    // "打印预览(&P)": the preview, from which the labels are printed.
    void btnOKClick() override;

private:
    std::vector<TLabel> Chosen() const;
    void RememberLayout();

    TLabelLayout m_layout;
    std::vector<TLabel> m_selectedLabels;
    std::vector<TLabel> m_groupLabels;
    // The codes of each choice no bar code holds, found once: a group may hold many goods.
    QStringList m_selectedPlain;
    QStringList m_groupPlain;
    QRadioButton* m_rbSelected;
    QRadioButton* m_rbGroup;
    QComboBox* m_cbbLayout;
    QSpinBox* m_edtCopies;
    QSpinBox* m_edtSkip;
    QLabel* m_lblInfo;
    QPushButton* m_btnLabelPdf;
};

int ShowLabels(const QStringList& selected, int groupIndex, const QString& groupName);
