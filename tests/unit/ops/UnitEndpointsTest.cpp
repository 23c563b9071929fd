// The Units table's rows as the Wi-Fi endpoints the router is handed: read from a real database
// file as the app reads them.
#include "unit/ops/UnitEndpoints.h"
#include "common/TempDir.h"
#include "db/W32Database.h"

#include <gtest/gtest.h>

namespace {
class Endpoints : public ::testing::Test {
protected:
    // Units rows written to a copy of the template database and read back.
    QList<CQ47CommsDevice> EndpointsOf(const QList<QVariantList>& rows) {
        // Each call copies the template into the test's own directory, so the inserts never touch
        // the template itself.
        const QString strPath = m_dir.Copy(CTestDir::TemplatePath(), "Database.mdb");
        CW32Database db;
        CW32DatabaseTable units("Units");
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_TRUE(db.ConnectFile(true, strPath));
        // Each row holds UID, SerialNumber, Connectivity and Address, in the order of the four
        // placeholders.
        for (const QVariantList& row : rows)
            EXPECT_TRUE(db.QueryAction("INSERT INTO Units (UID, SerialNumber, Connectivity, "
                                       "Address) VALUES (?, ?, ?, ?)",
                                       row));
        EXPECT_TRUE(db.ReadTable(units));
        return UnitWifiEndpoints(units);
    }

    CTestDir m_dir;
};
} // namespace

// Lets gtest print a mismatched device as its kind, name and address.
void PrintTo(const CQ47CommsDevice& d, std::ostream* os) {
    *os << d.m_nKind << " " << qPrintable(d.m_strName) << " [" << qPrintable(d.m_strAddress) << "]";
}

TEST_F(Endpoints, EveryRowNotOnUsbWithTheAddressItsAddressStartsWith) {
    // Row 43 (Connectivity "0") is dropped. The serial is zero-padded to six digits, so "7" gives
    // "000007". Only the trimmed text before the first ';' is kept. An empty address stays empty,
    // and Connectivity "2" becomes kind 2.
    const QList<CQ47CommsDevice> expected{{1, "KA-ROVA/000042", "127.0.0.42"},
                                          {1, "KA-ROVA/000007", "127.0.0.7"},
                                          {1, "KA-ROVA/000044", "127.0.0.44"},
                                          {1, "KA-ROVA/000045", ""},
                                          {2, "KA-ROVA/000046", "127.0.0.46"}};
    EXPECT_EQ(EndpointsOf({{1, "42", "1", "127.0.0.42"},
                           {2, "43", "0", "127.0.0.43"},
                           {3, "7", "1", " 127.0.0.7 ; 255.0.0.0 ; gw ; ssid ; secret "},
                           {4, "44", "1", "127.0.0.44;255.0.0.0"},
                           {5, "45", "1", ""},
                           {6, "46", "2", "127.0.0.46"}}),
              expected);
}

TEST_F(Endpoints, UsbRowsAreNoEndpoints) {
    // A table holding only a USB row gives an empty list, not an error.
    EXPECT_TRUE(EndpointsOf({{1, "43", "0", "127.0.0.43"}}).isEmpty());
}
