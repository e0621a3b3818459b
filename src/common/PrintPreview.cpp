/*
 * Previews pages and exports them to a PDF file. PreviewPages sets a high-resolution printer to
 * the layout and opens a preview on it. Each time the preview asks for pages, they are painted
 * through PaintPages. ExportPdf asks for a name through the save-dialog seam, makes sure it ends
 * in ".pdf", runs the caller's writer under the waiting window, and then reports where the file
 * went.
 */
#include "common/PrintPreview.h"

#include "common/UException.h"
#include "common/UntPublic.h"
#include "common/WindowMessages.h"

#include <QApplication>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>

void PreviewPages(const QString& title, const QPageLayout& layout, const TPagePainter& paint) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageLayout(layout);
    // Labels are placed from the paper's edge, as their sheets are cut.
    printer.setFullPage(layout.mode() == QPageLayout::FullPageMode);
    // An open modal dialog becomes the parent first; the main window is used otherwise.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = qobject_cast<QWidget*>(MainWindowTarget());
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(title + QStringLiteral(" - 打印预览"));
    preview.resize(900, 720);
    // paint is captured by reference; this holds because exec() returns before the function does.
    // Guarded keeps a failing paint inside the slot and shows its error.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     Guarded([&paint](QPrinter* target) { PaintPages(*target, paint); }));
    preview.exec();
}

QString ExportPdf(const std::function<void(const QString& path)>& write) {
    const QString suffix = QStringLiteral(".pdf");
    QString name = PromptSaveFileName(QStringLiteral("导出PDF"), QStringLiteral("PDF文件 (*.pdf)"),
                                      QStringLiteral("pdf"));
    if (name.isEmpty()) return QString();
    // "report" becomes "report.pdf"; "A.PDF" is kept as it is.
    if (!name.endsWith(suffix, Qt::CaseInsensitive)) {
        name += suffix;
        // The dialog asked about the name as typed, not about this one.
        if (QFileInfo::exists(name) &&
            !AskYesNo(QStringLiteral("文件") + name + QStringLiteral("已存在,要覆盖吗?")))
            return QString();
    }
    {
        // The scope hides the waiting window even when write throws. The error then passes to the
        // caller, and ShowInfo is skipped.
        const TWaitingScope waiting(QStringLiteral("正在导出数据,请稍候..."));
        write(name);
    }
    ShowInfo(QStringLiteral("导出PDF到") + name + QStringLiteral("成功!"));
    return name;
}
