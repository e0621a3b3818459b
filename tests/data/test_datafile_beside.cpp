// The running program and other processes on one data file: nothing in the program opens the file behind
// the engine's back (a file dialog listing its folder), and readers run beside it without taking its log.
#include "common/MessageBoxes.h"
#include "common/UException.h"
#include "common/UntPublic.h"
#include "data/DataFileLock.h"
#include "data/MD.h"
#include "maint/ImportPage.h"
#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

ToolRun Tool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(BOOKKEEP_SQL_PATH), args);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The engine's POSIX locks that this process holds on a file, as the kernel lists them.
int PosixLocksOn(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pid = QByteArray::number(qint64(getpid()));
    const QByteArray inode = ':' + QByteArray::number(qulonglong(st.st_ino));
    int n = 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 6 && f[1] == "POSIX" && f[4] == pid && f[5].endsWith(inode)) ++n;
    }
    return n;
}

void Wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Lets the open file dialog list its folder with icons and types, as a user looking at it sees it, then
// cancels it.
void BrowseAndCancel(bool& listed) {
    WhenModal([&listed] {
        auto* dialog = qobject_cast<QFileDialog*>(ActiveModal());
        if (!dialog) return;
        auto* model = dialog->findChild<QFileSystemModel*>();
        QElapsedTimer t;
        t.start();
        while (model && t.elapsed() < 5000) {
            const QModelIndex folder = model->index(dialog->directory().absolutePath());
            if (model->rowCount(folder) >= 1) {
                listed = true;
                break;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // Icons and types are gathered in the background after the names.
        Wait(1500);
        dialog->reject();
    });
}

} // namespace

class DataFileBesideTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        InstallGuiSeams();
        m_oldDir = QDir::currentPath();
        // The program started from its folder: the dialogs open there.
        QDir::setCurrent(Dir());
        ASSERT_TRUE(LockDataFile(DataFile()));
    }
    void TearDown() override {
        QDir::setCurrent(m_oldDir);
        ReleaseDataFile(DataFile());
        TDataFileTest::TearDown();
    }
    QString m_oldDir;
};

TEST_F(DataFileBesideTest, AFileDialogLeavesTheProgramsHoldOnItsDataFile) {
    const std::function<QString()> dialogs[] = {
        [] { return PromptOpenFileName(QStringLiteral("恢复"), QStringLiteral("数据文件 (*.dat)")); },
        [] { return PromptSaveFileName(QStringLiteral("备份"), QStringLiteral("数据文件 (*.dat)")); },
    };
    int n = 0;
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(n);
        ExecSql(QStringLiteral("insert into AlamContext(ReMark) values ('before %1')").arg(n));
        const int locks = PosixLocksOn(DataFile());
        ASSERT_GT(locks, 0);
        bool listed = false;
        BrowseAndCancel(listed);
        EXPECT_TRUE(dialog().isEmpty());
        EXPECT_TRUE(listed);
        EXPECT_EQ(PosixLocksOn(DataFile()), locks);
        // Another process reads; it must leave the program's log alone.
        const ToolRun r = Tool({DataFile(), QStringLiteral("select count(*) from AlamContext")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("count(*)\n%1\n").arg(n + 1));
        // The program goes on writing what the user types.
        QString failure;
        try {
            ExecSql(QStringLiteral("insert into AlamContext(ReMark) values ('after %1')").arg(n));
        } catch (const EDBException& e) {
            failure = e.Message();
        }
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        ExecSql(QStringLiteral("delete from AlamContext where ReMark like 'after%'"));
        ++n;
    }
    gDbAccess->Connection->Close();
    gDbAccess->Connect();
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from AlamContext")), 2);
}

// Choosing the data file itself as the workbook to import is refused before anything reads it.
TEST_F(DataFileBesideTest, TheDataFileIsNotReadAsAWorkbook) {
    SetFileDialogs(&dialogs);
    SetMessageSink(&messages);
    TImportPage page;
    page.Prepare();
    const auto items = page.lstbox1()->findItems(QStringLiteral("商品名称"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    items[0]->setCheckState(Qt::Checked);
    const int locks = PosixLocksOn(DataFile());
    ASSERT_GT(locks, 0);
    dialogs.QueueFileName(DataFile());
    page.btnInData()->click();
    EXPECT_EQ(PosixLocksOn(DataFile()), locks);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, TMessageKind::Error);
    EXPECT_FALSE(page.Imported());
    EXPECT_TRUE(QDir(Dir()).entryList({QStringLiteral("tmpData-*")}).isEmpty());
}
