#pragma once
// The quick search of the goods page, the stock documents and the history window: the query-item list, the
// search text and the "查询" button, named alike everywhere so that one test helper drives them all.
#include <QString>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

struct TSearchBand {
    QLabel* lblQueryItem = nullptr;
    QComboBox* cbbQuery = nullptr;
    QLabel* lblQueryText = nullptr;
    QLineEdit* edtQuery = nullptr;
    QPushButton* btnQuery = nullptr;
};

// Sizes and spacing of one window's band; the captions of the two labels differ between windows.
struct TSearchBandLook {
    QString TextCaption; // "查找内容" on the goods page, "查询内容" elsewhere
    int ItemWidth = 140; // least width of the query-item list
    int TextWidth = 180; // least width of the search box
    int Spacing = 12;    // between item, text and button groups; 0 for none
    int TextStretch = 0; // the search box's share of spare room
    bool TrailingStretch = true;
};

// Makes the widgets as children of parent and appends them to row in order.
TSearchBand AddSearchBand(QWidget* parent, QBoxLayout* row, const TSearchBandLook& look);
