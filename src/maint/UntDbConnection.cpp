#include "maint/UntDbConnection.h"

#include "common/UException.h"
#include "data/DataFileSafety.h"
#include "data/MD.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QUrl>

namespace {

// The password file's fields escape ":" and "\" with a backslash.
QString PassField(const QString& text) {
    // A ':' or '\' gets a backslash in front, so "a:b\c" becomes "a\:b\\c" and cannot split a
    // field.
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char(':') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// The trailing ':' makes the key end exactly where the password begins. A host "h", port 5432,
// database "d" and user "u" give "h:5432:d:u:", which a line for user "u2" does not start with.
QString PassKey(const TDbConnectionChoice& c) {
    return PassField(c.Host) + QLatin1Char(':') + QString::number(c.Port) + QLatin1Char(':') +
           PassField(c.Database) + QLatin1Char(':') + PassField(c.User) + QLatin1Char(':');
}

// QUrl::toPercentEncoding leaves only unreserved characters as they are, so "/" becomes "%2F" and
// "@" becomes "%40".
QString Encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString BookkeepConfigDir() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require.
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + QStringLiteral("bookkeep/");
}

QString DbConnectionSettingsFile() {
    return BookkeepConfigDir() + QStringLiteral("connection.ini");
}

QString DbPasswordFile() {
    return BookkeepConfigDir() + QStringLiteral("pgpass");
}

TDbConnectionChoice LoadDbConnectionChoice() {
    QSettings s(DbConnectionSettingsFile(), QSettings::IniFormat);
    TDbConnectionChoice c;
    // Any value other than "server", including a missing one, means the local file.
    c.Server = s.value(QStringLiteral("database/kind")).toString() == QLatin1String("server");
    c.Host = s.value(QStringLiteral("database/host")).toString();
    // When the key is missing, the port defaults to 5432.
    c.Port = s.value(QStringLiteral("database/port"), 5432).toInt();
    c.Database = s.value(QStringLiteral("database/name")).toString();
    c.User = s.value(QStringLiteral("database/user")).toString();
    return c;
}

void SaveDbConnectionChoice(const TDbConnectionChoice& choice, const QString& password) {
    // Its result is unused; it is called only so that an incomplete server choice throws before
    // the ini file is touched.
    if (choice.Server) DbLocationOf(choice); // refuses an incomplete server before anything is kept
    QDir().mkpath(BookkeepConfigDir());
    {
        QSettings s(DbConnectionSettingsFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("database/kind"),
                   choice.Server ? QStringLiteral("server") : QStringLiteral("file"));
        s.setValue(QStringLiteral("database/host"), choice.Host);
        s.setValue(QStringLiteral("database/port"), choice.Port);
        s.setValue(QStringLiteral("database/name"), choice.Database);
        s.setValue(QStringLiteral("database/user"), choice.User);
        // sync writes the file now, so status reports a failed write while it can still be raised.
        s.sync();
        if (s.status() != QSettings::NoError)
            throw EAppError(QStringLiteral("无法保存设置文件“%1”。").arg(DbConnectionSettingsFile()));
    }
    // An empty box keeps the password stored before.
    if (choice.Server && !password.isEmpty()) StoreServerPassword(choice, password);
}

void StoreServerPassword(const TDbConnectionChoice& choice, const QString& password) {
    const QString path = DbPasswordFile();
    QStringList lines;
    QFile old(path);
    if (old.open(QIODevice::ReadOnly)) {
        // SkipEmptyParts drops blank lines, so repeated saves do not pile them up.
        lines = QString::fromUtf8(old.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        old.close();
    }
    const QString key = PassKey(choice);
    // Any earlier line for the same server, port, database and user is dropped first, which leaves
    // at most one line per key.
    lines.removeIf([&](const QString& line) { return line.startsWith(key); });
    // An empty password leaves the key without a line, which removes the stored password.
    if (!password.isEmpty()) lines << key + PassField(password);
    QDir().mkpath(BookkeepConfigDir());
    // QSaveFile writes to a temporary file, and commit moves it over the old one, so a failed
    // write keeps the previous file.
    QSaveFile file(path);
    // The server library ignores a password file that others may read; so would a thief.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EAppError(QStringLiteral("无法写入密码文件“%1”。").arg(path));
    // Every line, the last one included, ends with a newline.
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!file.commit()) throw EAppError(QStringLiteral("无法写入密码文件“%1”。").arg(path));
    MakePrivate(path);
}

namespace {

QString ServerUri(const TDbConnectionChoice& c) {
    QString uri = QStringLiteral("postgresql://");
    if (!c.User.isEmpty()) uri += Encoded(c.User) + QLatin1Char('@');
    // A socket folder is a host too; its slashes are encoded.
    uri += Encoded(c.Host.trimmed()) + QLatin1Char(':') + QString::number(c.Port) + QLatin1Char('/') +
           Encoded(c.Database.trimmed());
    // The password file path is percent-encoded like the other parts, so its slashes cannot break
    // the query string.
    return uri + QStringLiteral("?application_name=bookkeep&passfile=") + Encoded(DbPasswordFile());
}

} // namespace

QString DbLocationOf(const TDbConnectionChoice& c) {
    if (!c.Server) return TDbAccess::DataFilePath();
    if (c.Host.trimmed().isEmpty()) throw EAppError(QStringLiteral("请输入服务器地址!"));
    if (c.Database.trimmed().isEmpty()) throw EAppError(QStringLiteral("请输入数据库名称!"));
    // The port must fit the TCP range; 0 or 70000 is refused.
    if (c.Port <= 0 || c.Port > 65535) throw EAppError(QStringLiteral("端口必须是 1 到 65535 之间的整数!"));
    return ServerUri(c);
}

QString ChosenDbLocation() {
    const TDbConnectionChoice c = LoadDbConnectionChoice();
    // A shop on a server never books into a local file by mistake: an incomplete server choice fails to
    // connect, and the user is offered the window to mend it.
    return c.Server ? ServerUri(c) : TDbAccess::DataFilePath();
}

QString TestDbConnection(const TDbConnectionChoice& choice, const QString& password) {
    // An incomplete server choice throws here, before any connection is tried.
    QString location = DbLocationOf(choice);
    const QString secret = Encoded(password);
    // The URI already carries a "?" query, so the typed password joins it with "&". A file
    // location never gets one.
    if (choice.Server && !password.isEmpty()) location += QStringLiteral("&password=") + secret;
    try {
        TDatabase db;
        db.Open(location, DatabasePassword(), true);
        db.Close();
        return QString();
    } catch (const EAppError& e) {
        QString reason = e.Message();
        // The password is masked in the encoded form in which it appears in the URI; "p@ss" is
        // searched for as "p%40ss" and replaced by "***".
        if (!secret.isEmpty()) reason.replace(secret, QStringLiteral("***"));
        // A back end that gives no message still yields a non-empty reason, because an empty
        // result would mean success.
        return reason.isEmpty() ? QStringLiteral("连接失败。") : reason;
    }
}
