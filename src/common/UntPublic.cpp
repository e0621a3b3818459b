/*
 * Holds the process-wide seams: the installed message sink, file dialogs and waiting indicator, a
 * clock that tests can fix, and the program folder. The getters fall back to a standard-error sink
 * and to dialogs that always cancel. The waiting indicator has no fallback, so ShowWaiting and
 * HideWaiting do nothing without one. WriteLog appends to a daily file in AppDir named by Now(),
 * and RemoveOldLogs deletes those files by the date in their names.
 */
#include "common/UntPublic.h"

#include "common/AppDirChoice.h"
#include "common/Seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>

namespace {

QString g_appDir;

class TStderrSink : public IMessageSink {
public:
    bool Show(TMessageKind kind, const QString& caption, const QString& text) override {
        std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
        // With no one to answer, every question reads as No, so work behind AskYesNo stops. The
        // result of the other kinds is discarded by their helpers.
        return kind != TMessageKind::Question ? true : false;
    }
};

class TNoDialogs : public IFileDialogs {
public:
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString OpenFileName(const QString&, const QString&) override { return {}; }
};

TStderrSink g_stderrSink;
TNoDialogs g_noDialogs;
IMessageSink* g_sink = nullptr;
IFileDialogs* g_dialogs = nullptr;
IWaitingIndicator* g_waiting = nullptr;
QDateTime g_fixedNow;

QString DefaultAppDir() {
    return ChooseAppDir(CurrentAppDirFacts());
}

} // namespace

void SetMessageSink(IMessageSink* sink) {
    g_sink = sink;
}
IMessageSink* MessageSink() {
    return g_sink ? g_sink : &g_stderrSink;
}
void SetFileDialogs(IFileDialogs* dialogs) {
    g_dialogs = dialogs;
}
IFileDialogs* FileDialogs() {
    return g_dialogs ? g_dialogs : &g_noDialogs;
}
void SetWaitingIndicator(IWaitingIndicator* indicator) {
    g_waiting = indicator;
}
IWaitingIndicator* WaitingIndicator() {
    return g_waiting;
}

QDateTime Now() {
    return g_fixedNow.isValid() ? g_fixedNow : QDateTime::currentDateTime();
}
void SetNow(const QDateTime& fixed) {
    g_fixedNow = fixed;
}
bool NowIsFixed() {
    return g_fixedNow.isValid();
}

QString AppDir() {
    // The folder is computed on first use; SetAppDir with an empty text makes the next call
    // compute it again.
    if (g_appDir.isEmpty()) g_appDir = DefaultAppDir();
    return g_appDir;
}

void SetAppDir(const QString& dir) {
    g_appDir = QDir::toNativeSeparators(dir);
    // "C:/tmp" becomes "C:\tmp\" on Windows. An empty dir stays empty, so AppDir falls back to the
    // default.
    if (!g_appDir.isEmpty() && !g_appDir.endsWith(QDir::separator())) g_appDir += QDir::separator();
}

void ShowInfo(const QString& text) {
    MessageSink()->Show(TMessageKind::Info, QStringLiteral("提示"), text);
}

void ShowPlain(const QString& text) {
    MessageSink()->Show(TMessageKind::Plain, QCoreApplication::applicationName(), text);
}

bool AskYesNo(const QString& text) {
    return MessageSink()->Show(TMessageKind::Question, QStringLiteral("确认"), text);
}

void ShowError(const QString& text) {
    MessageSink()->Show(TMessageKind::Error, QStringLiteral("错误"), text);
}

void ShowErrorDetail(const QString& message, const QString& detail, const QString& sqlText) {
    const QString text = message + QStringLiteral("\r\n详细信息：") + detail;
    ShowError(text);
    // Only failures that carry SQL are logged, and the entry repeats the boxed text.
    if (!sqlText.isEmpty()) WriteLog(text + QStringLiteral("\r\n") + sqlText);
}

void WriteLog(const QString& text) {
    const QDateTime now = Now();
    // "Log" plus the eight-digit day of Now() is the form RemoveOldLogs matches, so a fixed clock
    // picks the file.
    QFile file(AppDir() + QStringLiteral("Log") + now.toString(QStringLiteral("yyyyMMdd")) +
               QStringLiteral(".log"));
    // A shop's log names its goods and customers: readable by its owner only.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return; // a log that cannot be written is not worth bothering the user
    // Entries end with CR LF; the lines inside the text are kept as they are.
    const QString entry = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("：") + text +
                          QStringLiteral("\r\n");
    file.write(entry.toUtf8());
}

void RemoveOldLogs(int days) {
    static const QRegularExpression name(QStringLiteral("^Log(\\d{8})\\.log$"));
    // With days 90, a log dated exactly 90 days back stays; only older ones go.
    const QDate oldestKept = Now().date().addDays(-days);
    const QDir dir(AppDir());
    for (const QString& file : dir.entryList({QStringLiteral("Log*.log")}, QDir::Files)) {
        const QRegularExpressionMatch m = name.match(file);
        // The glob also lists names such as "Log1.log". Only eight digits count, and an impossible
        // date such as month 13 fails isValid and is kept.
        if (!m.hasMatch()) continue;
        const QDate day = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
        if (day.isValid() && day < oldestKept) QFile::remove(dir.filePath(file));
    }
}

void ShowWaiting(const QString& text) {
    if (g_waiting) g_waiting->ShowMessage(text);
}

void HideWaiting() {
    if (g_waiting) g_waiting->Hide();
}

QString PromptSaveFileName(const QString& caption, const QString& filter, const QString& defaultSuffix) {
    return FileDialogs()->SaveFileName(caption, filter, defaultSuffix);
}

QString PromptOpenFileName(const QString& caption, const QString& filter) {
    return FileDialogs()->OpenFileName(caption, filter);
}
