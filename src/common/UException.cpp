/*
 * Turns an exception into a message box. AppException records the text, plus the user message and
 * SQL for access-layer failures, and shows it. HandleCurrentException rethrows the exception in
 * flight so that it is sorted by type.
 */
#include "common/UException.h"

#include "common/UntPublic.h"

namespace {
TCardException g_handler;
}

TCardException* gCardException = &g_handler;

void TCardException::AppException(const std::exception& e) {
    if (auto* app = dynamic_cast<const EAppError*>(&e))
        ErrMessage = app->Message();
    else
        ErrMessage = QString::fromLocal8Bit(e.what());
    if (auto* db = dynamic_cast<const EDBException*>(&e)) {
        ErrUserMsg = db->UserMsg;
        ErrSqlText = db->SqlText;
        ShowErrorDetail(ErrUserMsg, ErrMessage, ErrSqlText);
    } else {
        ShowError(ErrMessage);
    }
}

void HandleCurrentException() {
    try {
        // Outside a catch block there is nothing to rethrow, and std::terminate is called.
        throw;
    } catch (const EAbort&) {
        // silent by design
    } catch (const std::exception& e) {
        try {
            gCardException->AppException(e);
        } catch (...) {
            // the handler itself never raises
        }
    } catch (...) {
        try {
            ShowError(QStringLiteral("未知错误"));
        } catch (...) {
        }
    }
}
