#pragma once
// Backup, restore and clearing of the data file with their messages and log entries, shared by the data
// maintenance dialog and the command line. Failures are exceptions of the access layer.
#include <QString>
#include <QStringList>

// The chosen backup name with ".dat" appended, unless it already ends so.
QString BackupFileName(const QString& chosen);

// How many safety copies are kept; older ones are removed when a new one is made.
constexpr int kSafetyCopiesKept = 10;
// The safety copies in AppDir ("tmpData-yyyyMMdd-hhmmss.dat"), newest first: the data as it was before
// each of the last restores, clearings and imports.
QStringList SafetyCopies();
// The newest safety copy; empty when there is none.
QString SafetyCopyPath();

// A checked copy of the data file under BackupFileName(chosen), then "备份成功!".
void BackupDataAs(const QString& chosen);
// A new safety copy: a checked copy of the data file under a name of its own ("数据库备份失败！"
// otherwise); the oldest beyond the kept number go. Returns its path.
QString MakeSafetyCopy();
// The line the success messages add to say where the data from before the step is.
QString SafetyCopyNote(const QString& copy);
// The safety copy, the data file replaced by source, the log entry and "数据恢复成功!" with the safety copy's
// name. A source that is not a data file of ours is refused with "数据库恢复失败！" before anything, the
// safety copy included, changes.
void RestoreDataFrom(const QString& source);
// For a data file that is damaged (no connection): source is checked, the damaged file (with its log) is
// kept beside under a dated name, source takes its place, and the message names where the damaged one is.
// dataFile: the file to replace (default: the data file in AppDir).
void RestoreDamagedDataFrom(const QString& source, const QString& dataFile = {});
// The safety copy, then every goods record, attached file and goods group in one transaction, the log entry
// and "清除成功!" with the safety copy's name.
void ClearGoodsData();

// True when path is a data file of ours whose full check finds broken pages (false for a missing file or
// one that is not ours).
bool IsDamagedDataFile(const QString& path);

// The texts of the questions the dialog asks first.
QString RestoreQuestion();
QString ClearQuestion();
