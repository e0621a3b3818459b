#include "data/TillBooking.h"

#include "common/Seams.h"
#include "common/UException.h"
#include "data/JetFunctions.h"

#include <QUuid>

namespace {

// Ids are kept a week: long enough for any reconnect, short enough that the table stays small.
constexpr double kKeptDays = 7;

enum class TAttempt { Booked, Again };

TAttempt BookOnce(TDatabase& db, const std::function<void()>& work, const QString& batchId, bool last) {
    db.BeginTrans();
    try {
        const double now = DateTimeToDays(Now());
        db.Execute(QStringLiteral("delete from BkBatch where CreateDate<?"), {now - kKeptDays});
        db.Execute(QStringLiteral("insert into BkBatch (ID,CreateDate) values (?,?)"), {batchId, now});
        work();
    } catch (const EEngineError& e) {
        db.RollbackTrans();
        if (e.Retryable() && !last) return TAttempt::Again;
        throw;
    } catch (...) {
        db.RollbackTrans();
        throw;
    }
    try {
        db.CommitTrans();
    } catch (const EEngineError& e) {
        db.RollbackTrans();
        // The commit may have been kept although its reply never came: the id tells.
        bool booked = false;
        try {
            booked = BatchBooked(db, batchId);
        } catch (const EEngineError&) {
            throw e; // the database cannot even be asked: the user hears of the commit's failure
        }
        if (booked) return TAttempt::Booked;
        if (last) throw;
        return TAttempt::Again;
    }
    return TAttempt::Booked;
}

} // namespace

QString NewBatchId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool BatchBooked(TDatabase& db, const QString& batchId) {
    const std::unique_ptr<IDbStatement> st =
        db.Prepare(QStringLiteral("select count(*) from BkBatch where ID=?"));
    st->Bind(0, batchId);
    if (!st->Step()) return false;
    std::vector<TCell> cells;
    std::string arena;
    st->ReadRow(cells, arena);
    return !cells.empty() && cells[0].kind == TValueKind::Integer && cells[0].value > 0;
}

void RunBooking(TDatabase& db, const std::function<void()>& work, const QString& batchId) {
    if (BookOnce(db, work, batchId, false) == TAttempt::Again) BookOnce(db, work, batchId, true);
}

TExclusiveUse::TExclusiveUse(TDatabase& db) : m_db(db) {
    if (!m_db.TryExclusive()) throw EAppError(ExclusiveRefusedText());
}

TExclusiveUse::~TExclusiveUse() {
    m_db.EndExclusive();
}

void RefuseUnlessAlone(TDatabase& db) {
    const TExclusiveUse alone(db);
}
