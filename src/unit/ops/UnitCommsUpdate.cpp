// Software update of an out-of-date USB Unit: its main processor through the LPC boot loader,
// its reader processor and its Wi-Fi module through the Unit, in five stages, with the reader's
// configuration kept safe in the Units table across the update.
#include "db/DeviceAudit.h"
#include "firmware/W32Download.h"
#include "platform/AppValues.h"
#include "platform/W32MainThread.h"
#include "platform/W32Progress.h"
#include "platform/W32Prompt.h"
#include "platform/W32Trace.h"
#include "platform/W32Wait.h"
#include "unit/ops/UnitComms.h"
#include "unit/ops/UnitRecords.h"
#include "unit/ops/UnitWorkText.h"

#include <QFile>

namespace {
constexpr int kSoftwareUpdates = 0x10; // the protected feature "Software Updates"
constexpr int kStages = 5;
constexpr int kLoaderBaud = 57600;
constexpr int kUnitBaud = 38400;
constexpr int kUnitWaitMs = 20000;
constexpr int kReaderWaitMs = 10000;
constexpr int kWifiCheckSize = 32;
const char kMainImage[] = "PQ47ROM.hex";
const char kReaderImage[] = "PQ47RDR.hex";
const char kWifiImage[] = "PQ47WIFI.bin";

// The Wi-Fi package: "!PSE", a 32-bit region count, then per region its address, its size (a
// multiple of 512), its 32 check bytes and its data. All integers little-endian.
struct SWifiRegion {
    quint32 address = 0;
    QByteArray check;
    QByteArray data;
};

bool ParseWifiPackage(const QByteArray& package, QList<SWifiRegion>& regions) {
    if (package.size() < 8 || !package.startsWith("!PSE")) return false;
    const quint32 count = Q47Get32(package, 4);
    qsizetype at = 8;
    for (quint32 i = 0; i < count; ++i) {
        if (package.size() - at < 8 + kWifiCheckSize) return false;
        SWifiRegion region;
        region.address = Q47Get32(package, int(at));
        const quint32 size = Q47Get32(package, int(at + 4));
        at += 8;
        if (size == 0 || size % kQ47WifiBlockSize != 0 ||
            quint64(package.size() - at) < quint64(kWifiCheckSize) + size)
            return false;
        region.check = package.mid(at, kWifiCheckSize);
        region.data = package.mid(at + kWifiCheckSize, size);
        at += kWifiCheckSize + qsizetype(size);
        regions << region;
    }
    return at == package.size();
}
} // namespace

struct CUnitComms::SUpdateImages {
    QString m_strMain;
    QByteArray m_reader;
    QByteArray m_wifi;

    // Every image present and whole; otherwise what is missing.
    QString Load() {
        m_strMain = UnitFirmwarePath(QLatin1String(kMainImage));
        const QString reader = UnitFirmwarePath(QLatin1String(kReaderImage));
        const QString wifi = UnitFirmwarePath(QLatin1String(kWifiImage));
        if (m_strMain.isEmpty() || reader.isEmpty() || wifi.isEmpty())
            return QStringLiteral("The software update files are not installed with this "
                                  "program.");
        CW32IntelHex hex;
        if (!hex.LoadHexFile(reader, kQ47ReaderImageSize)) return hex.ErrorText();
        m_reader = QByteArray(reinterpret_cast<const char*>(hex.Image().data()),
                              qsizetype(hex.Image().size()));
        QFile file(wifi);
        QList<SWifiRegion> regions;
        if (!file.open(QIODevice::ReadOnly) || !ParseWifiPackage(m_wifi = file.readAll(), regions))
            return QStringLiteral("The Wi-Fi module package is damaged.");
        return {};
    }
};

bool CUnitComms::UpdateFailed(int stage, const QString& why) {
    RecordDeviceWork(
        Owner(), {Audit::kSoftwareUpdate,
                  m_strUnitSerial,
                  {},
                  Q47VersionsText(m_versions),
                  QStringLiteral("failed at stage %1 of %2: %3").arg(stage).arg(kStages).arg(why)});
    return ReportFailure(QStringLiteral("Software update failed at stage %1 of %2: %3\n\n"
                                        "Synchronise the Unit again to repeat the update.")
                             .arg(stage)
                             .arg(kStages)
                             .arg(why));
}

