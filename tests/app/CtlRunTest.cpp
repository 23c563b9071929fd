// pq47ctl runs that meet a hostile world: a Unit that trickles, a person who presses Ctrl+C,
// device texts with control characters, a file that cannot be written, no runtime folder.
#include "app/CtlFixture.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// A Unit on the network that answers one byte a second, for ever: a status line, then a header
// that never ends. It runs in a thread of its own, so the test can block on pq47ctl.
class CTrickleServer {
public:
    CTrickleServer() {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            listen(m_listen, 4) == 0 &&
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CTrickleServer() {
        m_stop = true;
        m_thread.join();
        close(m_listen);
    }
    QString Address() const { return QString("127.0.0.1:%1").arg(m_port); }
    int Connections() const { return m_connections; }

private:
    void Serve() {
        while (!m_stop) {
            pollfd ready = {m_listen, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++m_connections;
            Trickle(fd);
            close(fd);
        }
    }
    void Trickle(int fd) {
        const QByteArray head = "HTTP/1.1 200 OK\r\nX-Padding: ";
        for (qsizetype i = 0; !m_stop; ++i) {
            const char byte = i < head.size() ? head[i] : 'x';
            if (send(fd, &byte, 1, MSG_NOSIGNAL) != 1) return;
            for (int tenth = 0; tenth < 10 && !m_stop; ++tenth) {
                pollfd ready = {fd, POLLIN, 0};
                char request[1024];
                if (poll(&ready, 1, 100) > 0 && recv(fd, request, sizeof request, 0) <= 0)
                    return; // the client gave up
            }
        }
    }

    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

QList<qint64> LinkValues(const QJsonObject& unit) {
    QList<qint64> values;
    for (const QJsonValue& e : unit["log"].toArray())
        if (e.toObject()["type"].toInt() == 0x0001) values << e.toObject()["value"].toInteger();
    return values;
}

int MainResults(const QJsonObject& unit) {
    int n = 0;
    for (const QJsonValue& r : unit["results"].toArray())
        n += r.toObject().contains("continuation") ? 0 : 1;
    return n;
}
} // namespace

TEST_F(CtlUnitsTest, WifiUnitThatTricklesCannotHoldTheRun) {
    CTrickleServer unit;
    ASSERT_TRUE(Exec("INSERT INTO Units (UID, Name, SerialNumber, Site, Connectivity, Address) "
                     "VALUES (?, ?, ?, ?, ?, ?)",
                     {kWifiSerial, "Slow unit", "000012", "1", "1", unit.Address()}));
    // Run() fails the test when pq47ctl does not end.
    EXPECT_EQ(Run({"sync"}), 1) << qPrintable(m_strOut + m_strErr);
    ASSERT_FALSE(OutLines().isEmpty());
    EXPECT_EQ(OutLines().last(), "FAILED: Unable to communicate with unit.");
    EXPECT_GE(unit.Connections(), 3); // every attempt was given up, and tried again
}

namespace {
struct SQuitCase {
    const char* name;
    std::vector<int> sent;
    bool closed; // the run ended by itself, closing the Unit; else the second signal ended it
};
} // namespace

TEST_F(CtlUnitsTest, QuitSignalsDuringSync) {
    const SQuitCase cases[] = {
        {"Ctrl+C", {SIGINT}, true},
        {"SIGTERM", {SIGTERM}, true},
        {"Ctrl+C twice", {SIGINT, SIGINT}, false},
    };
    for (const SQuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each result read takes the Unit 1.5 s: the signal comes in the middle of the upload.
        CUnitSim sim;
        const QJsonObject slow{
            {"serial", kUsbSerial}, {"results", 3}, {"faults", QJsonArray{"delay=1500@0x0401"}}};
        ASSERT_TRUE(sim.StartScenario({{"units", QJsonArray{slow}}})) << qPrintable(sim.Error());
        m_strUsbDir = sim.UsbDir();
        const int storedBefore = StoredResults();
        QProcess p;
        Launch(p, {"sync"});
        QByteArray out;
        const QDeadlineTimer until(30000);
        while (!out.contains("Uploading Sample Test Results") &&
               p.waitForReadyRead(int(until.remainingTime())))
            out += p.readAllStandardOutput();
        ASSERT_TRUE(out.contains("Uploading Sample Test Results")) << out.constData();
        for (size_t i = 0; i < c.sent.size(); ++i) {
            if (i > 0) QThread::msleep(200); // while the Unit is being closed
            ::kill(pid_t(p.processId()), c.sent[i]);
        }
        ASSERT_TRUE(p.waitForFinished(30000));
        out += p.readAllStandardOutput();
        const QJsonObject unit = sim.UnitState();
        if (c.closed) {
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 1);
            const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.last(), "FAILED: Synchronisation interrupted.");
            EXPECT_FALSE(p.readAllStandardError().contains("FAILED")); // no message on the way
            const QList<qint64> link = LinkValues(unit);
            ASSERT_FALSE(link.isEmpty());
            EXPECT_EQ(link.first(), 1); // begun...
            EXPECT_EQ(link.last(), 0);  // ...and ended
        } else {
            EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        }
        // Nothing lost: what is not in the database is still on the Unit.
        EXPECT_EQ(StoredResults() - storedBefore + MainResults(unit), 3);
    }
}

