// The whole software update of one simulated Unit, stage by stage: the simulator paced at 38400
// baud for command frames and at 57600 baud (both ways) while it is the boot loader; a full
// 512 KiB main image, the 15,360-byte reader image and a 16 KiB Wi-Fi package. For each stage:
// wall time, the bytes the simulator read and wrote meanwhile (its /proc I/O counters), their
// wire time at the stage's rate, and this process's CPU time.
// Usage: update_bench BUILD_DIR
#include "BenchCpu.h"
#include "common/HexText.h"
#include "common/UnitSim.h"
#include "db/Q47Database.h"
#include "platform/AppValues.h"
#include "platform/W32Progress.h"
#include "platform/W32Prompt.h"
#include "unit/ops/UnitComms.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Adds the rchar and wchar counters from /proc/PID/io, so the total is bytes read plus bytes
// written through the process's read and write calls; mid(6) skips the six-character prefix.
// Returns 0 when the file cannot be opened.
qint64 SimBytes(qint64 pid) {
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly)) return 0;
    qint64 total = 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:") || line.startsWith("wchar:"))
            total += line.mid(6).trimmed().toLongLong();
    return total;
}

// Four bytes, lowest first: 0x10000 gives 00 00 01 00, and 8192 gives 00 20 00 00.
QByteArray Le32(quint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

// Marks where each stage begins.
class CStageClock : public CW32NullProgress {
public:
    void SetLine(int line, const QString& text) override {
        if (line == 1 && text.startsWith("Updating Unit Software")) Mark(text);
    }
    // Appends to four parallel lists in step, so index i of each belongs to the same moment; stage
    // i runs from mark i to mark i+1.
    void Mark(const QString& text) {
        m_names << text;
        m_wall << m_clock.nsecsElapsed() / 1e9;
        m_cpu << CpuSeconds();
        m_bytes << SimBytes(m_pid);
    }
    // Must be started before the first Mark, and m_pid set, or the wall times and byte counts are
    // not measured from the right origin or process.
    QElapsedTimer m_clock;
    qint64 m_pid = 0;
    QStringList m_names;
    QList<double> m_wall, m_cpu;
    QList<qint64> m_bytes;
};

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 64;
    const QString build = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("firmware"));
    QFile::copy(build + "/resources/Default.mdb", dir.filePath("Default.mdb"));
    QFile(dir.filePath("Default.mdb")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // 0x80000 bytes is the 512 KiB main image; the reader image is 15,360 bytes.
    Write(dir.filePath("firmware/PQ47ROM.hex"), HexText({{0, NoiseBytes(0x80000, 1)}}));
    Write(dir.filePath("firmware/PQ47RDR.hex"), HexText({{0, NoiseBytes(15360, 2)}}));
    // Package layout: "!PSE", a region count of 2, then per region its address (0 and 0x10000),
    // its length 8192, 32 filler bytes and the 8192 data bytes, giving 8 + 2 × 8232 = 16,472
    // bytes.
    QByteArray package = "!PSE" + Le32(2);
    for (quint32 region = 0; region < 2; ++region)
        package += Le32(0x10000 * region) + Le32(8192) + QByteArray(32, 'c') +
                   NoiseBytes(8192, 3 + region);
    Write(dir.filePath("firmware/PQ47WIFI.bin"), package);
    // The firmware files written above sit under this folder, which ends in a slash.
    CAppValues::Get().m_strInstallDir = dir.path() + "/";
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());

    CUnitSim sim;
    // The 38400 pace given here is the rate the wire-time column divides by for every stage but
    // one.
    if (!sim.Start({"--serial", "321", "--results", "0", "--firmware", "105", "--reader", "102",
                    "--wifi-update", "--pace", "38400"},
                   20000)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.Error()));
        return 2;
    }
    qputenv("PQ47_VIRTUAL_USB_DIR", sim.UsbDir().toLocal8Bit());
    CW32ScriptedPrompt prompt;
    // Any question asked during the update is answered Ok.
    prompt.Answer(W32Answer::Ok);
    CQ47Database db(dir.path() + "/");
    CStageClock clock;
    clock.m_pid = sim.ProcessId();
    // Started before the sync so the first stage's wall time is counted from here.
    clock.m_clock.start();
    CUnitComms comms(db, clock);
    const bool ok = comms.Run(&CUnitComms::SynchroniseUnits);
    // A closing mark, so the last stage has an end; it is never printed as a stage itself.
    clock.Mark(QStringLiteral("end"));
    const QJsonObject software = sim.UnitState()["software"].toObject();
    std::printf("update %s; main programs %d, reader programs %d, wifi programs %d\n",
                ok ? "done" : qPrintable("FAILED: " + comms.LastError()),
                software["mainPrograms"].toInt(), software["readerPrograms"].toInt(),
                software["wifiPrograms"].toInt());
    std::printf("%-40s %8s %10s %8s %7s %7s\n", "stage", "wall s", "bytes", "wire s", "x wire",
                "CPU %");
    // n marks make n − 1 stages, hence i + 1 < size.
    for (int i = 0; i + 1 < clock.m_names.size(); ++i) {
        const double wall = clock.m_wall[i + 1] - clock.m_wall[i];
        const qint64 bytes = clock.m_bytes[i + 1] - clock.m_bytes[i];
        // Ten bits per byte (start, eight data, stop). Stage 1, the second stage, is taken as the
        // boot-loader stage at 57600; all others at 38400. Example: 576,000 bytes in stage 1 give
        // 100 s. The bytes are both directions summed.
        const double wire = bytes * 10.0 / (i == 1 ? 57600 : 38400);
        // "x wire" is wall time over wire time, 0 when no bytes moved; CPU % is this process's CPU
        // seconds over the stage's wall seconds.
        std::printf("%-40s %8.1f %10lld %8.1f %7.2f %7.1f\n", qPrintable(clock.m_names[i]), wall,
                    bytes, wire, wire > 0 ? wall / wire : 0.0,
                    100.0 * (clock.m_cpu[i + 1] - clock.m_cpu[i]) / wall);
    }
    return ok ? 0 : 1;
}
