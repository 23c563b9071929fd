// pq47ctl flash: programs a microcontroller through its boot loader.
#include "app/CtlCommand.h"
#include "app/CtlFlashProgress.h"
#include "app/CtlWorker.h"
#include "db/DeviceAudit.h"
#include "db/Q47Database.h"
#include "db/Sha256.h"
#include "firmware/W32Download.h"
#include "unit/link/W32Comms.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The string starts with "flash " (six characters). Registration passes kUsage + 6 so the listing,
// which prints the name itself, does not repeat it, while the usage error prints the whole string
// after "pq47ctl ".
constexpr const char* kUsage =
    "flash --device NAME --port DEVICE FILE.hex [--baud N] [--crystal KHZ] [--secure] "
    "[--no-reset-lines] [--swap-lines] [--invert-reset] [--invert-boot]";

// A baud of 0 means the rate is chosen later by TakeBaud. The reset lines are on unless
// --no-reset-lines is given.
struct SFlashArgs {
    QString m_strDevice, m_strPort, m_strFile;
    int m_nBaud = 0, m_nCrystal = 0;
    bool m_bSecure = false, m_bResetLines = true, m_bSwap = false, m_bInvertReset = false,
         m_bInvertBoot = false;
};

// The next word is consumed even when it is not a number. A missing word gives 0 and false.
// "--baud 9600" gives 9600 and true, while "--baud x", "0" or "-5" gives false.
bool TakeNumber(QStringList& rest, int& value) {
    bool ok = false;
    value = rest.isEmpty() ? 0 : rest.takeFirst().toInt(&ok);
    return ok && value > 0;
}

// Empty on success, else what is wrong with the command line.
QString Parse(QStringList rest, SFlashArgs& a) {
    // Each plain flag maps to a pointer to its bool member, so one assignment through a.* turns on
    // whichever flag was seen.
    const QMap<QString, bool SFlashArgs::*> flags = {
        {"--secure", &SFlashArgs::m_bSecure},
        {"--swap-lines", &SFlashArgs::m_bSwap},
        {"--invert-reset", &SFlashArgs::m_bInvertReset},
        {"--invert-boot", &SFlashArgs::m_bInvertBoot}};
    while (!rest.isEmpty()) {
        const QString word = rest.takeFirst();
        if (flags.contains(word)) {
            a.*flags.value(word) = true;
        } else if (word == "--no-reset-lines") {
            a.m_bResetLines = false;
        } else if (word == "--device" || word == "--port") {
            if (rest.isEmpty()) return word + " needs a value";
            (word == "--device" ? a.m_strDevice : a.m_strPort) = rest.takeFirst();
        } else if (word == "--baud" || word == "--crystal") {
            if (!TakeNumber(rest, word == "--baud" ? a.m_nBaud : a.m_nCrystal))
                return word + " needs a positive number";
        } else if (word.startsWith("--") || !a.m_strFile.isEmpty()) {
            return "unexpected " + word;
        } else {
            a.m_strFile = word;
        }
    }
    if (a.m_strDevice.isEmpty() || a.m_strPort.isEmpty() || a.m_strFile.isEmpty())
        return QStringLiteral("--device, --port and the HEX file are needed");
    return {};
}

// Why a port did not open, asked of the system again: the port object keeps no reason.
QString PortProblem(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return QStringLiteral("it is a directory, not a serial port");
    if (S_ISREG(info.st_mode)) return QStringLiteral("it is a regular file, not a serial port");
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    QString problem;
    if (!::isatty(fd))
        problem = QStringLiteral("it is not a serial port");
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        problem = QStringLiteral("it is in use by another program");
    else
        problem = QStringLiteral("it does not take the serial settings");
    ::close(fd);
    return problem;
}

// Each name is quoted, for the unknown-device message.
QString DeviceNames() {
    QStringList names;
    for (const SW32Device& device : W32Devices())
        names << '"' + device.m_strName + '"';
    return names.join(", ");
}

// The download in the audit trail of the data folder's database: the part, the image (its
// name and SHA-256) and the outcome. The part is programmed or not whatever becomes of the entry.
void RecordFlash(const SFlashArgs& a, const QString& failure) {
    QFile file(a.m_strFile);
    const QString image = QStringLiteral("%1 (SHA-256 %2)")
                              .arg(QFileInfo(a.m_strFile).fileName(),
                                   QString::fromLatin1(file.open(QIODevice::ReadOnly)
                                                           ? Sha256().HexDigest(file.readAll())
                                                           : QByteArray("unreadable")));
    const auto db = CtlOpenDatabase(true);
    const DeviceWork work{Audit::kFirmwareDownload,
                          QStringLiteral("%1 on %2").arg(a.m_strDevice, a.m_strPort),
                          {},
                          {},
                          failure.isNull()
                              ? QStringLiteral("programmed with %1").arg(image)
                              : QStringLiteral("not programmed with %1: %2").arg(image, failure)};
    if (!db || !RecordDeviceWork(*db, work))
        CtlErr(QStringLiteral("pq47ctl flash: warning: the download is not in the audit trail"));
}

