// The Units table's Wi-Fi rows as endpoints, and the list of Units the router builds from them
// and the bridges plugged in.
#include "unit/ops/UnitEndpoints.h"
#include "common/TempDir.h"
#include "db/W32Database.h"
#include "platform/W32Prompt.h"
#include "unit/link/W32CP2102.h"
#include "unit/support/PtyPeer.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
class Endpoints : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("PQ47_VIRTUAL_USB_DIR", m_dir.Path().toUtf8());
        CW32CP2102::SetRoots(m_dir.Path("nosys"), m_dir.Path("nodev"));
    }
    void TearDown() override {
        CW32CP2102::SetRoots({}, {});
        qunsetenv("PQ47_VIRTUAL_USB_DIR");
    }
    void Plug(const QString& strName, const QString& strDevice) {
        QFile::link(strDevice, m_dir.Path(QString(strName).replace("/", "%2F")));
    }
    // Units rows written to a copy of the template database and read back as the app does.
    void ReadUnits(const QList<QVariantList>& rows, CW32DatabaseTable& units) {
        const QString strPath = m_dir.Copy(CTestDir::TemplatePath(), "Database.mdb");
        CW32Database db;
        ASSERT_TRUE(db.ConnectFile(true, strPath));
        for (const QVariantList& row : rows)
            ASSERT_TRUE(db.QueryAction("INSERT INTO Units (UID, SerialNumber, Connectivity, "
                                       "Address) VALUES (?, ?, ?, ?)",
                                       row));
        ASSERT_TRUE(db.ReadTable(units));
    }

    CTestDir m_dir;
    CPtyPeer m_pty;
};
} // namespace

void PrintTo(const CQ47CommsDevice& d, std::ostream* os) {
    *os << d.m_nKind << " " << qPrintable(d.m_strName) << " [" << qPrintable(d.m_strAddress) << "]";
}

TEST_F(Endpoints, ListsUsbUnitsFirstThenWifiRowsNotAlreadyListed) {
    Plug("KA-ROVA/000042", m_pty.SlavePath());
    Plug("KA-ROVA/000050", m_dir.Path("unplugged"));
    Plug("CP2102 other", m_pty.SlavePath());
    CW32DatabaseTable units("Units");
    ReadUnits({{1, "42", "1", "127.0.0.42"},
               {2, "43", "0", "127.0.0.43"},
               {3, "7", "1", " 127.0.0.7 ; 255.0.0.0 ; gw ; ssid ; secret "},
               {4, "44", "1", "127.0.0.44;255.0.0.0"},
               {5, "45", "1", ""}},
              units);
    QList<CQ47CommsDevice> list{{0, "KA-ROVA/000001", {}}}; // appended to
    EXPECT_TRUE(CQ47CommsRouter::BuildUnitList(list, UnitWifiEndpoints(units)));
    const QList<CQ47CommsDevice> expected{{0, "KA-ROVA/000001", {}},
                                          {0, "KA-ROVA/000042", {}},
                                          {1, "KA-ROVA/000007", "127.0.0.7"},
                                          {1, "KA-ROVA/000044", "127.0.0.44"},
                                          {1, "KA-ROVA/000045", ""}};
    EXPECT_EQ(list, expected);
}

TEST_F(Endpoints, UsbRowsAreNoEndpoints) {
    CW32DatabaseTable units("Units");
    ReadUnits({{1, "43", "0", "127.0.0.43"}}, units);
    EXPECT_TRUE(UnitWifiEndpoints(units).isEmpty());
    CW32ScriptedPrompt prompt;
    QList<CQ47CommsDevice> list;
    EXPECT_FALSE(CQ47CommsRouter::BuildUnitList(list, UnitWifiEndpoints(units)));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(prompt.m_asked.isEmpty()); // the caller tells the user
}
