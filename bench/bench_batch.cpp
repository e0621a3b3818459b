// Times a 200,000-statement batch (100,000 goods inserted, then each updated by its GUID) handed to
// `bookkeep-sql FILE -` on standard input, against Python's sqlite3 executescript of the same statements in
// one transaction, each on a copy of the same fresh data file; whole processes, medians of five, wall
// and processor time.
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/resource.h>

namespace {

constexpr int kGoods = 100000;
constexpr int kRuns = 5;

QStringList Statements() {
    QStringList s;
    s.reserve(2 * kGoods);
    for (int i = 0; i < kGoods; ++i)
        s << QStringLiteral("insert into Customer([GUID],TypeID,商品编号,商品名称,库存,备注) values "
                            "('%1',0,'C%2','商品%2',0,'批量')")
                 .arg(BenchGuid(i))
                 .arg(i);
    for (int i = 0; i < kGoods; ++i)
        s << QStringLiteral("update Customer set 库存=5,备注='改过' where [GUID]='%1'").arg(BenchGuid(i));
    return s;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(path));
        std::exit(1);
    }
}

// Runs a program to its end; a failure ends the benchmark.
QString Run(const QString& program, const QStringList& args, const QString& input = QString()) {
    QProcess p;
    if (!input.isEmpty()) p.setStandardInputFile(input);
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qUtf8Printable(program),
                     p.readAllStandardError().constData());
        std::exit(1);
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every good is there once, updated.
void CheckResult(const QString& file) {
    const QString out =
        Run(QStringLiteral(BOOKKEEP_SQL_PATH),
            {file, QStringLiteral("select count(*),sum(库存) from Customer where 备注='改过'")});
    if (out.section(QLatin1Char('\n'), 1, 1) != QStringLiteral("%1\t%2").arg(kGoods).arg(5 * kGoods)) {
        std::fprintf(stderr, "wrong result in %s: %s\n", qUtf8Printable(file), qUtf8Printable(out));
        std::exit(1);
    }
}

// The processor time the finished child processes used so far, in milliseconds.
double ChildrenCpuMs() {
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return (double(r.ru_utime.tv_sec) + double(r.ru_stime.tv_sec)) * 1e3 +
           (double(r.ru_utime.tv_usec) + double(r.ru_stime.tv_usec)) / 1e3;
}

// The median wall time of runs calls of f, and in cpu the median processor time of their children.
double MedianWithCpu(int runs, double& cpu, const std::function<void()>& f) {
    std::vector<double> times;
    const double wall = MedianMs(runs, [&] {
        const double start = ChildrenCpuMs();
        f();
        times.push_back(ChildrenCpuMs() - start);
    });
    std::sort(times.begin(), times.end());
    cpu = times[times.size() / 2];
    return wall;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString tool = QStringLiteral(BOOKKEEP_SQL_PATH);
    const QString fresh = dir.filePath(QStringLiteral("fresh.dat"));
    Run(tool, {QStringLiteral("--create"), fresh});
    Run(tool,
        {fresh, QStringLiteral("select count(*) from Customer")}); // opened once, as the program leaves it

    const QStringList statements = Statements();
    const QString ours = dir.filePath(QStringLiteral("batch.sql"));
    const QString theirs = dir.filePath(QStringLiteral("batch-python.sql"));
    WriteFile(ours, statements.join(QStringLiteral("@#@")).toUtf8());
    WriteFile(theirs, (QStringLiteral("BEGIN;\n") + statements.join(QStringLiteral(";\n")) +
                       QStringLiteral(";\nCOMMIT;\n"))
                          .toUtf8());
    const QString script = QStringLiteral("import sqlite3,sys\n"
                                          "c=sqlite3.connect(sys.argv[1])\n"
                                          "c.executescript(open(sys.argv[2],encoding='utf-8').read())\n"
                                          "c.close()\n");

    int run = 0;
    const auto copy = [&] {
        const QString file = dir.filePath(QStringLiteral("run%1.dat").arg(++run));
        QFile::copy(fresh, file);
        return file;
    };
    QStringList files;
    double stdinCpu = 0, pythonCpu = 0;
    const double stdinMs = MedianWithCpu(kRuns, stdinCpu, [&] {
        // The copy of the fresh file (a few kilobytes) is inside the timing, on both sides.
        files << copy();
        Run(tool, {files.last(), QStringLiteral("-")}, ours);
    });
    for (const QString& f : files)
        CheckResult(f);
    files.clear();
    const double pythonMs = MedianWithCpu(kRuns, pythonCpu, [&] {
        files << copy();
        Run(QStringLiteral("python3"), {QStringLiteral("-c"), script, files.last(), theirs});
    });
    for (const QString& f : files)
        CheckResult(f);

    Bench("batch_200000_stdin", stdinMs, "ms", 10000);
    Bench("batch_200000_python", pythonMs, "ms");
    Bench("batch_200000_ratio", stdinMs / pythonMs, "x", 1);
    Bench("batch_200000_stdin_cpu", stdinCpu, "ms");
    Bench("batch_200000_python_cpu", pythonCpu, "ms");
    Bench("batch_200000_cpu_ratio", stdinCpu / pythonCpu, "x", 1);
    return 0;
}
