#pragma once
// The statements the program sends to a server, recorded as it sends them, and the same statements run
// again through libpq alone: the measure the server back end is compared with.
#include "data/Engine.h"
#include "data/pg/PgInternal.h"

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <libpq-fe.h>
#include <map>
#include <string>
#include <vector>

// One statement as the server got it: its text ($n for the values) and its values in the server's text form.
struct TRecorded {
    std::string text;
    std::vector<std::string> values;
    std::vector<char> null;
    std::vector<int> formats;

    static TRecorded Of(const QString& sql) { return {sql.toStdString(), {}, {}, {}}; }
};

[[noreturn]] inline void ReplayFail(const char* what, const char* message) {
    std::fprintf(stderr, "%s: %s\n", what, message);
    std::exit(1);
}

inline void AdminExec(PGconn* conn, const QByteArray& sql) {
    PGresult* r = PQexec(conn, sql.constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
        ReplayFail(sql.constData(), PQresultErrorMessage(r));
    PQclear(r);
}

// Every statement db's server back end runs or sends while work runs, in order.
inline std::vector<TRecorded> Record(TDatabase& db, const std::function<void()>& work) {
    auto& pg = static_cast<TPgBackend&>(db.Backend());
    std::vector<TRecorded> out;
    pg.SetObserver([&out](const TPgPrepared& p, int n, const char* const* values, const int* lengths,
                          const int* formats) {
        TRecorded r;
        r.text = p.text;
        for (int i = 0; i < n; ++i) {
            r.null.push_back(values[i] == nullptr);
            r.values.emplace_back(values[i] ? std::string(values[i], size_t(lengths[i])) : std::string());
            r.formats.push_back(formats ? formats[i] : 0);
        }
        out.push_back(std::move(r));
    });
    try {
        work();
    } catch (...) {
        pg.SetObserver({});
        throw;
    }
    pg.SetObserver({});
    return out;
}

namespace pg_replay {

struct TArgs {
    std::vector<const char*> values;
    std::vector<int> lengths;
    explicit TArgs(const TRecorded& r) {
        for (size_t i = 0; i < r.values.size(); ++i) {
            values.push_back(r.null[i] ? nullptr : r.values[i].c_str());
            lengths.push_back(int(r.values[i].size()));
        }
    }
};

// Looks at every value of a result, as a caller that shows them must.
inline size_t LookAt(const PGresult* r) {
    size_t bytes = 0;
    for (int i = 0, rows = PQntuples(r); i < rows; ++i)
        for (int c = 0, n = PQnfields(r); c < n; ++c)
            bytes += size_t(PQgetlength(r, i, c)) + (PQgetvalue(r, i, c)[0] != 0);
    return bytes;
}

} // namespace pg_replay

// libpq alone on a connection of its own: each text prepared once (as the program prepares it once), then
// run with the recorded values, every value of every answer looked at.
class TLibpqAlone {
public:
    explicit TLibpqAlone(PGconn* conn) : m_conn(conn) {}
    int ServerPid() const { return PQbackendPID(m_conn); }

    // Prepares what is not prepared yet; kept out of the timed runs.
    void Prepare(const std::vector<TRecorded>& statements) {
        for (const TRecorded& s : statements) {
            if (m_names.count(s.text)) continue;
            const std::string name = "alone" + std::to_string(m_names.size() + 1);
            PGresult* r = PQprepare(m_conn, name.c_str(), s.text.c_str(), 0, nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK) ReplayFail(s.text.c_str(), PQresultErrorMessage(r));
            PQclear(r);
            m_names.emplace(s.text, name);
        }
    }

    // The statements one after the other, each sent and answered; returns the bytes of the values seen.
    size_t Run(const std::vector<TRecorded>& statements) {
        size_t bytes = 0;
        for (const TRecorded& s : statements) {
            const pg_replay::TArgs args(s);
            PGresult* r = PQexecPrepared(m_conn, Name(s).c_str(), int(s.values.size()), args.values.data(),
                                         args.lengths.data(), s.formats.data(), 0);
            if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
                ReplayFail(s.text.c_str(), PQresultErrorMessage(r));
            bytes += pg_replay::LookAt(r);
            PQclear(r);
        }
        return bytes;
    }

    // The statements of a booking in one transaction, sent in pipeline mode without waiting for each
    // answer, then rolled back (a booking's document number and batch id cannot be booked twice).
    void RunPipelined(const std::vector<TRecorded>& statements) {
        AdminExec(m_conn, "BEGIN");
        if (!PQenterPipelineMode(m_conn)) ReplayFail("pipeline", PQerrorMessage(m_conn));
        int sent = 0;
        for (const TRecorded& s : statements) {
            const pg_replay::TArgs args(s);
            if (!PQsendQueryPrepared(m_conn, Name(s).c_str(), int(s.values.size()), args.values.data(),
                                     args.lengths.data(), s.formats.data(), 0))
                ReplayFail("send", PQerrorMessage(m_conn));
            if (++sent % 64 == 0) PQflush(m_conn);
        }
        if (!PQpipelineSync(m_conn)) ReplayFail("sync", PQerrorMessage(m_conn));
        for (bool synced = false; !synced;) {
            PGresult* r = PQgetResult(m_conn);
            if (!r) continue;
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_FATAL_ERROR) ReplayFail("replay", PQresultErrorMessage(r));
            if (st == PGRES_TUPLES_OK) pg_replay::LookAt(r);
            synced = st == PGRES_PIPELINE_SYNC;
            PQclear(r);
        }
        PQexitPipelineMode(m_conn);
        AdminExec(m_conn, "ROLLBACK");
    }

private:
    const std::string& Name(const TRecorded& s) {
        const auto it = m_names.find(s.text);
        if (it == m_names.end()) ReplayFail("not prepared", s.text.c_str());
        return it->second;
    }
    PGconn* m_conn;
    std::map<std::string, std::string> m_names;
};