// Without the window program's check, a protected update cannot be confirmed here.
bool CUnitComms::MayStartUpdate() {
    if (m_checkProtectedAction)
        return !W32OnMainThread([this] { return m_checkProtectedAction(kSoftwareUpdates); });
    return (Setting(QStringLiteral("AppProtection")) & kSoftwareUpdates) == 0;
}

bool CUnitComms::UpdateUnitSoftware() {
    const QString required = QStringLiteral("Unit Software update required.\n\n");
    SUpdateImages images;
    if (const QString missing = images.Load(); !missing.isEmpty())
        return ReportFailure(required + missing + QStringLiteral(" The Unit was not updated."));
    if (!MayStartUpdate())
        return ReportFailure(required + QStringLiteral("Software Updates is an Administrator "
                                                       "Protected Feature; the Unit was not "
                                                       "updated."));
    const QString warning =
        QStringLiteral("PLEASE NOTE: During the first stage of the software update process, the ") +
        CAppValues::Get().m_strUnitName +
        QStringLiteral(" display will go blank and the unit will restart several times.\n\n"
                       "WARNING: Do not interrupt the update process or disconnect the unit from "
                       "the USB cable as this may leave the unit in an unusable state.\n\nThis "
                       "update might take up to 10 minutes per connected unit.");
    if (W32Question(warning, W32Buttons::OkCancel, W32Answer::Cancel, W32Icon::Warning) !=
        W32Answer::Ok)
        return ReportFailure(required + QStringLiteral("The update was cancelled; the Unit keeps "
                                                       "its old software."));

    const auto stage = [this](int n) {
        m_progress.SetLine(
            1, QStringLiteral("Updating Unit Software (Stage %1 of %2)").arg(n).arg(kStages));
        W32Trace(lcUnit, "CUnitComms::UpdateUnitSoftware() stage %d\n", n);
    };
    // A cancel stops the update between its stages, so the Unit can take it again. Two steps are
    // never cut short once begun: the main processor's download (a Unit left in its boot loader
    // answers no synchronisation) and the restoring of the reader's configuration (one half
    // written looks whole to the next run).
    const QString cancelled = QStringLiteral("it was cancelled.");
    quint32 words[kQ47ReaderConfigWords] = {};
    stage(1);
    if (!BackupReaderConfig(words))
        return UpdateFailed(1, QStringLiteral("the reader configuration could not be read. The "
                                              "Unit was not changed."));
    if (W32QuitRequested()) return UpdateFailed(1, cancelled);
    stage(2);
    QString why;
    bool done = false;
    {
        const CW32QuitDeferral whole;
        done = ProgramMainProcessor(images.m_strMain, why);
    }
    if (!done) return UpdateFailed(2, why);
    if (W32QuitRequested()) return UpdateFailed(2, cancelled);
    stage(3);
    if (!ProgramReader(images.m_reader) || !WaitForReader(kReaderWaitMs))
        return UpdateFailed(3, QStringLiteral("the reader processor could not be programmed."));
    if (W32QuitRequested()) return UpdateFailed(3, cancelled);
    stage(4);
    if (!ProgramWifiModule(images.m_wifi))
        return UpdateFailed(4, QStringLiteral("the Wi-Fi module could not be programmed."));
    if (W32QuitRequested()) return UpdateFailed(4, cancelled);
    stage(5);
    {
        const CW32QuitDeferral whole;
        done = RestoreReaderConfig(words);
    }
    if (!done)
        return UpdateFailed(5, QStringLiteral("the reader configuration could not be restored."));
    return true;
}

