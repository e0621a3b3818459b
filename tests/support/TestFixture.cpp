/*
 * Implements the fixtures: each case gets a temporary folder, message and file-dialog seams and a
 * reset clock, and TDataFileTest also a connected gDbAccess on a fresh data file or, on the server
 * leg, on a database cloned from a template on the test cluster. SetUp installs the seams before
 * connecting; TearDown deletes gDbAccess, drops any server database and sets the seams back to
 * null. The query helpers use gDbAccess's connection, so they need SetUp to have connected.
 */
#include "support/TestFixture.h"

#include "common/UException.h"
#include "common/UntPublic.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "data/pg/PgBackend.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

bool TRecordingMessages::Show(TMessageKind kind, const QString& caption, const QString& text) {
    shown.push_back({kind, caption, text});
    // Only questions take an answer from the queue; every other kind is recorded and returns true.
    if (kind != TMessageKind::Question) return true;
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

QStringList TRecordingMessages::Texts() const {
    QStringList out;
    for (const auto& m : shown)
        out << m.text;
    return out;
}

QString TQueuedFileDialogs::SaveFileName(const QString& caption, const QString& filter,
                                         const QString& defaultSuffix) {
    // Each call appends to all three lists, so index i of each belongs to the i-th dialog; opening
    // adds an empty suffix.
    suffixes << defaultSuffix;
    captions << caption;
    filters << filter;
    // An empty queue cancels the dialog, and so does a queued empty name.
    if (names.empty()) return {};
    const QString n = names.front();
    names.pop_front();
    return n;
}

QString TQueuedFileDialogs::OpenFileName(const QString& caption, const QString& filter) {
    return SaveFileName(caption, filter, QString());
}

namespace {
// Settings that live outside the data file (the autostart entry) go to the test's folder, never the home.
void IsolateConfig(const QString& dir) {
    // The variable points at "<dir>/config", so the program's config writes land inside the case's
    // folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + QStringLiteral("/config")));
}
} // namespace

void TEmptyFolderTest::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    SetAppDir(m_dir.path());
    IsolateConfig(m_dir.path());
    SetMessageSink(&messages);
    SetFileDialogs(&dialogs);
    SetNow(QDateTime());
}

void TEmptyFolderTest::TearDown() {
    // This fixture makes no connection, but a test may have; deleting it keeps it from reaching
    // the next case.
    if (gDbAccess) {
        delete gDbAccess;
        gDbAccess = nullptr;
    }
    SetMessageSink(nullptr);
    SetFileDialogs(nullptr);
    SetNow(QDateTime());
}

bool TestingOnServer() {
    return qgetenv("BOOKKEEP_TEST_BACKEND") == "pg";
}

namespace {

// The test cluster's connection string, or empty with the reason there is none.
QString TestCluster(QString& whyNot) {
    // The cluster the ctest fixture pg_cluster_start made, or another one named by BOOKKEEP_TEST_PG_STATE.
    const QByteArray named = qgetenv("BOOKKEEP_TEST_PG_STATE");
    // BK_PG_STATE is the default state file path, given at build time.
    QFile state(named.isEmpty() ? QStringLiteral(BK_PG_STATE) : QString::fromLocal8Bit(named));
    if (!state.open(QIODevice::ReadOnly)) {
        whyNot = QStringLiteral("the test cluster was not started (ctest starts it: pg_cluster_start)");
        return {};
    }
    // Only the first line counts; "none" or an empty line means no server is available.
    const QString conn = QString::fromUtf8(state.readLine()).trimmed();
    if (conn == QLatin1String("none") || conn.isEmpty()) {
        whyNot = QStringLiteral("PostgreSQL 15 is not installed on this machine");
        return {};
    }
    return conn;
}

bool UnderCi() {
    return qgetenv("CI") == "true" || QFileInfo::exists(QStringLiteral(BK_SOURCE_DIR "/.ci/run"));
}

} // namespace

QString TDataFileTest::Location() const {
    return DatabaseLocation();
}

