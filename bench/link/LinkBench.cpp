// Unit link timings against the simulator:
//   serial  - READ_RESULT exchanges with a Unit paced at 38400 baud, against the time the bytes
//             need on the wire;
//   wait    - WaitForUnit on a Unit that answers only after 2 seconds: CPU time of this process;
//   http    - READ_RESULT exchanges over HTTP on loopback, side by side with curl posting the
//             same frame to the same simulator in one keep-alive session.
// Usage: link_bench [serial|wait|http|all] [count]
// The HTTP figures depend on whether the scheduler puts this process and the simulator on one CPU
// or on two (each wake-up across CPUs is costly on a virtual machine): `taskset -c 0` pins both.
#include "BenchCpu.h"
#include "common/UnitSim.h"
#include "platform/W32Wait.h"
#include "unit/protocol/Q47CommsRouter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
// A request is the 8-byte header plus a 4-byte result number; a reply is the header plus one
// result record. Both sizes feed the wire times and the bare socket's reply check.
constexpr int kRequestBytes = 8 + 4;
constexpr int kReplyBytes = 8 + kQ47ResultSize;

struct Timing {
    double wall = 0;
    double cpu = 0;
    int failures = 0;
};

bool StartSim(CUnitSim& sim, const QStringList& args) {
    // On failure the simulator's error is printed and callers simply return.
    if (sim.Start(args, 20000)) return true;
    std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.Error()));
    return false;
}

// Results 1 to nCount are requested in order; a failed read is counted and the loop carries on.
// The CPU figure is this process's user plus system time.
Timing ReadResults(CQ47CommsRouter& router, int nCount) {
    quint8 record[kQ47ResultSize];
    Timing timing;
    QElapsedTimer clock;
    const double dCpu = CpuSeconds();
    clock.start();
    for (int i = 1; i <= nCount; ++i)
        timing.failures += !router.ReadResult(static_cast<quint32>(i), record);
    timing.wall = clock.nsecsElapsed() / 1e9;
    timing.cpu = CpuSeconds() - dCpu;
    return timing;
}

void Serial(int nCount) {
    CUnitSim sim;
    if (!StartSim(sim, {"--usb", "--pace", "38400", "--results", QString::number(nCount),
                        "--kinetic", "0"}))
        return;
    // The simulator's USB directory goes into the environment before the router is opened.
    qputenv("PQ47_VIRTUAL_USB_DIR", sim.UsbDir().toUtf8());
    CQ47CommsRouter router;
    if (!router.OpenDevice({0, "KA-ROVA/000123", {}})) return (void)std::puts("open failed");
    const Timing t = ReadResults(router, nCount);
    // Each byte costs 10 bits on the wire (start, 8 data, stop), so one 12-byte request takes 120
    // / 38400 = 3.125 ms.
    const double dWire = nCount * (kRequestBytes + kReplyBytes) * 10.0 / 38400;
    // The simulator paces only its replies, so this second ratio compares against the reply bytes
    // alone.
    const double dReplyWire = nCount * kReplyBytes * 10.0 / 38400;
    std::printf("serial: %d READ_RESULT at 38400 baud: wall %.2f s, wire (request+reply) %.2f s, "
                "ratio %.3f; wire (reply only, as paced) %.2f s, ratio %.3f; CPU %.2f s "
                "(%.1f%%); failures %d\n",
                nCount, t.wall, dWire, t.wall / dWire, dReplyWire, t.wall / dReplyWire, t.cpu,
                100 * t.cpu / t.wall, t.failures);
}

void Wait(int nKind) {
    CUnitSim sim;
    // A free loopback port is picked for the simulator's HTTP side; the USB kind is opened with an
    // empty address.
    const QString strHttp = QString("127.0.0.1:%1").arg(PickFreeTcpPort());
    if (!StartSim(sim, {"--usb", "--http", strHttp, "--fault", "mute@0x0000*2"})) return;
    qputenv("PQ47_VIRTUAL_USB_DIR", sim.UsbDir().toUtf8());
    CQ47CommsRouter router;
    if (!router.OpenDevice({nKind, "KA-ROVA/000123", nKind ? strHttp : QString()}))
        return (void)std::puts("open failed");
    QElapsedTimer clock;
    const double dCpu = CpuSeconds();
    clock.start();
    // The CPU share of the wall time shows how much of the wait keeps this process busy rather
    // than asleep.
    const bool bOk = router.WaitForUnit(20000);
    const double dWall = clock.nsecsElapsed() / 1e9;
    const double dUsed = CpuSeconds() - dCpu;
    std::printf("wait (%s): Unit answering after two lost pings: %s after %.2f s, CPU %.4f s = "
                "%.2f%% of wall\n",
                nKind ? "http" : "serial", bOk ? "found" : "NOT found", dWall, dUsed,
                100 * dUsed / dWall);
}