TEST_F(CtlUnitsTest, DeviceTextsArePrintedEscapedAndStoredAsTheyCame) {
    const QString name = "Lab \x1b[31m7\x07";
    ASSERT_TRUE(m_sim.StartScenario(
        {{"units", QJsonArray{QJsonObject{{"serial", 41}, {"name", name}, {"results", 1}}}}}))
        << qPrintable(m_sim.Error());
    m_strUsbDir = m_sim.UsbDir();
    // Bridges whose serial-number strings carry a line feed and an escape sequence.
    const QStringList links = {"KA-ROVA%2F000042\x1b[2J",
                               "KA-ROVA%2F000044\nusb KA-ROVA%2F000666 -"};
    for (const QString& link : links)
        ASSERT_TRUE(QFile::link("/dev/null", m_strUsbDir + "/" + link));
    ASSERT_TRUE(Exec("INSERT INTO Units (UID, Name, SerialNumber, Site, Connectivity, Address) "
                     "VALUES (?, ?, ?, ?, ?, ?)",
                     {43, "Far", "000043", "1", "1", "10.0.0.9\r\nwifi KA-ROVA/000999 x"}));
    EXPECT_EQ(Run({"units"}), 0) << qPrintable(m_strErr);
    QStringList lines = OutLines();
    lines.sort();
    EXPECT_EQ(lines, QStringList({"usb KA-ROVA/000041 -", "usb KA-ROVA/000042\\x1B[2J -",
                                  "usb KA-ROVA/000044\\nusb KA-ROVA/000666 - -",
                                  "wifi KA-ROVA/000043 10.0.0.9\\r\\nwifi KA-ROVA/000999 x"}));
    for (const QString& link : links)
        QFile::remove(m_strUsbDir + "/" + link);
    EXPECT_EQ(Run({"sync"}), 1); // the Wi-Fi Unit is nowhere
    EXPECT_FALSE(m_strOut.contains('\x1b')) << qPrintable(m_strOut);
    QVariantList stored;
    ASSERT_TRUE(Exec("SELECT Name FROM Units WHERE SerialNumber = ?", {"000041"}, &stored));
    EXPECT_EQ(stored, QVariantList({name}));
}

TEST_F(CtlUnitsTest, ScreenshotThatCannotBeWrittenNamesTheFileAndTheReason) {
    ASSERT_TRUE(StartUsbAndWifi()) << qPrintable(m_sim.Error());
    const QString db = m_dir.Path("data/Database.mdb");
    QVariantList sitesBefore;
    ASSERT_TRUE(Exec("SELECT count(*), max(Name) FROM Sites", {}, &sitesBefore));
    const QString link = m_dir.Path("screen.png");
    ASSERT_TRUE(QFile::link(db, link));
    const struct {
        QString file;
        QString reason;
    } cases[] = {
        {m_dir.Path("no such folder/screen.png"), "No such file or directory"},
        {link, "Will not write over " + link + ": it is the database "},
    };
    int captures = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(Run({"screenshot", c.file}), 1);
        ASSERT_FALSE(OutLines().isEmpty());
        EXPECT_TRUE(OutLines().last().startsWith("FAILED: Could not write the file " + c.file +
                                                 " (" + c.reason))
            << qPrintable(m_strOut);
        EXPECT_EQ(UnitState(kUsbSerial)["screenshots"].toInt(), ++captures); // the capture worked
    }
    // Still the database (the run itself may have written to it), not a picture.
    QFile file(db);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(16) == QByteArray("SQLite format 3", 16));
    QVariantList sites;
    ASSERT_TRUE(Exec("SELECT count(*), max(Name) FROM Sites", {}, &sites));
    EXPECT_EQ(sites, sitesBefore);

    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(CtlUnitsTest, WithoutARuntimeFolderRunsQuietly) {
    ASSERT_TRUE(StartUsbAndWifi()) << qPrintable(m_sim.Error());
    m_bRuntimeDir = false;
    EXPECT_EQ(Run({"sync"}), 0) << qPrintable(m_strOut + m_strErr);
    EXPECT_EQ(m_strErr, "");
}