// The Unit's own configuration, else (a reader programmed by an update that was cut short has
// lost its own) the copy that update kept in the Units row.
bool CUnitComms::BackupReaderConfig(quint32 (&words)[kQ47ReaderConfigWords]) {
    CQ47DatabaseTable& units = m_db.Table(TBL_UNITS);
    const QString field = QStringLiteral("Config");
    QByteArray config(4 * kQ47ReaderConfigWords, '\0');
    quint32 first = 0;
    if (!ReaderRequest(kQ47ReaderConfig0, 0, 0, first)) return false;
    if (first != 0) {
        if (!ReadReaderConfig(words)) return false;
        for (int i = 0; i < kQ47ReaderConfigWords; ++i)
            Q47Put32(config, 4 * i, words[i]);
        return SaveUnitRow([&](CW32DatabaseTable& row) {
            row.SetBytes(0, field, config.constData(), int(config.size()));
        });
    }
    if (!W32OnMainThread(
            [&] { return units.GetBytes(m_nUnitRow, field, config, int(config.size())); }) ||
        Q47Get32(config, 0) == 0)
        return false;
    for (int i = 0; i < kQ47ReaderConfigWords; ++i)
        words[i] = Q47Get32(config, 4 * i);
    return true;
}

// An update cut short after the reader was programmed leaves a Unit that reports current
// software but whose reader has no configuration, while the Units row keeps the copy.
bool CUnitComms::UpdateLeftUnfinished() {
    if (OpenedDevice().m_nKind != CQ47CommsDevice::kUsb) return false;
    quint32 first = 0;
    QByteArray config;
    return ReaderRequest(kQ47ReaderConfig0, 0, 0, first) && first == 0 && W32OnMainThread([&] {
               return m_db.Table(TBL_UNITS).GetBytes(m_nUnitRow, QStringLiteral("Config"), config,
                                                     4 * kQ47ReaderConfigWords);
           }) &&
           Q47Get32(config, 0) != 0;
}

bool CUnitComms::ProgramMainProcessor(const QString& mainImage, QString& why) {
    CW32Download loader;
    loader.SelectDeviceByName(QStringLiteral("LPC1788"));
    // The Unit restarts into its loader on command; its cable has no reset lines to drive.
    loader.SetOptions(0, false, false, false, false, false);
    if (!loader.LoadFirmwareFile(mainImage)) {
        why = loader.ErrorText();
        return false;
    }
    QString result;
    for (int attempt = 0; attempt < 2; ++attempt) { // once more after a fresh restart
        EnterLoader();
        SetBaudrate(kLoaderBaud, 8);
        result = loader.Download(*this, 0, false);
        if (result.isNull()) break;
        SetBaudrate(kUnitBaud, 8);
        if (W32QuitRequested()) break;
    }
    if (!result.isNull()) {
        why = result;
        return false;
    }
    loader.SendText(*this, "G 0 T\n", "", 500);
    SetBaudrate(kUnitBaud, 8);
    CW32Comms::Purge();
    if (WaitForUnit(kUnitWaitMs)) return true;
    why = QStringLiteral("the Unit did not answer after its new software was started.");
    return false;
}

bool CUnitComms::ProgramWifiModule(const QByteArray& package) {
    QList<SWifiRegion> regions;
    quint8 needed = 0;
    if (!ParseWifiPackage(package, regions) ||
        !WifiImage(kQ47WifiStepQuery, 0, 0, nullptr, 0, &needed))
        return false;
    if (!needed) return true; // the module is current (or there is none)
    quint8 reply = 0;
    if (!WifiImage(kQ47WifiStepStart, 0, 0, nullptr, 0, &reply) || !reply) return false;
    for (int i = 0; i < regions.size(); ++i)
        if (!WifiImageRegion(i, regions[i].address, regions[i].data,
                             reinterpret_cast<const quint8*>(regions[i].check.constData())))
            return false;
    return WifiImage(kQ47WifiStepFinish, 0, 0, nullptr, 0, &reply) && reply;
}

bool CUnitComms::RestoreReaderConfig(const quint32 (&words)[kQ47ReaderConfigWords]) {
    quint32 echo = 0;
    if (!ReaderRequest(kQ47ReaderWriteConfig0, 0, words[0], echo)) return false;
    for (int c = 0; c + 1 < kQ47ReaderConfigWords; ++c)
        if (!ReaderRequest(kQ47ReaderWriteConfig, quint16(c), words[c + 1], echo)) return false;
    return ReadVersions(m_versions);
}
