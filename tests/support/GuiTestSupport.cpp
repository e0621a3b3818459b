/*
 * Watches each gtest case for a popup or modal window that stays the active one too long, fails
 * the test and ends that window. A listener appended to gtest's listeners runs a 200 ms timer
 * while a case runs; each tick times how long the same window has stayed the waiting one. At the
 * case's end the timer stops and up to 20 leftover windows are ended. The limit is shared
 * file-wide state, set from the environment at install or by the setter.
 */
#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kDefaultLimitMs = 15000;
int gLimitMs = kDefaultLimitMs;

QString Describe(const QWidget* w) {
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle(), w->objectName());
}

// Ends a window that holds a loop: a dialog as if rejected, even where its own reject asks and refuses.
void EndWindow(QWidget* w) {
    if (auto* dlg = qobject_cast<QDialog*>(w)) {
        dlg->done(QDialog::Rejected);
        // A subclass's done() may keep the dialog open; the qualified call runs QDialog's own
        // done, which hides it anyway.
        if (dlg->isVisible()) dlg->QDialog::done(QDialog::Rejected);
    } else {
        w->close();
        // A closeEvent that ignores the close leaves the window shown, so hide() ends it
        // regardless.
        if (w->isVisible()) w->hide();
    }
}

QWidget* Waiting() {
    // A popup is checked first because it sits above any modal dialog that opened it.
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::activeModalWidget();
}

class TModalWatchdog : public QObject, public ::testing::EmptyTestEventListener {
public:
    TModalWatchdog() {
        m_timer.setInterval(200);
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
    }
    void OnTestStart(const ::testing::TestInfo&) override {
        m_seen = nullptr;
        m_timer.start();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        m_timer.stop();
        // Whatever a test leaked must not block the next one.
        for (int i = 0; i < 20; ++i) {
            QWidget* w = Waiting();
            if (!w) break;
            EndWindow(w);
        }
    }

private:
    void Tick() {
        QWidget* w = Waiting();
        if (!w) {
            m_seen = nullptr;
            return;
        }
        // A new window restarts the clock: first seen at 0.2 s with the 15000 ms default, it fails
        // on the first tick at or after 15.2 s.
        if (w != m_seen) {
            m_seen = w;
            m_since.start();
            return;
        }
        if (m_since.elapsed() < gLimitMs) return;
        ADD_FAILURE() << "a window waited for an answer for " << gLimitMs / 1000.0
                      << " s and was closed: " << Describe(w).toStdString();
        // Cleared so that a window still shown after EndWindow is timed afresh instead of failing
        // on every tick.
        m_seen = nullptr;
        EndWindow(w);
    }

    QTimer m_timer;
    // QPointer turns null when the widget is deleted, so the comparison never uses a dangling
    // pointer.
    QPointer<QWidget> m_seen;
    QElapsedTimer m_since;
};

} // namespace

void WhenModal(std::function<void()> action) {
    // A zero-delay timer fires only when an event loop runs, which is the modal loop once exec()
    // starts.
    QTimer::singleShot(0, std::move(action));
}

QWidget* ActiveModal() {
    return QApplication::activeModalWidget();
}

void InstallModalWatchdog() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("BK_MODAL_WATCHDOG_MS", &ok);
    // An unparsable, zero or negative value keeps the current limit.
    if (ok && ms > 0) gLimitMs = ms;
    // gtest owns and deletes the listener at exit.
    ::testing::UnitTest::GetInstance()->listeners().Append(new TModalWatchdog);
}

void SetModalWatchdogLimit(int ms) {
    // Zero or a negative value restores the 15000 ms default.
    gLimitMs = ms > 0 ? ms : kDefaultLimitMs;
}

int ModalWatchdogLimit() {
    return gLimitMs;
}