double Curl(const QString& strAddress, int nCount, int* pnOk) {
    QTemporaryDir dir;
    quint8 frame[kRequestBytes];
    Q47Put16(frame, kQ47Sync);
    Q47Put16(frame + 2, kQ47ReadResult);
    Q47Put16(frame + 4, 4);
    Q47Put32(frame + 8, 1);
    // Byte 6 checks the 4-byte payload and byte 7 checks bytes 2 to 6, so byte 6 must be set
    // first.
    frame[6] = Q47Checksum(frame + 8, 4);
    frame[7] = Q47Checksum(frame + 2, 5);
    QFile body(dir.filePath("frame"));
    body.open(QIODevice::WriteOnly);
    body.write(reinterpret_cast<const char*>(frame), sizeof frame);
    body.close();
    QFile config(dir.filePath("curl.conf"));
    config.open(QIODevice::WriteOnly);
    config.write(
        QString("silent\nheader = \"content-type: application/octet-stream\"\n"
                "data-binary = \"@%1\"\nwrite-out = \"%{http_code} %{size_download}\\n\"\n")
            .arg(body.fileName())
            .toUtf8());
    // Each url with its own output is one more transfer in the same curl process, so all requests
    // share one keep-alive connection.
    for (int i = 0; i < nCount; ++i)
        config.write(QString("url = \"http://%1/post?timeout=2\"\noutput = \"/dev/null\"\n")
                         .arg(strAddress)
                         .toUtf8());
    config.close();
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start("curl", {"--config", config.fileName()});
    curl.waitForFinished(600000);
    const double dWall = clock.nsecsElapsed() / 1e9;
    *pnOk = static_cast<int>(curl.readAllStandardOutput().count("200 135\n"));
    return dWall;
}

// For comparison only: the same exchanges over a bare keep-alive socket in this thread, with no
// request building and no response checks (a floor for any client in this thread).
double BareSocket(const QString& strAddress, int nCount, int* pnOk) {
    QByteArray frame(kRequestBytes, '\0');
    auto* p = reinterpret_cast<quint8*>(frame.data());
    Q47Put16(p, kQ47Sync);
    Q47Put16(p + 2, kQ47ReadResult);
    Q47Put16(p + 4, 4);
    Q47Put32(p + 8, 1);
    p[6] = Q47Checksum(p + 8, 4);
    p[7] = Q47Checksum(p + 2, 5);
    const QByteArray request = "POST /post?timeout=2 HTTP/1.1\r\nHost: " + strAddress.toLatin1() +
                               "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                               QByteArray::number(kRequestBytes) + "\r\n\r\n" + frame;
    QTcpSocket socket;
    CW32Waiter waiter;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { waiter.Wake(); });
    QObject::connect(&socket, &QTcpSocket::connected, [&] { waiter.Wake(); });
    // The connection is made and awaited for up to 2 seconds before the clock starts, so
    // connecting is not timed.
    socket.connectToHost(strAddress.section(':', 0, 0), strAddress.section(':', 1).toUShort());
    waiter.Wait(2000);
    *pnOk = 0;
    QElapsedTimer clock;
    clock.start();
    QByteArray in;
    for (int i = 0; i < nCount; ++i) {
        socket.write(request);
        // Input is collected until the headers and a body of the length that Content-Length
        // declares have arrived. If 2 seconds pass with no data, that exchange is given up without
        // being counted.
        for (;;) {
            in += socket.readAll();
            const qsizetype nHead = in.indexOf("\r\n\r\n");
            if (nHead >= 0) {
                const qsizetype nAt = in.indexOf("Content-Length: ") + 16;
                const int nBody = in.mid(nAt, in.indexOf('\r', nAt) - nAt).toInt();
                if (in.size() >= nHead + 4 + nBody) {
                    *pnOk += in.startsWith("HTTP/1.1 200") && nBody == kReplyBytes;
                    // Removing the finished response makes the next header search start at the
                    // following response.
                    in.remove(0, nHead + 4 + nBody);
                    break;
                }
            }
            if (!waiter.Wait(2000)) break;
        }
    }
    return clock.nsecsElapsed() / 1e9;
}

void Http(int nCount) {
    CUnitSim sim;
    const QString strHttp = QString("127.0.0.1:%1").arg(PickFreeTcpPort());
    if (!StartSim(sim, {"--http", strHttp, "--results", QString::number(nCount), "--kinetic", "0"}))
        return;
    CQ47CommsRouter router;
    if (!router.OpenDevice({1, "KA-ROVA/000123", strHttp})) return (void)std::puts("open failed");
    // The first 50 reads are not timed.
    ReadResults(router, 50); // the connection up and warm
    int nCurlOk = 0;
    // Each round runs the application, curl and the bare socket in turn, so all three see the same
    // load on the machine.
    for (int nRound = 1; nRound <= 3; ++nRound) {
        const Timing t = ReadResults(router, nCount);
        const double dCurl = Curl(strHttp, nCount, &nCurlOk);
        int nBareOk = 0;
        const double dBare = BareSocket(strHttp, nCount, &nBareOk);
        std::printf("http round %d: %d READ_RESULT: application %.3f s = %.0f/s (CPU %.2f s, "
                    "failures %d); curl %.3f s = %.0f/s (%d answered); ratio %.2f; bare socket "
                    "%.3f s = %.0f/s (%d answered)\n",
                    nRound, nCount, t.wall, nCount / t.wall, t.cpu, t.failures, dCurl,
                    nCount / dCurl, nCurlOk, dCurl / t.wall, dBare, nCount / dBare, nBareOk);
    }
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString strMode = argc > 1 ? argv[1] : "all";
    // The count is at least 1, because the reports divide by it and by the times it produces.
    const int nCount = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;
    if (strMode == "serial" || strMode == "all") Serial(nCount);
    if (strMode == "wait" || strMode == "all") {
        // The wait is measured once for each kind of connection.
        Wait(CQ47CommsDevice::kUsb);
        Wait(CQ47CommsDevice::kWifi);
    }
    if (strMode == "http" || strMode == "all") Http(nCount);
    return 0;
}
