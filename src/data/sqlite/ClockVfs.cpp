// The clock SQLite's 'now' reads in the program's own connection: the program's (Now()).
#include "common/Seams.h"
#include "data/sqlite/SqliteInternal.h"

#include <list>
#include <mutex>
#include <string>

namespace {

// The program's clock for SQLite, in milliseconds of the Julian day count as the VFS interface wants it.
int ClockNowInt64(sqlite3_vfs*, sqlite3_int64* out) {
    constexpr sqlite3_int64 kUnixEpochJulianMs = 210866760000000LL;
    *out = Now().toMSecsSinceEpoch() + kUnixEpochJulianMs;
    return SQLITE_OK;
}

int ClockNow(sqlite3_vfs* vfs, double* out) {
    sqlite3_int64 ms = 0;
    ClockNowInt64(vfs, &ms);
    *out = double(ms) / 86400000.0;
    return SQLITE_OK;
}

} // namespace

const char* ClockVfsName() {
    // A copy of the default VFS: the same files, locks and methods, only the clock differs. One copy per
    // default VFS, so a layer put in front of the files later (a test's faulty disk) is used as well.
    struct TCopy {
        sqlite3_vfs* Base;
        sqlite3_vfs Vfs;
        std::string Name;
    };
    static std::mutex guard;
    static std::list<TCopy> copies;
    std::lock_guard<std::mutex> lock(guard);
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    for (const TCopy& c : copies)
        if (c.Base == base) return c.Vfs.zName;
    TCopy& c = copies.emplace_back();
    c.Base = base;
    c.Vfs = *base;
    c.Name = "bookkeep-clock-" + std::to_string(copies.size());
    c.Vfs.zName = c.Name.c_str();
    c.Vfs.pNext = nullptr;
    if (c.Vfs.iVersion >= 2) c.Vfs.xCurrentTimeInt64 = ClockNowInt64;
    c.Vfs.xCurrentTime = ClockNow;
    sqlite3_vfs_register(&c.Vfs, 0);
    return c.Vfs.zName;
}
