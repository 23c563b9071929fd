// Software update of an out-of-date USB Unit: its main processor through the LPC boot loader,
// its reader processor and its Wi-Fi module through the Unit, in five stages, with the reader's
// configuration kept safe in the Units table across the update.
#include "db/DeviceAudit.h"
#include "platform/AppValues.h"
#include "platform/W32MainThread.h"
#include "platform/W32Progress.h"
#include "platform/W32Prompt.h"
#include "platform/W32Trace.h"
#include "platform/W32Wait.h"
#include "unit/ops/UnitComms.h"
#include "unit/ops/UnitRecords.h"
#include "unit/ops/UnitUpdate.h"
#include "unit/ops/UnitWorkText.h"

namespace {
constexpr int kSoftwareUpdates = 0x10; // the protected feature "Software Updates"
constexpr int kStages = 5;
} // namespace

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
    UnitUpdate update(m_protocol);
    if (const QString missing = update.LoadImages(); !missing.isEmpty())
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
        done = update.ProgramMainProcessor(why);
    }
    if (!done) return UpdateFailed(2, why);
    if (W32QuitRequested()) return UpdateFailed(2, cancelled);
    stage(3);
    if (!update.ProgramReader())
        return UpdateFailed(3, QStringLiteral("the reader processor could not be programmed."));
    if (W32QuitRequested()) return UpdateFailed(3, cancelled);
    stage(4);
    if (!update.ProgramWifiModule())
        return UpdateFailed(4, QStringLiteral("the Wi-Fi module could not be programmed."));
    if (W32QuitRequested()) return UpdateFailed(4, cancelled);
    stage(5);
    {
        const CW32QuitDeferral whole;
        done = update.RestoreReaderConfig(words, m_versions);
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
    if (!m_protocol.ReaderRequest(kQ47ReaderConfig0, 0, 0, first)) return false;
    if (first != 0) {
        if (!m_protocol.ReadReaderConfig(words)) return false;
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
    if (m_protocol.OpenedDevice().m_nKind != CQ47CommsDevice::kUsb) return false;
    quint32 first = 0;
    QByteArray config;
    return m_protocol.ReaderRequest(kQ47ReaderConfig0, 0, 0, first) && first == 0 &&
           W32OnMainThread([&] {
               return m_db.Table(TBL_UNITS).GetBytes(m_nUnitRow, QStringLiteral("Config"), config,
                                                     4 * kQ47ReaderConfigWords);
           }) &&
           Q47Get32(config, 0) != 0;
}
