/*
 * Prints messages to standard error and binds a command-line run to one data file: constructing it
 * sets AppDir and gDbAccess, Open connects, and destroying it clears gDbAccess.
 */
#include "ToolSupport.h"

#include "common/UException.h"
#include "common/UntPublic.h"

#include <QFileInfo>
#include <cstdio>

void Say(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

TToolConnection::TToolConnection(const QFileInfo& file) : m_path(file.absoluteFilePath()) {
    SetAppDir(file.absolutePath());
    gDbAccess = &m_access;
}

TToolConnection::~TToolConnection() {
    // Cleared here, before m_access is destroyed, so the global never points at a dead object.
    gDbAccess = nullptr;
}

bool TToolConnection::Open(bool forReading, QString* failure) {
    try {
        if (forReading)
            m_access.Connection->OpenForReading(m_path, DatabasePassword());
        else
            m_access.Connection->Open(m_path, DatabasePassword());
        return true;
    } catch (const EAppError& e) {
        if (failure)
            *failure = e.Message();
        else
            Say(QStringLiteral("数据库连接失败！\n") + e.Message());
        return false;
    }
}
