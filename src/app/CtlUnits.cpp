// pq47ctl units, sync, time-sync, screenshot and barcode.
#include "app/CtlCommand.h"
#include "app/CtlProgress.h"
#include "app/CtlWorker.h"
#include "app/Startup.h"
#include "db/OutputFile.h"
#include "db/Q47Database.h"
#include "platform/AppValues.h"
#include "platform/W32Format.h"
#include "unit/ops/UnitBarcode.h"
#include "unit/ops/UnitComms.h"
#include "unit/ops/UnitEndpoints.h"

#include <memory>

namespace {
std::unique_ptr<CQ47Database> OpenDatabase() {
    return CtlOpenDatabase();
}

// Returns true when the word count is wrong, after printing the usage, so callers write "if
// (Usage(...)) return CTL_USAGE".
bool Usage(const QStringList& args, int count, const char* usage) {
    if (args.size() == count) return false;
    CtlErr(QStringLiteral("usage: pq47ctl [--data-dir DIR] ") + QLatin1String(usage));
    return true;
}

// Any kind other than kUsb is shown as wifi.
const char* KindName(int kind) {
    return kind == CQ47CommsDevice::kUsb ? "usb" : "wifi";
}

// Lists the Units found together with the wifi endpoints from the Units table. An empty list
// returns CTL_NOT_STARTED, so a script can tell that nothing was reachable.
int Units(const QStringList& args, const CtlContext&) {
    if (Usage(args, 0, "units")) return CTL_USAGE;
    auto db = OpenDatabase();
    if (!db) return CTL_NOT_STARTED;
    QList<CQ47CommsDevice> devices;
    CQ47CommsRouter::BuildUnitList(devices, UnitWifiEndpoints(db->Table(TBL_UNITS)));
    // A missing address prints "-", so every line has three fields.
    for (const CQ47CommsDevice& device : devices)
        CtlOut(QStringLiteral("%1 %2 %3")
                   .arg(QLatin1String(KindName(device.m_nKind)), W32Printable(device.m_strName),
                        device.m_strAddress.isEmpty() ? QStringLiteral("-")
                                                      : W32Printable(device.m_strAddress)));
    return devices.isEmpty() ? CTL_NOT_STARTED : CTL_OK;
}

// Runs one operation over every reachable Unit.
int RunOperation(const QStringList& args, const char* usage, bool (CUnitComms::*operation)()) {
    if (Usage(args, 0, usage)) return CTL_USAGE;
    auto db = OpenDatabase();
    if (!db) return CTL_NOT_STARTED;
    CCtlProgress progress;
    CUnitComms comms(*db, progress);
    if (!comms.HasUnits()) return CTL_NOT_STARTED;
    return comms.Run(operation) ? CTL_OK : CTL_FAILED;
}

// --jobs N: how many Units are synchronised at once (1 to 16; all when not given).
bool TakeJobs(QStringList& args, int& jobs) {
    // --jobs may stand anywhere; it and its value are removed, so the later count check sees only
    // the other words. A missing value reads as 0 and fails the range test: "sync --jobs" is
    // refused, while "sync --jobs 4" leaves args empty and jobs 4.
    const int at = int(args.indexOf(QStringLiteral("--jobs")));
    if (at < 0) return true;
    bool number = false;
    jobs = at + 1 < args.size() ? args[at + 1].toInt(&number) : 0;
    if (!number || jobs < 1 || jobs > CUnitComms::kMaxJobs) {
        CtlErr(QStringLiteral("--jobs takes a number from 1 to %1").arg(CUnitComms::kMaxJobs));
        return false;
    }
    args.remove(at, 2);
    return true;
}

int Sync(const QStringList& arguments, const CtlContext&) {
    QStringList args = arguments;
    // Stays 0 when --jobs is absent, and goes to SetJobs as it is.
    int jobs = 0;
    if (!TakeJobs(args, jobs) || Usage(args, 0, "sync [--jobs N]")) return CTL_USAGE;
    auto db = OpenDatabase();
    if (!db) return CTL_NOT_STARTED;
    CCtlProgress progress;
    CUnitComms comms(*db, progress);
    if (!comms.HasUnits()) return CTL_NOT_STARTED;
    comms.SetJobs(jobs);
    return comms.Run(&CUnitComms::SynchroniseUnits) ? CTL_OK : CTL_FAILED;
}

int TimeSync(const QStringList& args, const CtlContext&) {
    return RunOperation(args, "time-sync", &CUnitComms::SynchroniseTimeAndDate);
}

int Screenshot(const QStringList& args, const CtlContext&) {
    if (Usage(args, 1, "screenshot FILE")) return CTL_USAGE;
    auto db = OpenDatabase();
    if (!db) return CTL_NOT_STARTED;
    CCtlProgress progress;
    CUnitComms comms(*db, progress);
    if (!comms.HasUnits()) return CTL_NOT_STARTED;
    const QString file = args[0];
    // The Unit operation calls this writer with the captured image. It returns an empty string on
    // success, otherwise the reason: the device's error when there is a device, else the
    // OutputFile's.
    const auto save = [&file](const QImage& image) {
        OutputFile out(file); // never the database; a failed write leaves no half file behind
        if (out.Ok() && image.save(out.Device(), "PNG") && out.Commit()) return QString();
        const QString reason = out.Device() ? out.Device()->errorString() : out.ErrorString();
        return QStringLiteral("Could not write the file %1 (%2).").arg(file, reason);
    };
    const QString saved = QStringLiteral("Saved to %1").arg(file);
    return comms.Run([&](CUnitComms& unit) { return unit.CaptureUnitScreenshot(save, saved); })
               ? CTL_OK
               : CTL_FAILED;
}

int Barcode(const QStringList& args, const CtlContext&) {
    if (Usage(args, 2, "barcode NAME TEXT")) return CTL_USAGE;
    QStringList usb;
    // The USB list must be readable before anything runs. The barcode is passed on the worker
    // thread. A negative outcome is a failure; otherwise the outcome's text is printed, and only 0
    // succeeds.
    if (!CQ47CommsRouter::ListUsbUnits(usb, true)) return CTL_NOT_STARTED;
    int outcome = -1;
    CtlRunOnWorker([&] { outcome = PassUnitBarcode(args[0], args[1]); });
    if (outcome < 0) return CTL_FAILED;
    CtlOut(CQ47Comms::BarcodeOutcomeText(outcome));
    return outcome == 0 ? CTL_OK : CTL_FAILED;
}

// The registrations are chained with &&, so each one is attempted only while the one before
// returned true.
const bool g_registered =
    CtlRegister(
        {"units", "", "the reachable Units, one a line: kind, name, network address", Units}) &&
    CtlRegister({"sync", "[--jobs N]",
                 "synchronise every reachable Unit with the database, N at once (all)", Sync}) &&
    CtlRegister({"time-sync", "", "set every reachable Unit's clock and date formats", TimeSync}) &&
    CtlRegister({"screenshot", "FILE", "the first Unit's screen as a PNG file", Screenshot}) &&
    CtlRegister({"barcode", "NAME TEXT", "pass a barcode to the USB Unit NAME", Barcode});
} // namespace
