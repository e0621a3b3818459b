// The "数据库连接" window, driven through its real dialog: the local data file or a server, the choice kept
// in the user's settings file, the password only in the password file (mode 0600), and the connection test.
#include "common/UException.h"
#include "data/Engine.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "maint/DbConnection.h"
#include "maint/UntDbConnection.h"
#include "support/GuiTestSupport.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>

namespace {

// Reads the whole file, or gives an empty array when it cannot be opened, so a file that was never
// written compares as empty instead of stopping the test.
QByteArray FileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixture for the connection window; each test starts from its own data file, and the helpers
// below open the window and fill its server boxes.
class DbConnectionTest : public TDataFileTest {
protected:
    // Runs the window; action drives it from inside its loop.
    int Run(const std::function<void(TFormDbConnection*)>& action) {
        // The callback is registered before ShowDbConnection is called, because that call only
        // returns once the window's loop has ended.
        WhenModal([&] {
            auto* form = qobject_cast<TFormDbConnection*>(ActiveModal());
            if (!form) {
                ADD_FAILURE() << "no window";
                return;
            }
            action(form);
            // Rejecting a window that action left open ends the loop, so a test that only looks at
            // the boxes gets QDialog::Rejected and keeps nothing.
            if (form->isVisible()) form->reject();
        });
        return ShowDbConnection();
    }
    // Fills every server box with fixed values: port 5433 (not the 5432 seen in the socket test),
    // database "shop" and user "till1". The server button is clicked first because the server
    // boxes stay disabled while the local choice is checked.
    static void TypeServer(TFormDbConnection* f, const QString& host, const QString& password) {
        f->rbServer()->click();
        f->edtHost()->setText(host);
        f->edtPort()->setValue(5433);
        f->edtDatabase()->setText(QStringLiteral("shop"));
        f->edtUser()->setText(QStringLiteral("till1"));
        f->edtPassword()->setText(password);
    }
};

TEST_F(DbConnectionTest, TheLocalDataFileIsTheDefault) {
    EXPECT_EQ(ChosenDbLocation(), TDbAccess::DataFilePath());
    EXPECT_FALSE(IsServerDatabase(ChosenDbLocation()));
    Run([](TFormDbConnection* f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("数据库连接"));
        EXPECT_TRUE(f->rbLocal()->isChecked());
        EXPECT_EQ(f->rbLocal()->text(), QStringLiteral("本机数据文件"));
        EXPECT_EQ(f->rbServer()->text(), QStringLiteral("服务器"));
        EXPECT_EQ(f->btnTest()->text(), QStringLiteral("测试连接"));
        EXPECT_FALSE(f->edtHost()->isEnabled());
        f->rbServer()->click();
        EXPECT_TRUE(f->edtHost()->isEnabled());
        for (const char* name : {"rbLocal", "rbServer", "lblFile", "edtHost", "edtPort", "edtDatabase",
                                 "edtUser", "edtPassword", "btnTest", "btnOK", "btnCancel"})
            EXPECT_NE(f->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    });
    // Leaving the window without OK writes no settings file, so the default is only ever implied.
    EXPECT_FALSE(QFile::exists(DbConnectionSettingsFile()));
}

TEST_F(DbConnectionTest, AServerIsKeptWithThePasswordOnlyInThePasswordFile) {
    // The password holds a colon and a backslash, the two characters the password file escapes
    // with a backslash. The C++ literal is s3:cr\et, and the stored line must read s3\:cr\\et.
    const QString password = QStringLiteral("s3:cr\\et");
    const int result = Run([&](TFormDbConnection* f) {
        TypeServer(f, QStringLiteral("192.0.2.10"), password);
        f->btnOK()->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    const QByteArray settings = FileText(DbConnectionSettingsFile());
    EXPECT_TRUE(settings.contains("192.0.2.10"));
    EXPECT_TRUE(settings.contains("till1"));
    // "s3" begins the password, so its absence shows that no piece of it reached the settings
    // file.
    EXPECT_FALSE(settings.contains("s3")) << settings.toStdString();
    // The line has the PostgreSQL password-file layout host:port:database:user:password, ending in
    // a newline.
    EXPECT_EQ(FileText(DbPasswordFile()), QByteArray("192.0.2.10:5433:shop:till1:s3\\:cr\\\\et\n"));
    const QFileDevice::Permissions mode = QFile::permissions(DbPasswordFile());
    EXPECT_TRUE(mode & QFileDevice::ReadOwner);
    // Group and other users get neither read nor write permission on the password file.
    EXPECT_FALSE(mode & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                         QFileDevice::WriteOther));
    // The kept location is a PostgreSQL URI naming the user, host, port and database. It points at
    // the password file through a percent-encoded passfile parameter and does not carry the
    // password itself.
    EXPECT_EQ(ChosenDbLocation(),
              QStringLiteral("postgresql://till1@192.0.2.10:5433/shop?application_name=bookkeep&"
                             "passfile=") +
                  QString::fromLatin1(QUrl::toPercentEncoding(DbPasswordFile())));
    EXPECT_TRUE(IsServerDatabase(ChosenDbLocation()));

    // Opened again it shows the kept choice; an empty password box keeps the stored password.
    Run([&](TFormDbConnection* f) {
        EXPECT_TRUE(f->rbServer()->isChecked());
        EXPECT_EQ(f->edtHost()->text(), QStringLiteral("192.0.2.10"));
        EXPECT_EQ(f->edtPort()->value(), 5433);
        EXPECT_TRUE(f->edtPassword()->text().isEmpty());
        f->btnOK()->click();
    });
    // The file still holds the first password, byte for byte, after OK was pressed with the
    // password box empty.
    EXPECT_EQ(FileText(DbPasswordFile()), QByteArray("192.0.2.10:5433:shop:till1:s3\\:cr\\\\et\n"));
}

// A host that starts with a slash is a socket folder and is percent-encoded into the host part, so
// "/" becomes %2F. With no port set the URI carries 5432, and the database "店" is UTF-8
// percent-encoded as %E5%BA%97.
TEST_F(DbConnectionTest, ASocketFolderIsAHostOfTheUri) {
    TDbConnectionChoice c;
    c.Server = true;
    c.Host = QStringLiteral("/run/postgresql");
    c.Database = QStringLiteral("店");
    EXPECT_TRUE(
        DbLocationOf(c).startsWith(QStringLiteral("postgresql://%2Frun%2Fpostgresql:5432/%E5%BA%97?")));
}

// Each case leaves one required server box empty; OK must show exactly that refusal and keep the
// window open, and Run's reject then ends it as Rejected.
TEST_F(DbConnectionTest, AnIncompleteServerIsRefusedAndNothingIsKept) {
    const struct {
        const char* host;
        const char* database;
        const char* refusal;
    } cases[] = {{"", "shop", "请输入服务器地址!"}, {"db.local", "", "请输入数据库名称!"}};
    for (const auto& c : cases) {
        // Messages are cleared for each case so it is checked against its own refusal only.
        messages.Clear();
        const int result = Run([&](TFormDbConnection* f) {
            f->rbServer()->click();
            f->edtHost()->setText(QString::fromUtf8(c.host));
            f->edtDatabase()->setText(QString::fromUtf8(c.database));
            f->btnOK()->click();
            EXPECT_TRUE(f->isVisible());
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(messages.Texts(), QStringList(QString::fromUtf8(c.refusal)));
    }
    EXPECT_FALSE(QFile::exists(DbConnectionSettingsFile()));
}

TEST_F(DbConnectionTest, TheTestReportsWhatTheBackEndSaysWithoutThePassword) {
    // The local choice is the data file beside the program; a case on a server has none there until made.
    const TDbConnectionChoice local;
    // On a server run no data file sits beside the program, so the test first reports it missing;
    // the file is then created so the next check can succeed.
    if (!QFile::exists(DbLocationOf(local))) {
        EXPECT_TRUE(TestDbConnection(local, QString()).contains(QStringLiteral("找不到数据文件")));
        CreateDataFile(DbLocationOf(local));
    }
    // An empty string from TestDbConnection means the connection test passed.
    EXPECT_EQ(TestDbConnection(local, QString()), QString());
    // The test belongs to the server's boxes.
    Run([](TFormDbConnection* f) { EXPECT_FALSE(f->btnTest()->isEnabled()); });

    // No server answers at this address, so the test button's single message must be an error
    // carrying the back end's reason.
    Run([](TFormDbConnection* f) {
        TypeServer(f, QStringLiteral("192.0.2.10"), QStringLiteral("topsecret"));
        f->btnTest()->click();
    });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, TMessageKind::Error);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("连接失败：")))
        << messages.shown[0].text.toStdString();
    // The typed password must not appear anywhere in the failure text.
    EXPECT_FALSE(messages.shown[0].text.contains(QStringLiteral("topsecret")));
    // Testing keeps nothing.
    EXPECT_FALSE(QFile::exists(DbConnectionSettingsFile()));
    // Testing from the window writes neither the settings file nor the password file.
    EXPECT_FALSE(QFile::exists(DbPasswordFile()));
}

} // namespace
