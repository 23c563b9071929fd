// Firmware download timing: a full LPC1788 image (512 KiB, no blank block) programmed into the
// boot-loader stand-in paced at 57600 baud, against the time the bytes of both directions need
// on the wire, and the CPU this process spends meanwhile. The flash is compared afterwards.
// Usage: download_bench [device] [baud]
#include "BenchCpu.h"
#include "common/BootSim.h"
#include "common/HexText.h"
#include "firmware/W32Download.h"
#include "platform/W32Progress.h"
#include "unit/link/W32Comms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString device = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("LPC1788");
    const int baud = argc > 2 ? atoi(argv[2]) : 57600;
    CW32Download loader;
    if (!loader.SelectDeviceByName(device)) return 2;
    QTemporaryDir dir;
    QFile hex(dir.filePath("full.hex"));
    if (!hex.open(QIODevice::WriteOnly)) return 2;
    hex.write(HexText({{0, NoiseBytes(loader.Device().m_nFlash, 12345)}})); // no block left blank
    hex.close();
    if (!loader.LoadFirmwareFile(hex.fileName())) return 2;

    CBootSim sim;
    if (!sim.Start(device, {"--pace", QString::number(baud)})) {
        std::fprintf(stderr, "stand-in: %s\n", qPrintable(sim.Error()));
        return 2;
    }
    CW32Comms port;
    if (!port.SetupComm(sim.Port(), baud, 4096, 32768)) return 2;
    loader.SetOptions(0, false, false, false, false, false);
    const double cpu0 = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    const QString result = loader.Download(port, 0, false);
    const double wall = clock.nsecsElapsed() / 1e9;
    const double cpu = CpuSeconds() - cpu0;
    if (!result.isNull() || !sim.Dump()) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(result));
        return 1;
    }
    const bool same =
        sim.Flash() == QByteArray(reinterpret_cast<const char*>(loader.Image().data()),
                                  qsizetype(loader.Image().size()));
    qint64 in = 0, out = 0;
    for (const QString& line : sim.Log())
        if (line.startsWith("BYTES "))
            in = line.section(' ', 1, 1).toLongLong(), out = line.section(' ', 2, 2).toLongLong();
    const double wire = (in + out) * 10.0 / baud;
    std::printf("%s, %d bytes of flash at %d baud: flash %s\n", qPrintable(device),
                loader.Device().m_nFlash, baud, same ? "equals the image" : "DIFFERS");
    std::printf("bytes to the chip %lld, from the chip %lld, wire time %.1f s\n", in, out, wire);
    std::printf("wall %.1f s (%.3f x wire), CPU %.2f s (%.1f %% of wall)\n", wall,
                wire > 0 ? wall / wire : 0.0, cpu, 100.0 * cpu / wall);
    return same ? 0 : 1;
}
