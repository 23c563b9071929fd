// Bridge discovery over a fake sysfs tree and over virtual bridges.
#include "unit/link/W32CP2102.h"
#include "common/TempDir.h"
#include "unit/support/QtPrint.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Builds a fake sysfs bus folder, a dev folder and a folder of virtual bridge links under a
// temporary folder, and points discovery at them before each test.
class Discovery : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(m_dir.Path()).mkpath("sys/bus/usb-serial/devices");
        QDir(m_dir.Path()).mkpath("dev");
        QDir(m_dir.Path()).mkpath("usb");
        CW32CP2102::SetRoots(m_dir.Path("sys"), m_dir.Path("dev"));
        qputenv("PQ47_VIRTUAL_USB_DIR", m_dir.Path("usb").toUtf8());
    }
    void TearDown() override {
        CW32CP2102::SetRoots({}, {});
        qunsetenv("PQ47_VIRTUAL_USB_DIR");
    }

    // A USB device with one interface owning the tty, as the kernel lays it out.
    void AddSysfs(const QString& strTty, const QString& strSerial, const char* pszProduct = "ea60",
                  const char* pszVendor = "10c4", bool bNode = true) {
        // Each call takes the next port number, giving device folders 1-1, 1-2 and so on, each
        // holding an interface folder 1-N:1.0 with the tty inside. Vendor, product and serial
        // files sit at device level, and the bus entry links to the tty folder, so discovery must
        // walk up from the tty to reach them. With bNode false no dev file is made.
        const QString strUsb = QString("sys/devices/pci0000:00/usb1/1-%1").arg(++m_nPort);
        const QString strTtyDir = QString("%1/1-%2:1.0/%3").arg(strUsb).arg(m_nPort).arg(strTty);
        QDir(m_dir.Path()).mkpath(strTtyDir);
        Write(strUsb + "/idVendor", pszVendor);
        Write(strUsb + "/idProduct", pszProduct);
        Write(strUsb + "/serial", strSerial.toUtf8() + "\n");
        QFile::link(m_dir.Path(strTtyDir), m_dir.Path("sys/bus/usb-serial/devices/" + strTty));
        if (bNode) Write("dev/" + strTty, "");
    }
    // A virtual bridge; a target that does not exist makes it dangling.
    QString AddVirtual(const QString& strLinkName, bool bPresent = true) {
        // Shares the port counter with AddSysfs, so every target name is unique.
        const QString strTarget = m_dir.Path("dev/pts-" + QString::number(++m_nPort));
        if (bPresent) Write("dev/pts-" + QString::number(m_nPort), "");
        QFile::link(strTarget, m_dir.Path("usb/" + strLinkName));
        return strTarget;
    }
    void Write(const QString& strPath, const QByteArray& content) {
        QFile file(m_dir.Path(strPath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QStringList List(const QString& strFilter, bool bCheck) {
        // The list starts with a stale entry to show that EnumerateUnits replaces the list rather
        // than adding to it, and that its count matches the list.
        QStringList list{"stale entry"};
        CW32CP2102 bridges;
        const int nCount = bridges.EnumerateUnits(list, strFilter, bCheck);
        EXPECT_EQ(nCount, list.size());
        return list;
    }

    CTestDir m_dir;
    int m_nPort = 0;
};
} // namespace

TEST_F(Discovery, SysfsBridgesOfTheUnitProductOnlyInPortOrder) {
    AddSysfs("ttyUSB10", "KA-ROVA/000010");
    AddSysfs("ttyUSB2", "KA-ROVA/000002");
    AddSysfs("ttyUSB3", "KA-ROVA/000003", "ea70");         // another product
    AddSysfs("ttyUSB4", "KA-ROVA/000004", "ea60", "0403"); // another vendor
    AddSysfs("ttyUSB5", "CP2102N USB to UART");            // a bridge that is not a Unit
    // The order follows the port number, 2, 5, 10; sorting the tty names as text would put
    // ttyUSB10 before ttyUSB2. The other product and the other vendor are left out.
    EXPECT_EQ(List({}, false),
              QStringList({"KA-ROVA/000002", "CP2102N USB to UART", "KA-ROVA/000010"}));
    // The filter keeps only names that start with the given prefix.
    EXPECT_EQ(List("KA-ROVA/", false), QStringList({"KA-ROVA/000002", "KA-ROVA/000010"}));

    CW32CP2102 bridge;
    ASSERT_TRUE(bridge.ResolveInstance("KA-ROVA/000010"));
    EXPECT_EQ(bridge.PortName(), m_dir.Path("dev/ttyUSB10"));
    EXPECT_TRUE(bridge.IsPresent());
    // The device key is built from the vendor and product strings of the sysfs tree.
    EXPECT_EQ(bridge.DeviceKey(), "Vid_10c4&Pid_ea60");
}

TEST_F(Discovery, PortCheckDropsBridgesWhoseDeviceIsMissing) {
    AddSysfs("ttyUSB0", "KA-ROVA/000100", "ea60", "10c4", false);
    AddVirtual("KA-ROVA%2F000101", false);
    AddVirtual("KA-ROVA%2F000102");
    EXPECT_EQ(List("KA-ROVA/", false),
              QStringList({"KA-ROVA/000100", "KA-ROVA/000101", "KA-ROVA/000102"}));
    // With the check on, 000100 drops out for lacking its dev file and 000101 for its dangling
    // link; without the check all three are listed.
    EXPECT_EQ(List("KA-ROVA/", true), QStringList({"KA-ROVA/000102"}));
}

TEST_F(Discovery, VirtualBridgesAreNamedByTheirSerialString) {
    const QString strPort = AddVirtual("ka-rova%2f000123");
    AddVirtual("Other%2FThing");
    Write("usb/KA-ROVA%2F000999", "");                                  // not a link: not a bridge
    // The %2f in the link name is decoded like %2F, the prefix match ignores case, and the regular
    // file is skipped because it is not a link.
    EXPECT_EQ(List("KA-ROVA/", true), QStringList({"ka-rova/000123"})); // case ignored
    EXPECT_EQ(List({}, true), QStringList({"Other/Thing", "ka-rova/000123"}));

    CW32CP2102 bridge;
    ASSERT_TRUE(bridge.FindDevice("ka-rova/000123"));
    EXPECT_EQ(bridge.InstanceName(), "ka-rova/000123");
    EXPECT_EQ(bridge.PortName(), strPort);

    // A bridge object made for another product finds no virtual bridges, though its device key
    // still carries that product.
    CW32CP2102 other(0xEA70); // virtual bridges stand for the Units' product only
    QStringList list;
    EXPECT_EQ(other.EnumerateUnits(list), 0);
    EXPECT_EQ(other.DeviceKey(), "Vid_10c4&Pid_ea70");
}

TEST_F(Discovery, FindPortTakesTheFirstPresentBridgeOrTheNamedOne) {
    AddVirtual("KA-ROVA%2F000001", false);
    const QString strSecond = AddVirtual("KA-ROVA%2F000002");
    // An empty name takes the first bridge that is present, skipping the dangling 000001; a named
    // bridge gives an empty result when it is dangling or unknown.
    EXPECT_EQ(CW32CP2102::FindPort({}), strSecond);
    EXPECT_EQ(CW32CP2102::FindPort("KA-ROVA/000002"), strSecond);
    EXPECT_EQ(CW32CP2102::FindPort("KA-ROVA/000001"), QString()); // known, not plugged in
    EXPECT_EQ(CW32CP2102::FindPort("KA-ROVA/000003"), QString()); // unknown
}

TEST_F(Discovery, UnresolvedLookupsKeepOrResetTheObject) {
    const QString strPort = AddVirtual("KA-ROVA%2F000005");
    CW32CP2102 bridge;
    EXPECT_EQ(bridge.InstanceName(), "Unknown");
    EXPECT_EQ(bridge.PortName(), "N/A");
    ASSERT_TRUE(bridge.ResolveInstance("KA-ROVA/000005"));
    // A failed ResolveInstance keeps the earlier result, while a failed FindDevice resets the
    // object to "Unknown" and "N/A".
    EXPECT_FALSE(bridge.ResolveInstance("KA-ROVA/000006")); // leaves the object as it was
    EXPECT_EQ(bridge.PortName(), strPort);
    EXPECT_FALSE(bridge.FindDevice("KA-ROVA/000006")); // starts afresh
    EXPECT_EQ(bridge.InstanceName(), "Unknown");
    EXPECT_EQ(bridge.PortName(), "N/A");
    EXPECT_FALSE(bridge.IsPresent());
}

TEST_F(Discovery, NothingToFind) {
    // Roots and the virtual folder that do not exist give empty results rather than errors.
    qputenv("PQ47_VIRTUAL_USB_DIR", m_dir.Path("no such folder").toUtf8());
    CW32CP2102::SetRoots(m_dir.Path("no sysfs"), m_dir.Path("dev"));
    EXPECT_TRUE(List({}, false).isEmpty());
    CW32CP2102 bridge;
    EXPECT_FALSE(bridge.FindDevice());
    EXPECT_EQ(CW32CP2102::FindPort({}), QString());
}
