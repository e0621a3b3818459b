#pragma once
// Every test case gets a fresh temporary folder as AppDir with a new data file, a connected gDbAccess,
// message boxes that are recorded and answered from a queue, file dialogs answered from a queue, and the
// clock at real time unless the test fixes it.
#include "common/Seams.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A table case named by its fixture file in test names, which take letters, digits and "_" only:
// "goods_lo.xls" becomes "goods_lo_xls".
inline std::string FileCaseName(const char* file) {
    std::string name(file);
    std::replace_if(
        name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
    return name;
}

struct TShownMessage {
    TMessageKind kind;
    QString caption;
    QString text;
};

class TRecordingMessages : public IMessageSink {
public:
    bool Show(TMessageKind kind, const QString& caption, const QString& text) override;
    // Answers for the next questions, in order; when none is queued a question is answered No.
    void QueueAnswer(bool yes) { answers.push_back(yes); }
    std::vector<TShownMessage> shown;
    std::deque<bool> answers;
    QStringList Texts() const;
    void Clear() { shown.clear(); }
};

class TQueuedFileDialogs : public IFileDialogs {
public:
    QString SaveFileName(const QString& caption, const QString& filter,
                         const QString& defaultSuffix) override;
    QString OpenFileName(const QString& caption, const QString& filter) override;
    // The next chosen file name ("" = cancelled). With none queued, the dialog is cancelled.
    void QueueFileName(const QString& name) { names.push_back(name); }
    std::deque<QString> names;
    QStringList captions;
    QStringList filters;
    QStringList suffixes; // the default suffix each dialog was given (none for opening)
};

// With BOOKKEEP_TEST_BACKEND=pg each case runs on a fresh server database cloned from the test cluster's
// template (scripts/pg_test_cluster.sh) instead of a data file.
bool TestingOnServer();

class TDataFileTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Where the case's database is: the data file, or the server database's connection string.
    QString Location() const;
    QString Dir() const { return m_dir.path() + QLatin1Char('/'); }
    QString DataFile() const { return Dir() + QStringLiteral("bookkeep.dat"); }
    // Runs a query and returns its rows as text, fields joined by "|".
    QStringList Rows(const QString& sql);
    // Runs one statement in the back end's own SQL, untranslated, on the open connection (a trigger that
    // makes a write fail, a file made to look older); a failure fails the test.
    void RunEngineSql(const QString& statement);
    // Makes the back end refuse every row written into table from now on (a trigger of its own form), as
    // a write that fails halfway through a batch.
    void RefuseWritesInto(const QString& table);
    // Marks the open database as one of an older format and connects again, as the program's next start
    // does: the upgrade steps after that format run; the database is then of the current format. Call it
    // inside ASSERT_NO_FATAL_FAILURE.
    void ReconnectFromFormat(int format);

    TRecordingMessages messages;
    TQueuedFileDialogs dialogs;

private:
    QTemporaryDir m_dir;
    QString m_serverDatabase; // the case's own database on the server leg
};

// A case that looks at the data file itself (its bytes, its lock, its side files) has no server form.
#define SKIP_ON_SERVER(why)                                                                                  \
    if (TestingOnServer()) GTEST_SKIP() << "local data file only: " << (why)

// A fixture with the folder and seams but without a data file or connection.
class TEmptyFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString Dir() const { return m_dir.path() + QLatin1Char('/'); }
    TRecordingMessages messages;
    TQueuedFileDialogs dialogs;

private:
    QTemporaryDir m_dir;
};