void TDataFileTest::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    SetAppDir(m_dir.path());
    IsolateConfig(m_dir.path());
    SetMessageSink(&messages);
    SetFileDialogs(&dialogs);
    SetNow(QDateTime());
    SetDatabaseLocation(QString());
    if (TestingOnServer()) {
        QString whyNot;
        const QString cluster = TestCluster(whyNot);
        if (cluster.isEmpty()) {
            // Under CI a missing cluster fails the case; elsewhere it is skipped. Both return from
            // SetUp before any connection is made.
            if (UnderCi()) FAIL() << "server leg: " << whyNot.toStdString();
            GTEST_SKIP() << "server leg: " << whyNot.toStdString();
        }
        static int cases = 0;
        // The process id and a per-process counter keep names apart across cases and parallel test
        // processes: pid 4242, third case, gives "t_4242_3".
        m_serverDatabase = QStringLiteral("t_%1_%2").arg(getpid()).arg(++cases);
        CloneServerDatabase(cluster, m_serverDatabase, QStringLiteral("bk_template"));
        SetDatabaseLocation(ServerLocationWithDatabase(cluster, m_serverDatabase));
    } else {
        CreateDataFile(DataFile());
    }
    // Made only after the location is set, so Connect opens the case's own database.
    gDbAccess = new TDbAccess;
    gDbAccess->Connect();
    // The recorded message texts go with the failure, to show what the connection reported.
    ASSERT_TRUE(gDbAccess->Connection->Connected()) << messages.Texts().join(QLatin1Char('\n')).toStdString();
}

void TDataFileTest::TearDown() {
    // PostgreSQL will not drop a database that still has a session, so the connection closes
    // first.
    delete gDbAccess;
    gDbAccess = nullptr;
    if (!m_serverDatabase.isEmpty()) {
        QString whyNot;
        try {
            DropServerDatabase(TestCluster(whyNot), m_serverDatabase);
        } catch (const EAppError& e) {
            // Turned into a non-fatal failure so that the remaining seam resets still run.
            ADD_FAILURE() << e.Message().toStdString();
        }
        m_serverDatabase.clear();
    }
    SetDatabaseLocation(QString());
    SetMessageSink(nullptr);
    SetFileDialogs(nullptr);
    SetNow(QDateTime());
}

// Each row becomes one string: a row (1, 'a') gives "1|a". Needs an open gDbAccess.
QStringList TDataFileTest::Rows(const QString& sql) {
    gDbAccess->OpenQuery(sql);
    QStringList out;
    TResultSet* rs = gDbAccess->QueryData;
    for (int r = 0; r < rs->RecordCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < rs->FieldCount(); ++c)
            fields << rs->Text(r, c);
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

void TDataFileTest::ReconnectFromFormat(int format) {
    // Writing the older format and reconnecting makes the next connect run the upgrade; the check
    // then expects kDataFileFormat. Format 3 is written as '3' and must read back as the current
    // format.
    RunEngineSql(QStringLiteral("UPDATE BkMeta SET value='%1' WHERE key='schema_version'").arg(format));
    gDbAccess->Connection->Close();
    gDbAccess->Connect();
    ASSERT_TRUE(gDbAccess->Connection->Connected());
    ASSERT_EQ(Rows(QStringLiteral("select value from BkMeta where key='schema_version'")),
              QStringList(QString::number(kDataFileFormat)));
}

void TDataFileTest::RunEngineSql(const QString& statement) {
    try {
        const std::unique_ptr<IDbStatement> st = gDbAccess->Connection->Prepare(statement, false);
        // Stepping drains every result row, so statements that return rows also run to the end.
        while (st->Step()) {
        }
    } catch (const EAppError& e) {
        ADD_FAILURE() << e.Message().toStdString();
    }
}

void TDataFileTest::RefuseWritesInto(const QString& table) {
    // SQLite takes the RAISE inline in the trigger body; PostgreSQL needs a trigger function, made
    // below.
    if (!TestingOnServer()) {
        RunEngineSql(QStringLiteral("CREATE TRIGGER \"refuse_%1\" BEFORE INSERT ON \"%1\" BEGIN SELECT "
                                    "RAISE(ABORT,'refused'); END")
                         .arg(table));
        return;
    }
    // CREATE OR REPLACE lets a second table reuse the same function without an error.
    RunEngineSql(
        QStringLiteral("CREATE OR REPLACE FUNCTION bk_test_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                       "$f$BEGIN RAISE EXCEPTION 'refused'; END$f$"));
    RunEngineSql(QStringLiteral("CREATE TRIGGER \"refuse_%1\" BEFORE INSERT ON \"%1\" FOR EACH ROW EXECUTE "
                                "FUNCTION bk_test_refuse()")
                     .arg(table));
}
