// Software check: the Unit's versions and checksums against the levels this program works with.
#include "db/DeviceAudit.h"
#include "platform/W32Progress.h"
#include "platform/W32Prompt.h"
#include "platform/W32Trace.h"
#include "unit/ops/UnitComms.h"
#include "unit/ops/UnitWorkText.h"

namespace {
// A checksum is compared only against a known reference: an image the program carries.
bool SameChecksum(quint32 reported, quint32 reference, bool known, const char* part) {
    if (!known)
        W32Trace(lcUnit,
                 "CUnitComms::IsSoftwareCurrent(): no %s firmware image, version compared only\n",
                 part);
    return !known || reported == reference;
}
} // namespace

bool CUnitComms::IsSoftwareCurrent(bool mainOnly) const {
    const bool main =
        m_versions.m_wFirmware == kCurrentFirmware &&
        SameChecksum(m_versions.m_dwFirmwareChecksum, m_dwMainChecksum, m_bMainImage, "main");
    if (!main || mainOnly) return main;
    return m_versions.m_dwReaderVersion == kCurrentReader &&
           SameChecksum(m_versions.m_dwReaderChecksum, m_dwReaderChecksum, m_bReaderImage,
                        "reader");
}

bool CUnitComms::CheckSoftwareUpdate() {
    m_progress.SetLine(1, QStringLiteral("Checking for Software Updates"));
    m_progress.SetRange(1, 1);
    if (!IsSoftwareCurrent(false) || UpdateLeftUnfinished() ||
        CW32Prompt::Current().IsKeyDown(W32Key::Ctrl)) {
        m_progress.Step(1);
        if (OpenedDevice().m_nKind != CQ47CommsDevice::kUsb) {
            W32Message(QStringLiteral("Unit %1: Unit Software update required.\n\nHOWEVER: Updates "
                                      "cannot be performed wirelessly. Please plug the unit in to "
                                      "the USB port of your computer.")
                           .arg(m_strUnitSerial));
            return ReportFailure(QStringLiteral("Unit Software update required."));
        }
        // Only a Unit really programmed, and current afterwards, is said to have new software.
        const QString before = Q47VersionsText(m_versions);
        // The update ends with the versions read again; a cancel after it leaves them said.
        if (!UpdateUnitSoftware()) return false;
        const bool current = IsSoftwareCurrent(false);
        RecordDeviceWork(Owner(),
                         {Audit::kSoftwareUpdate,
                          m_strUnitSerial,
                          {},
                          before,
                          (current ? "installed: " : "still old: ") + Q47VersionsText(m_versions)});
        if (!current)
            return ReportFailure(QStringLiteral("Unit Software update required.\n\nThe Unit still "
                                                "reports old software after the update."));
        ReportEvent(QStringLiteral("New software installed."));
        if (!PcLink(true)) return CommsFailure();
        m_bPcLinkOn = true;
    }
    m_progress.Fill(1);
    return true;
}
