// The serial port over a real pseudo-terminal.
#include "unit/link/W32Comms.h"
#include "common/TempDir.h"
#include "platform/W32Wait.h"
#include "unit/link/W32CP2102.h"
#include "unit/support/OffThread.h"
#include "unit/support/PtyPeer.h"
#include "unit/support/QtPrint.h"
#include "unit/support/TestWait.h"

#include <QFile>
#include <QTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Opens the pseudo-terminal's slave end at 38400 before each test.
class SerialPort : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_peer.IsValid());
        ASSERT_TRUE(m_port.SetupComm(m_peer.SlavePath(), 38400, 1538, 32768));
    }
    // Clears the quit request set in QuitRequestEndsTheWait, which would otherwise end the waits
    // of later tests.
    void TearDown() override { W32ClearQuit(); }

    // The line settings as the device holds them.
    termios Settings() const {
        termios tio{};
        // A second descriptor reads the settings the device holds; O_NOCTTY stops the open from
        // making the terminal a controlling terminal of the test process.
        const int hFile = ::open(qPrintable(m_peer.SlavePath()), O_RDONLY | O_NOCTTY);
        ::tcgetattr(hFile, &tio);
        ::close(hFile);
        return tio;
    }
    void Arrive(const QByteArray& bytes) {
        m_peer.Send(bytes);
        // Waiting until the port counts the bytes keeps the reads that follow from racing the
        // peer.
        ASSERT_TRUE(WaitUntil([&] { return m_port.BytesAvailable() >= bytes.size(); }));
    }

    CPtyPeer m_peer;
    CW32Comms m_port;
};
} // namespace

TEST_F(SerialPort, OpensRaw8N1AtTheBaudRateWithReadsThatReturnAtOnce) {
    const termios tio = Settings();
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B38400));
    EXPECT_EQ(cfgetispeed(&tio), speed_t(B38400));
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF | ICRNL));
    EXPECT_FALSE(tio.c_oflag & OPOST);
    // VMIN and VTIME of 0 make a read return at once with whatever is queued, even nothing.
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
}

TEST_F(SerialPort, ChangesBaudRateFlowControlAndXonXoffInPlace) {
    EXPECT_TRUE(m_port.SetBaudrate(57600, 7)); // a pseudo-terminal keeps 8 data bits
    termios tio = Settings();
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B57600));
    // 12345 is not a rate the port accepts, and 9 data bits are refused.
    EXPECT_FALSE(m_port.SetBaudrate(12345, 8));
    EXPECT_FALSE(m_port.SetBaudrate(9600, 9));

    // A pseudo-terminal has no modem lines: switching them is not an error.
    EXPECT_TRUE(m_port.SetFlowControl(1, 1, -1, 0));
    // SetFlowControl(1, 1, -1, 0) turns on CRTSCTS and SetFlowControl(0, -1, -1, -1) turns it off.
    EXPECT_TRUE(Settings().c_cflag & CRTSCTS);
    EXPECT_TRUE(m_port.SetFlowControl(0, -1, -1, -1));
    EXPECT_FALSE(Settings().c_cflag & CRTSCTS);
    EXPECT_TRUE(m_port.EscapeFunction(W32Escape::ClrDtr));

    // Only IXON is set; the baud rate chosen earlier stays as it was.
    EXPECT_TRUE(m_port.SetXonXoff(1, 0));
    tio = Settings();
    EXPECT_TRUE(tio.c_iflag & IXON);
    EXPECT_FALSE(tio.c_iflag & IXOFF);
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B57600)); // left as it was
}

TEST_F(SerialPort, WritesReachTheDevice) {
    EXPECT_TRUE(m_port.Write(reinterpret_cast<const quint8*>("\x5A\xA5\x01"), 3));
    EXPECT_TRUE(m_port.WriteByte(0x42));
    EXPECT_TRUE(m_port.Flush(false));
    // The peer gathers every byte it receives in m_raw, so the three written bytes and the single
    // byte arrive as one sequence of four.
    ASSERT_TRUE(WaitUntil([&] { return m_peer.m_raw.size() >= 4; }));
    EXPECT_EQ(m_peer.m_raw, QByteArray("\x5A\xA5\x01\x42", 4));
}

TEST_F(SerialPort, ShortReadTimesOutAndLeavesTheBytesQueued) {
    Arrive("12345");
    quint8 buffer[8] = {};
    int nBudget = 150;
    // Five bytes cannot fill an eight-byte read: it fails, spends the whole budget of 150 and
    // leaves the five bytes queued.
    EXPECT_FALSE(m_port.ReadBytes(buffer, 8, nBudget));
    EXPECT_EQ(nBudget, 0);
    EXPECT_EQ(m_port.BytesAvailable(), 5);
    nBudget = 0; // already there: no time needed
    ASSERT_TRUE(m_port.ReadBytes(buffer, 5, nBudget));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buffer), 5), "12345");
    EXPECT_EQ(m_port.BytesAvailable(), 0);
}