// The part's side of the download, on a worker thread that opens the port and ends with it.
// Null on success, else the failure; `opened` says whether the port opened at all.
QString Program(CW32Download& loader, const SFlashArgs& a, bool& opened) {
    CW32Comms port;
    opened = port.SetupComm(a.m_strPort, a.m_nBaud, 4096, 32768);
    if (!opened) return {};
    QString failure = loader.Download(port, a.m_nCrystal, a.m_bSecure);
    // An LPC part starts its new program only when told to.
    if (failure.isNull() && loader.Device().IsLpc() && !loader.SendText(port, "G 0 T\n", "", 500))
        failure = QStringLiteral("Failed to restart microcontroller");
    return failure;
}

// The rate asked for, or the part's fastest; false (having said why) when the part has no such
// rate.
bool TakeBaud(const CW32Download& loader, SFlashArgs& a) {
    const QList<int>& rates = loader.Device().m_rates;
    if (a.m_nBaud == 0) a.m_nBaud = rates.last();
    if (rates.contains(a.m_nBaud)) return true;
    QStringList list;
    for (int rate : rates)
        list << QString::number(rate);
    CtlErr(QStringLiteral("pq47ctl flash: %1 takes %2 baud").arg(a.m_strDevice, list.join(", ")));
    return false;
}

// Runs in this order: parse, select the device, settle the baud, set up reporting and options,
// load the HEX file, program on the worker, then report and audit. Argument, device and rate
// problems return CTL_USAGE, an unloadable file or an unopenable port returns CTL_NOT_STARTED, and
// a failed download returns CTL_FAILED.
int Flash(const QStringList& args, const CtlContext&) {
    SFlashArgs a;
    if (const QString problem = Parse(args, a); !problem.isEmpty()) {
        CtlErr(QStringLiteral("pq47ctl flash: %1\nusage: pq47ctl %2").arg(problem, kUsage));
        return CTL_USAGE;
    }
    CW32Download loader;
    if (!loader.SelectDeviceByName(a.m_strDevice)) {
        CtlErr(QStringLiteral("pq47ctl flash: unknown device \"%1\"; one of %2")
                   .arg(a.m_strDevice, DeviceNames()));
        return CTL_USAGE;
    }
    if (!TakeBaud(loader, a)) return CTL_USAGE;
    CFlashProgress progress;
    CtlWorkerRelay relay(progress);
    progress.SetTitle(QStringLiteral("%1 on %2 at %3 baud")
                          .arg(loader.Device().m_strName, a.m_strPort)
                          .arg(a.m_nBaud));
    // The loader sends its progress and status to the relay, which was built on the progress
    // object.
    loader.SetProgress(&relay, 0);
    loader.SetStatus(&relay, 0);
    loader.SetOptions(0, a.m_bResetLines, false, a.m_bInvertReset, a.m_bInvertBoot, a.m_bSwap);
    // A file that does not load stops here before any port is touched, with no message from this
    // function.
    if (!loader.LoadFirmwareFile(a.m_strFile)) return CTL_NOT_STARTED;
    bool opened = false;
    QString failure;
    // Program sets failure and opened through the captured references, and both are read next.
    CtlRunOnWorker([&] { failure = Program(loader, a, opened); });
    // A port that never opened is not written to the audit trail. The reason comes from
    // PortProblem asking the system again.
    if (!opened) {
        CtlErr(QStringLiteral("pq47ctl flash: unable to open %1: %2")
                   .arg(a.m_strPort, PortProblem(a.m_strPort)));
        return CTL_NOT_STARTED;
    }
    progress.Finish(failure.isNull() ? QStringLiteral("Done.") : failure, !failure.isNull(), 0);
    // Both successful and failed downloads are recorded.
    RecordFlash(a, failure);
    return failure.isNull() ? CTL_OK : CTL_FAILED;
}

const bool g_registered =
    CtlRegister({"flash", kUsage + 6, "program a microcontroller through its boot loader", Flash});
} // namespace
