/*
 * Builds the modal "数据维护" dialog: three tabs with one button each for backup, restore and
 * clearing, plus the import page, and connects those buttons to the shared maintenance functions.
 * Backup leaves the dialog open. Restore and clearing first go through RefuseUnlessAlone and a
 * yes/no question, then set m_changed and close with accept. DataChanged combines that flag with
 * the import page's own flag, and ShowDataMgr returns it after exec, so the caller learns whether
 * the data may differ from what it shows.
 */
#include "maint/DataMgr.h"

#include "common/BaseDlg.h"
#include "common/UException.h"
#include "common/UntPublic.h"
#include "common/WindowMessages.h"
#include "data/MD.h"
#include "data/TillBooking.h"
#include "maint/DataMaint.h"
#include "maint/ImportPage.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Used by both the save and the open prompt; BackupDataAs still appends ".dat" when the typed name
// lacks it.
const QString kDataFilter = QStringLiteral("数据文件 (*.dat)");

// Builds a tab page with one button at fixed coordinates and an optional label above it. The new
// button is handed back through the reference so that the constructor can keep it in its member.
QWidget* ButtonPage(QWidget* parent, const char* name, QPushButton*& button, const QString& caption,
                    const char* buttonName, const QString& note = {}) {
    auto* page = new QWidget(parent);
    page->setObjectName(QLatin1String(name));
    if (!note.isEmpty()) {
        auto* label = new QLabel(note, page);
        label->setObjectName(QStringLiteral("Label1"));
        label->setGeometry(40, 50, 310, 24);
    }
    button = new QPushButton(caption, page);
    button->setObjectName(QLatin1String(buttonName));
    button->setGeometry(150, 110, 90, 28);
    button->setAutoDefault(false);
    return page;
}

} // namespace

// With no parent given, the dialog hangs on the main window target, or on nothing when that target
// is not a widget (qobject_cast then yields null).
TFormDataMgr::TFormDataMgr(QWidget* parent)
    : QDialog(parent ? parent : qobject_cast<QWidget*>(MainWindowTarget()),
              // Customized, so that the window manager offers no minimise or maximise on a fixed size.
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TFormDataMgr"));
    setWindowTitle(QStringLiteral("数据维护"));
    setModal(true);
    setFixedSize(392, 266);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_pages);

    // ButtonPage fills m_btnSave, m_btnAdd and m_Button1 here, so the connect calls below must
    // come after these pages are built.
    m_pages->addTab(ButtonPage(m_pages, "TabSheet1", m_btnSave, QStringLiteral("备份"), "btnSave"),
                    QStringLiteral("数据备份"));
    m_pages->addTab(ButtonPage(m_pages, "TabSheet2", m_btnAdd, QStringLiteral("恢复"), "btnAdd"),
                    QStringLiteral("数据恢复"));
    m_pages->addTab(ButtonPage(m_pages, "TabSheet3", m_Button1, QStringLiteral("清除"), "Button1",
                               QStringLiteral("此操作将清除系统所有数据,慎用!")),
                    QStringLiteral("数据清除"));
    AddImportPage();

    connect(m_btnSave, &QPushButton::clicked, this, Guarded([this] { btnSaveClick(); }));
    connect(m_btnAdd, &QPushButton::clicked, this, Guarded([this] { btnAddClick(); }));
    connect(m_Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
}

void TFormDataMgr::AddImportPage() {
    m_importPage = new TImportPage(m_pages);
    m_importPage->setObjectName(QStringLiteral("TabSheet4"));
    m_pages->addTab(m_importPage, QStringLiteral("数据导入"));
}

// Spontaneous show events come from the window system, for example after a minimised window is
// restored. m_placed is never reset, so centring and Prepare run only on the first programmatic
// show, and later shows keep the ticked fields and the chosen group.
void TFormDataMgr::showEvent(QShowEvent* e) {
    Guard([&] {
        QDialog::showEvent(e);
        if (m_placed || e->spontaneous()) return;
        m_placed = true;
        CenterOnMainWindow(this);
        FormShow();
    });
}

void TFormDataMgr::FormShow() {
    m_importPage->Prepare();
}

// True after a restore or clearing returned normally, or after any import on the page succeeded.
bool TFormDataMgr::DataChanged() const {
    return m_changed || m_importPage->Imported();
}

// An empty name means the prompt was cancelled, and nothing is written.
void TFormDataMgr::btnSaveClick() {
    const QString name = PromptSaveFileName(QStringLiteral("备份"), kDataFilter);
    if (name.isEmpty()) return;
    BackupDataAs(name);
}

// The alone check comes before the question and the file prompt. RestoreDataFrom then takes
// exclusive use itself for the replacement. Cancelling the question or the prompt leaves m_changed
// unset and the dialog open.
void TFormDataMgr::btnAddClick() {
    RefuseUnlessAlone(*gDbAccess->Connection);
    if (!AskYesNo(RestoreQuestion())) return;
    const QString name = PromptOpenFileName(QStringLiteral("恢复"), kDataFilter);
    if (name.isEmpty()) return;
    // The change is flagged and the dialog closed only when RestoreDataFrom returns without
    // throwing.
    RestoreDataFrom(name);
    m_changed = true;
    accept();
}

// Same order as the restore: alone check, question, then ClearGoodsData, which makes the safety
// copy before it deletes anything.
void TFormDataMgr::Button1Click() {
    RefuseUnlessAlone(*gDbAccess->Connection);
    if (!AskYesNo(ClearQuestion())) return;
    ClearGoodsData();
    m_changed = true;
    accept();
}

// The exec result is ignored; only the flags gathered while the dialog ran are reported.
bool ShowDataMgr() {
    TFormDataMgr form;
    form.exec();
    return form.DataChanged();
}
