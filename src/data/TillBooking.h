#pragma once
// Several tills on one database: a booking that is neither lost nor made twice, and work that needs the
// database alone.
#include "data/Engine.h"

#include <QString>
#include <functional>

// A new batch id: a UUID made by this till, so no other till can make the same one.
QString NewBatchId();

// Runs work (the statements of one booking) in one transaction on db, with batchId recorded in BkBatch in
// that same transaction. A transaction the back end aborted to break a deadlock is run once more. When the
// commit fails (its reply may be lost with the connection), the booking counts as made if its id is found
// in BkBatch; otherwise it is run once more. work must be safe to run again: it only writes. Throws what the
// last attempt threw.
void RunBooking(TDatabase& db, const std::function<void()>& work, const QString& batchId = NewBatchId());

// Whether the booking of batchId is in the database.
bool BatchBooked(TDatabase& db, const QString& batchId);

// Holds the database alone for maintenance for as long as it lives; its constructor refuses with
// ExclusiveRefusedText() (an EAppError) while another till is connected, without waiting.
class TExclusiveUse {
public:
    explicit TExclusiveUse(TDatabase& db);
    ~TExclusiveUse();
    TExclusiveUse(const TExclusiveUse&) = delete;
    TExclusiveUse& operator=(const TExclusiveUse&) = delete;

private:
    TDatabase& m_db;
};

// Refuses, as TExclusiveUse does, while another till is connected; a window calls it before it asks the
// user anything, so that maintenance another till would refuse anyway is not even begun.
void RefuseUnlessAlone(TDatabase& db);
