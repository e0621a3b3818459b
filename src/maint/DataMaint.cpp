#include "maint/DataMaint.h"

#include "common/UException.h"
#include "common/UntPublic.h"
#include "data/DataFileSafety.h"
#include "data/MD.h"
#include "data/TillBooking.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

const QString kSafetyBase = QStringLiteral("tmpData");

// "tmpData-20240105-093000.dat", or "-2.dat" etc. for a second one in the same second; sorted by time and
// number, not by name ("-2" would sort before ".dat").
struct TSafetyName {
    QString stamp;
    int number;
    QString path;
};

std::vector<TSafetyName> SafetyNames() {
    static const QRegularExpression name(QStringLiteral("^tmpData-(\\d{8}-\\d{6})(?:-(\\d+))?\\.dat$"));
    std::vector<TSafetyName> out;
    const QDir dir(AppDir());
    for (const QString& file : dir.entryList({QStringLiteral("tmpData-*.dat")}, QDir::Files)) {
        const QRegularExpressionMatch m = name.match(file);
        if (m.hasMatch())
            out.push_back(
                {m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(), dir.filePath(file)});
    }
    std::sort(out.begin(), out.end(), [](const TSafetyName& a, const TSafetyName& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.number > b.number;
    });
    return out;
}

} // namespace

QString BackupFileName(const QString& chosen) {
    if (chosen.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive)) return chosen;
    return chosen + QStringLiteral(".dat");
}

QStringList SafetyCopies() {
    QStringList out;
    for (const TSafetyName& n : SafetyNames())
        out << n.path;
    return out;
}

QString SafetyCopyPath() {
    return SafetyCopies().value(0);
}

QString RestoreQuestion() {
    return QStringLiteral("你确定要恢复数据吗？你做的操作可能会覆盖最新的数据！");
}

QString ClearQuestion() {
    return QStringLiteral("你确定要清除数据吗？你做的操作将无法还原！");
}

QString SafetyCopyNote(const QString& copy) {
    return QStringLiteral("操作前的数据已保存在“%1”。").arg(QDir::toNativeSeparators(copy));
}

void BackupDataAs(const QString& chosen) {
    BackupData(BackupFileName(chosen));
    ShowInfo(QStringLiteral("备份成功!"));
}

QString MakeSafetyCopy() {
    // Each step keeps its own copy: a second restore must not cost the data from before the first.
    const QString copy = DatedFreeName(AppDir(), kSafetyBase, QStringLiteral(".dat"));
    BackupData(copy);
    const QStringList all = SafetyCopies();
    for (int i = kSafetyCopiesKept; i < all.size(); ++i)
        QFile::remove(all[i]);
    return copy;
}

void RestoreDataFrom(const QString& source) {
    // The chosen file is copied and checked before the safety copy is made, so that a refused file costs
    // nothing and restoring a safety copy itself never loses the data it holds.
    QString copy;
    {
        // Other tills would go on writing into the data being replaced.
        const TExclusiveUse alone(*gDbAccess->Connection);
        RestoreData(source, [&] { copy = MakeSafetyCopy(); });
    }
    WriteLog(QStringLiteral("数据恢复！"));
    ShowInfo(QStringLiteral("数据恢复成功!\n") + SafetyCopyNote(copy));
}

void RestoreDamagedDataFrom(const QString& source, const QString& dataFile) {
    const QString data = ResolvedPath(dataFile.isEmpty() ? TDbAccess::DataFilePath() : dataFile);
    QString kept;
    // The damaged file cannot be copied through the engine; it is kept as it is, with the log beside it
    // that may hold the last bookings.
    RestoreData(
        source,
        [&] {
            gDbAccess->Connection->Close();
            kept = DatedFreeName(QFileInfo(data).absolutePath(), QStringLiteral("bookkeep-damaged"),
                                 QStringLiteral(".dat"));
            if (!QFile::rename(data, kept))
                throw EDBException(QStringLiteral("无法改名损坏的数据文件“%1”。").arg(data),
                                   QStringLiteral("数据库恢复失败！"), QString());
            QFile::rename(data + QStringLiteral("-wal"), kept + QStringLiteral("-wal"));
            QFile::remove(data + QStringLiteral("-shm"));
        },
        data);
    WriteLog(QStringLiteral("数据恢复！"));
    ShowInfo(
        QStringLiteral("数据恢复成功!\n损坏的数据文件已保存在“%1”。").arg(QDir::toNativeSeparators(kept)));
}

bool IsDamagedDataFile(const QString& path) {
    try {
        return TDatabase::CheckIntegrity(path) != QStringList{QStringLiteral("ok")};
    } catch (const EAppError&) {
        return false;
    }
}

void ClearGoodsData() {
    const TExclusiveUse alone(*gDbAccess->Connection);
    const QString copy = MakeSafetyCopy();
    ExecSql(QStringLiteral("delete from customer") + QLatin1String(BatchSeparator) +
            QStringLiteral("delete from ConnFile") + QLatin1String(BatchSeparator) +
            QStringLiteral("delete from CustomerType") + QLatin1String(BatchSeparator) +
            // The root row stays: goods without a group are listed through it.
            QStringLiteral(
                "insert into CustomerType (SelfIndex, ParentIndex, TypeName) values (0, 0, '未分组')"));
    WriteLog(QStringLiteral("系统初始化！"));
    ShowInfo(QStringLiteral("清除成功!\n") + SafetyCopyNote(copy));
}
