#include "common/MessageBoxes.h"

#include "common/Seams.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QMessageBox>
#include <QPushButton>

namespace {

class TBoxSink : public IMessageSink {
public:
    bool Show(TMessageKind kind, const QString& caption, const QString& text) override {
        QWidget* parent = QApplication::activeWindow();
        QMessageBox box(parent);
        box.setWindowTitle(caption);
        box.setText(text);
        switch (kind) {
        case TMessageKind::Info:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case TMessageKind::Plain:
            box.setIcon(QMessageBox::NoIcon);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case TMessageKind::Error:
            box.setIcon(QMessageBox::Critical);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case TMessageKind::Question:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
            box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
            box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
            break;
        }
        if (kind != TMessageKind::Question) box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        return box.exec() == QMessageBox::Yes;
    }
};

// Icons and type names from the name alone. Guessing a type reads the first bytes of each file listed, the
// data file among them, and closing that descriptor drops every lock the engine holds on the data file in
// this process: another program would then fold and remove the engine's log under it.
class TNameOnlyIcons : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QStringLiteral("文件夹");
        return info.suffix().isEmpty() ? QStringLiteral("文件")
                                       : info.suffix().toUpper() + QStringLiteral(" 文件");
    }
};

// The program's own dialog (a platform dialog would guess types in this process as well).
QString RunFileDialog(QFileDialog::AcceptMode mode, const QString& caption, const QString& filter,
                      const QString& defaultSuffix) {
    static TNameOnlyIcons icons;
    QFileDialog dlg(QApplication::activeWindow(), caption, QString(), filter);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setIconProvider(&icons);
    dlg.setAcceptMode(mode);
    dlg.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!defaultSuffix.isEmpty()) dlg.setDefaultSuffix(defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().constFirst();
}

class TQtFileDialogs : public IFileDialogs {
public:
    QString SaveFileName(const QString& caption, const QString& filter,
                         const QString& defaultSuffix) override {
        return RunFileDialog(QFileDialog::AcceptSave, caption, filter, defaultSuffix);
    }
    QString OpenFileName(const QString& caption, const QString& filter) override {
        return RunFileDialog(QFileDialog::AcceptOpen, caption, filter, QString());
    }
};

} // namespace

void InstallGuiSeams() {
    static TBoxSink sink;
    static TQtFileDialogs dialogs;
    SetMessageSink(&sink);
    SetFileDialogs(&dialogs);
}
