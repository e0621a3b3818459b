/*
 * Builds the note page's widgets and exposes them, with no note read or saved here. A horizontal
 * splitter holds the category tree and a one-panel status bar on the left, and the note box above
 * a find row on the right. The only behaviour connected here is the tree's right-click menu. Its
 * three actions are left unconnected; TNotePad attaches the commands to them and to the find
 * button.
 */
#include "notes/NotePage.h"

#include "common/NamedAction.h"
#include "common/StatusPanels.h"
#include "common/UException.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

TNotePage::TNotePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TNotePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter2 = new QSplitter(Qt::Horizontal, this);
    m_splitter2->setObjectName(QStringLiteral("Splitter2"));
    // Neither pane can be dragged shut, so the tree keeps at least its minimum width of 80 and the
    // note box never disappears.
    m_splitter2->setChildrenCollapsible(false);
    layout->addWidget(m_splitter2);

    auto* left = new QWidget(m_splitter2);
    left->setObjectName(QStringLiteral("pnlNoteTree"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    m_tvNote = new QTreeWidget(left);
    m_tvNote->setObjectName(QStringLiteral("tvNote"));
    m_tvNote->setHeaderHidden(true);
    m_tvNote->setColumnCount(1);
    // Labels are never edited in place by clicking or typing; renaming a category goes through the
    // menu's action instead.
    m_tvNote->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only one category can be chosen at a time, which matches the box showing the note of a
    // single category.
    m_tvNote->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tvNote->setToolTip(QStringLiteral("点右键可以新建、修改和删除分组"));
    m_tvNote->setMinimumWidth(80);
    leftLayout->addWidget(m_tvNote, 1);
    m_stat2 = new TStatusPanels(left);
    m_stat2->setObjectName(QStringLiteral("stat2"));
    m_stat2->AddPanel(QString(), 50);
    leftLayout->addWidget(m_stat2);
    m_splitter2->addWidget(left);

    auto* right = new QWidget(m_splitter2);
    right->setObjectName(QStringLiteral("pnlNote"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_mmoNote = new QPlainTextEdit(right);
    m_mmoNote->setObjectName(QStringLiteral("mmoNote"));
    // The scroll bar stays on even for a short note, so the text width does not jump when a note
    // grows past the box's height.
    m_mmoNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont noteFont = m_mmoNote->font();
    // A pixel size rather than a point size keeps the note text at 16 pixels whatever the screen's
    // point-to-pixel scaling.
    noteFont.setPixelSize(16);
    m_mmoNote->setFont(noteFont);
    rightLayout->addWidget(m_mmoNote, 1);

    auto* findRow = new QHBoxLayout;
    findRow->setContentsMargins(4, 2, 4, 4);
    auto* label = new QLabel(QStringLiteral("查找字符"), right);
    label->setObjectName(QStringLiteral("lblFind"));
    m_edit1 = new QLineEdit(right);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setMinimumWidth(200);
    m_btn2 = new QPushButton(QStringLiteral("查找"), right);
    m_btn2->setObjectName(QStringLiteral("btn2"));
    findRow->addWidget(label);
    findRow->addWidget(m_edit1);
    findRow->addWidget(m_btn2);
    findRow->addStretch(1);
    rightLayout->addLayout(findRow);
    m_splitter2->addWidget(right);
    // Only the note side grows when the window widens; the tree keeps its width and starts at 200
    // of an 800-pixel split.
    m_splitter2->setStretchFactor(0, 0);
    m_splitter2->setStretchFactor(1, 1);
    m_splitter2->setSizes({200, 600});

    m_pmNoteType = new QMenu(this);
    m_pmNoteType->setObjectName(QStringLiteral("pmNoteType"));
    m_NAddNoteType = AddNamedAction(m_pmNoteType, "NAddNoteType", QStringLiteral("新建组"));
    m_NModNoteType = AddNamedAction(m_pmNoteType, "NModNoteType", QStringLiteral("重命名组"));
    m_NDelNoteType = AddNamedAction(m_pmNoteType, "NDelNoteType", QStringLiteral("删除组"));
    // With a custom policy the tree only signals the click; the position arrives in viewport
    // coordinates, which is why it is mapped from the viewport and not from the tree.
    m_tvNote->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tvNote, &QWidget::customContextMenuRequested, this, Guarded([this](const QPoint& pos) {
                m_pmNoteType->popup(m_tvNote->viewport()->mapToGlobal(pos));
            }));
}
