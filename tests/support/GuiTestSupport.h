#pragma once
// Helpers for tests of windows: driving modal dialogs from inside their own loop, and the watchdog that
// ends a dialog a test left waiting.
#include "support/TestFixture.h"

#include <QWidget>
#include <functional>

// Runs action as soon as the next modal loop starts (call before exec()).
void WhenModal(std::function<void()> action);
// The visible top-level modal widget, if any.
QWidget* ActiveModal();

// While a test runs, a modal dialog or popup menu that stays the active one for longer than the limit fails
// the test and is rejected, so that a driver whose answer did not end exec() fails in seconds instead of
// hanging until CTest gives up. Installed once by the GUI tests' main; the limit is in milliseconds
// (BK_MODAL_WATCHDOG_MS overrides the default).
void InstallModalWatchdog();
void SetModalWatchdogLimit(int ms);
int ModalWatchdogLimit();
