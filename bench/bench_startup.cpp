// What a start costs on the shared benchmark file (100,000 goods, 1,000,000 movements): the engine's quick
// check alone, the connection that runs it (against opening the file without it), the full integrity check
// for comparison, and the whole program from its process start to the first shown main window with the
// goods grid filled (a child process per start, medians of several).
#include "BenchSupport.h"
#include "app/FormMain.h"
#include "app/Startup.h"
#include "common/Seams.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

namespace {

constexpr int kRuns = 5;

// A start must not wait for a message box nobody will close: messages go to standard error.
class TStderrMessages : public IMessageSink {
public:
    bool Show(TMessageKind, const QString&, const QString& text) override {
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
        return false;
    }
};

// The child: the program's own start on the data file in folder; prints "STARTED <grid rows>" once the main
// window is shown and painted with its goods grid filled, and ends there (closing would compact the file).
int StartOnce(int argc, char** argv, const QString& folder) {
    QApplication app(argc, argv);
    TStderrMessages messages;
    SetMessageSink(&messages);
    ApplyLook(app);
    SetAppDir(folder);
    // The window shows itself from the loop; these run after that.
    QTimer::singleShot(0, [] {
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<TFormMain*>(w);
                if (!form || !form->isVisible()) continue;
                form->repaint();
                std::printf("STARTED %d\n", gDbAccess->GridData->RecordCount());
                std::fflush(stdout);
                std::_Exit(0);
            }
            std::fprintf(stderr, "no main window\n");
            std::_Exit(1);
        });
    });
    RunApplication();
    return 1;
}

double OpenMs(const QString& path, const char* sql) {
    return MedianMs(kRuns, [&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_close(db);
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--start")
        return StartOnce(argc, argv, QString::fromLocal8Bit(argv[2]));
    DefaultToOffscreen();
    QCoreApplication app(argc, argv);
    TBenchDataFile file(TBenchData::Shared);
    gDbAccess->Connection->Close();
    const QString path = TDbAccess::DataFilePath();

    const double quick = OpenMs(path, "PRAGMA quick_check(1)");
    const double bare = OpenMs(path, "PRAGMA application_id; SELECT value FROM BkMeta");
    const double connect = MedianMs(kRuns, [&] {
        TDatabase db;
        db.Open(path, DatabasePassword());
    });
    QElapsedTimer t;
    t.start();
    const QStringList full = TDatabase::CheckIntegrity(path);
    const double integrity = t.nsecsElapsed() / 1e6;
    if (full != QStringList{QStringLiteral("ok")}) {
        std::fprintf(stderr, "the benchmark file fails the check\n");
        return 1;
    }

    int rows = 0;
    const double start = MedianMs(kRuns, [&] {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start"), file.Path()});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            std::fprintf(stderr, "the start failed: %s\n", p.readAllStandardError().constData());
            std::exit(1);
        }
        const QByteArray out = p.readAllStandardOutput();
        rows = out.mid(out.indexOf("STARTED ") + 8).trimmed().toInt();
    });
    if (rows != kBenchGoods) {
        std::fprintf(stderr, "the goods grid showed %d rows\n", rows);
        return 1;
    }

    Bench("startup_quick_check", quick, "ms");
    Bench("startup_connect", connect, "ms");
    BenchRaw("startup_connect", bare, "ms");
    Bench("startup_integrity_check", integrity, "ms");
    Bench("startup_main_window", start, "ms", 1000);
    return 0;
}
