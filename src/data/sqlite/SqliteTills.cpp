// The local data file among several programs: the file alone for maintenance, and others' commits.
#include "data/DataFileLock.h"
#include "data/sqlite/SqliteInternal.h"

TEngineFault engine_detail::FaultOf(int code) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return TEngineFault::LockTimeout;
    default:
        return TEngineFault::Other;
    }
}

// The process's lock file is the session hold of every connection it has on the file: the program holds it
// exclusively from its start, so it is alone whenever it is running; a tool's shared hold is raised only
// while no other tool shares it.
bool TSqliteBackend::TryExclusive() {
    if (!m_db) Fail();
    const TFileHold before = DataFileHold(m_path);
    if (m_alone == 0 && before != TFileHold::Exclusive && !LockDataFile(m_path)) return false;
    if (m_alone++ == 0) m_holdBefore = int(before);
    return true;
}

void TSqliteBackend::EndExclusive() {
    if (m_alone == 0 || --m_alone > 0) return;
    switch (TFileHold(m_holdBefore)) {
    case TFileHold::None:
        ReleaseDataFile(m_path);
        break;
    case TFileHold::Shared:
        ShareDataFile(m_path);
        break;
    case TFileHold::Exclusive:
        break;
    }
}

// The number changes whenever another connection (of this process or another) commits to the file, never
// for this connection's own commits.
bool TSqliteBackend::ChangedElsewhere() {
    if (!m_db) return false;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &stmt, nullptr) != SQLITE_OK) return false;
    engine_detail::StmtGuard guard{stmt};
    if (sqlite3_step(stmt) != SQLITE_ROW) return false;
    const int64_t version = sqlite3_column_int64(stmt, 0);
    const bool changed = m_dataVersion >= 0 && version != m_dataVersion;
    m_dataVersion = version;
    return changed;
}
