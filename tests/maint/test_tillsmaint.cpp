// Work that needs the data alone (clearing, restore, field structure changes, format upgrades) is refused
// at once while another program holds the data file, and goes ahead once it has let go.
#include "common/UException.h"
#include "data/DataFileLock.h"
#include "data/MD.h"
#include "data/Schema.h"
#include "data/TillBooking.h"
#include "fields/CustomerDIY.h"
#include "fields/UntTitle.h"
#include "maint/DataMaint.h"
#include "maint/DataMgr.h"
#include "support/GuiTestSupport.h"

#include <QFile>
#include <QPushButton>
#include <QTreeWidget>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Another program on the database. On a data file: the shared hold a tool (or another till) keeps on the
// lock file, taken on a descriptor of its own exactly as another process would. On a server: a connection
// of its own, which holds the database shared for its session; it only reads, so it brings nothing up to
// date itself.
class TOtherProgram {
public:
    explicit TOtherProgram(const QString& location) {
        if (IsServerDatabase(location)) {
            m_till.OpenForReading(location, DatabasePassword());
            return;
        }
        m_fd = open(QFile::encodeName(DataFileLockPath(location)).constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                    0666);
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(flock(m_fd, LOCK_SH | LOCK_NB), 0);
    }
    ~TOtherProgram() { Leave(); }
    void Leave() {
        m_till.Close();
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

private:
    TDatabase m_till;
    int m_fd = -1;
};

class TillsMaintTest : public TDataFileTest {
protected:
    void SetUp() override {
        TDataFileTest::SetUp();
        ExecSql(QStringLiteral("insert into Customer(GUID,商品编号) values ('G1','C1')"));
        SaveNewTitle({QStringLiteral("颜色"), 0, QString(), false, false});
    }
    int Goods() { return QueryInt(QStringLiteral("select count(*) from Customer")); }
    bool HasColumn(const char* name) {
        return gDbAccess->Connection->Backend().Catalog().HasColumn(QStringLiteral("Customer"),
                                                                    QString::fromUtf8(name));
    }
};

TEST_F(TillsMaintTest, TheDataMaintenanceButtonsAreRefusedBeforeAskingAnything) {
    TOtherProgram other(Location());
    for (const char* button : {"Button1", "btnAdd"}) {
        messages.Clear();
        TFormDataMgr form;
        form.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        EXPECT_EQ(messages.Texts(), QStringList(ExclusiveRefusedText())) << button;
        EXPECT_TRUE(dialogs.captions.isEmpty()) << button;
    }
    EXPECT_EQ(Goods(), 1);
}

TEST_F(TillsMaintTest, ClearingAndRestoreAreRefusedWhileAnotherProgramHoldsTheFile) {
    const QString backup = Dir() + QStringLiteral("copy.dat");
    BackupData(backup);
    ExecSql(QStringLiteral("insert into Customer(GUID,商品编号) values ('G2','C2')"));
    TOtherProgram other(Location());
    EXPECT_THROW(ClearGoodsData(), EAppError);
    EXPECT_THROW(RestoreDataFrom(backup), EAppError);
    EXPECT_EQ(Goods(), 2);
    EXPECT_TRUE(gDbAccess->Connection->Connected());

    other.Leave();
    messages.Clear();
    RestoreDataFrom(backup);
    EXPECT_EQ(Goods(), 1);
    ClearGoodsData();
    EXPECT_EQ(Goods(), 0);
}

TEST_F(TillsMaintTest, FieldStructureChangesAreRefusedWhileAnotherProgramHoldsTheFile) {
    TOtherProgram other(Location());
    try {
        SaveNewTitle({QStringLiteral("产地"), 0, QString(), false, false});
        FAIL() << "a field was added beside another program";
    } catch (const EAppError& e) {
        EXPECT_EQ(e.Message(), ExclusiveRefusedText());
    }
    EXPECT_THROW(RemoveTitle(QStringLiteral("颜色")), EAppError);
    EXPECT_FALSE(HasColumn("产地"));
    EXPECT_TRUE(HasColumn("颜色"));

    // The field list's commands refuse before their editors open or the question is asked (a dialog left
    // open would fail the test through the watchdog).
    TFormCustomerDIY w;
    w.show();
    w.lv1()->setCurrentItem(w.lv1()->topLevelItem(0));
    for (QPushButton* button : {w.btnNew(), w.btnModify(), w.btnDelete()}) {
        messages.Clear();
        button->click();
        EXPECT_EQ(messages.Texts(), QStringList(ExclusiveRefusedText()))
            << button->objectName().toStdString();
    }
    EXPECT_TRUE(HasColumn("颜色"));

    other.Leave();
    RemoveTitle(QStringLiteral("颜色"));
    EXPECT_FALSE(HasColumn("颜色"));
}

TEST_F(TillsMaintTest, AnOlderFileIsNotUpgradedBesideAnotherProgram) {
    RunEngineSql(QStringLiteral("DROP TABLE \"BkBatch\""));
    // Format 10 brought the booking ids; the steps after it leave what they find in place.
    RunEngineSql(QStringLiteral("UPDATE BkMeta SET value='9' WHERE key='schema_version'"));
    gDbAccess->Connection->Close();
    TOtherProgram other(Location());
    TDatabase db;
    try {
        db.Open(Location(), DatabasePassword());
        FAIL() << "upgraded beside another program";
    } catch (const EEngineError& e) {
        EXPECT_EQ(e.Message(), ExclusiveRefusedText());
    }
    EXPECT_FALSE(db.Connected());
    other.Leave();
    db.Open(Location(), DatabasePassword());
    EXPECT_TRUE(db.Backend().Catalog().HasColumn(QStringLiteral("BkBatch"), QStringLiteral("ID")));
}

} // namespace