TEST_F(SerialPort, WaitsForBytesThatComeLaterAndSpendsPartOfTheBudget) {
    // Bytes arrive spread out over time; the read gathers all eight and hands back the unused part
    // of the 5000 budget.
    m_peer.SendPaced("abcdefgh", 3, 60);
    quint8 buffer[8] = {};
    int nBudget = 5000;
    ASSERT_TRUE(OffThread([&] { return m_port.ReadBytes(buffer, 8, nBudget); }));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buffer), 8), "abcdefgh");
    EXPECT_GT(nBudget, 0);
    EXPECT_LT(nBudget, 5000);
    // When nothing arrives in time ReadByteValue returns 0.
    EXPECT_EQ(OffThread([&] { return m_port.ReadByteValue(50); }), 0); // nothing more: 0
    m_peer.SendAfter(30, "\x7F");
    EXPECT_EQ(OffThread([&] { return m_port.ReadByteValue(3000); }), 0x7F);
}

TEST_F(SerialPort, PurgeDiscardsWhatWasReceived) {
    Arrive("noise");
    EXPECT_TRUE(m_port.Purge());
    EXPECT_EQ(m_port.BytesAvailable(), 0);
    Arrive("X");
    quint8 byte = 0;
    int nBudget = 0;
    ASSERT_TRUE(m_port.ReadByte(byte, nBudget));
    EXPECT_EQ(byte, 'X');
}

TEST_F(SerialPort, QuitRequestEndsTheWait) {
    // The quit request comes from a timer while the read waits in OffThread; the read fails early
    // with budget left over.
    QTimer::singleShot(50, [] { W32RequestQuit(); });
    quint8 byte = 0;
    int nBudget = 20000;
    EXPECT_FALSE(OffThread([&] { return m_port.ReadByte(byte, nBudget); }));
    EXPECT_GT(nBudget, 0); // it did not sit out the budget
}

TEST_F(SerialPort, LostDeviceEndsTheWait) {
    // After the peer hangs up, both reads fail; neither is expected to sit out the 20000 budget.
    QTimer::singleShot(50, [this] { m_peer.HangUp(); });
    quint8 byte = 0;
    int nBudget = 20000;
    EXPECT_FALSE(OffThread([&] { return m_port.ReadByte(byte, nBudget); }));
    EXPECT_FALSE(OffThread([&] { return m_port.ReadByte(byte, nBudget); }));
}

TEST_F(SerialPort, IsExclusiveUntilClosed) {
    CW32Comms other;
    // The open port holds the device, so a second object cannot open it until Close.
    EXPECT_FALSE(other.SetupComm(m_peer.SlavePath(), 38400, 1538, 32768));
    EXPECT_FALSE(other.IsOpen());
    m_port.Close();
    EXPECT_FALSE(m_port.IsOpen());
    EXPECT_TRUE(other.SetupComm(m_peer.SlavePath(), 38400, 1538, 32768));
}

TEST_F(SerialPort, OpeningAgainClosesTheOldDevice) {
    CPtyPeer second;
    // Opening another device on an open port closes the first one, so a new object can then take
    // it.
    ASSERT_TRUE(m_port.SetupComm(second.SlavePath(), 38400, 1538, 32768));
    EXPECT_EQ(m_port.DevicePath(), second.SlavePath());
    CW32Comms other; // the first device is free again
    EXPECT_TRUE(other.SetupComm(m_peer.SlavePath(), 38400, 1538, 32768));
}

TEST_F(SerialPort, OperationsNeedAnOpenPort) {
    m_port.Close();
    quint8 byte = 0;
    int nBudget = 10;
    EXPECT_FALSE(m_port.ReadByte(byte, nBudget));
    EXPECT_FALSE(m_port.WriteByte(1));
    EXPECT_FALSE(m_port.Purge());
    EXPECT_FALSE(m_port.Flush(true));
    EXPECT_FALSE(m_port.SetBaudrate(38400, 8));
    EXPECT_EQ(m_port.BytesAvailable(), 0);
}

TEST(SerialPortOpen, RefusesWhatIsNotASerialDevice) {
    CTestDir dir;
    QFile file(dir.Path("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    CPtyPeer peer;
    CW32Comms port;
    EXPECT_FALSE(port.SetupComm(dir.Path("missing"), 38400, 1538, 32768));
    EXPECT_FALSE(port.SetupComm(dir.Path("plain"), 38400, 1538, 32768));
    // A missing path, a plain file, a zero third argument and the rate 38401 are each refused, and
    // the port stays closed.
    EXPECT_FALSE(port.SetupComm(peer.SlavePath(), 38400, 0, 32768));
    EXPECT_FALSE(port.SetupComm(peer.SlavePath(), 38401, 1538, 32768));
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPortOpen, EmptyPathOpensTheFirstPresentUnitBridge) {
    CTestDir dir;
    qputenv("PQ47_VIRTUAL_USB_DIR", dir.Path().toUtf8());
    CW32CP2102::SetRoots(dir.Path("nosys"), dir.Path("nodev"));
    CW32Comms port;
    EXPECT_FALSE(port.SetupComm({}, 38400, 1538, 32768)); // no bridge at all

    CPtyPeer peer;
    // The dangling link for 000001 is skipped, and the empty path opens the present 000002.
    QFile::link(dir.Path("gone"), dir.Path("KA-ROVA%2F000001"));
    QFile::link(peer.SlavePath(), dir.Path("KA-ROVA%2F000002"));
    EXPECT_TRUE(port.SetupComm({}, 38400, 1538, 32768));
    EXPECT_EQ(port.DevicePath(), peer.SlavePath());
    // No fixture runs here, so the roots and the environment variable are restored by hand.
    CW32CP2102::SetRoots({}, {});
    qunsetenv("PQ47_VIRTUAL_USB_DIR");
}
