#include "app/FirstStart.h"

#include "common/AppDirChoice.h"
#include "common/UException.h"
#include "common/UntPublic.h"
#include "data/DataFileSafety.h"
#include "data/Schema.h"

#include <QDir>
#include <QFileInfo>

bool EnsureDataFile(const QString& dir) {
    const bool madeFolder = !QFileInfo::exists(dir);
    if (!QDir().mkpath(dir)) return false;
    if (madeFolder) MakePrivate(dir, true); // a shop's data folder is its owner's only
    const QString file = QDir(dir).filePath(QStringLiteral("bookkeep.dat"));
    if (QFileInfo::exists(file)) return true;
    try {
        CreateDataFile(file);
    } catch (const EAppError&) {
        return false;
    }
    return true;
}

void PrepareAppDir(const TAppDirFacts& facts) {
    // AppDir may have been pointed elsewhere already (tests do); only the user's data folder is made.
    if (!UsesUserDataAppDir(facts) || AppDir() != UserDataAppDir(facts)) return;
    const QString file = QDir(AppDir()).filePath(QStringLiteral("bookkeep.dat"));
    const bool existed = QFileInfo::exists(file);
    if (!EnsureDataFile(AppDir()) || existed) return;
    // A data file in a program folder that cannot be written would be left behind without a word: the user
    // is told which file is used now, why, and how to bring the old one over.
    const QString old = QDir(facts.ExeDir).filePath(QStringLiteral("bookkeep.dat"));
    if (!facts.ExeDirWritable && QFileInfo(old).isFile())
        ShowInfo(QStringLiteral(
                     "程序所在的文件夹“%1”不能写入，不能在其中保存数据，因此那里的数据文件“%2”没有被使用。\n"
                     "本次使用的是新建的空数据文件“%3”。\n"
                     "要继续使用原来的数据：先退出程序，把“%2”复制到“%4”中替换同名文件，再启动程序。")
                     .arg(QDir::toNativeSeparators(facts.ExeDir), QDir::toNativeSeparators(old),
                          QDir::toNativeSeparators(file), QDir::toNativeSeparators(AppDir())));
}
