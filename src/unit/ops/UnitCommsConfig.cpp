// Configuration transfer: settings, protocols, users and the work list, each list cleared on
// the Unit and written again slot by slot.
#include "db/DeviceAudit.h"
#include "platform/W32MainThread.h"
#include "platform/W32Progress.h"
#include "platform/W32Prompt.h"
#include "unit/ops/UnitComms.h"
#include "unit/ops/UnitRecords.h"
#include "unit/ops/UnitWorkText.h"

namespace {
// Gives the unsigned byte view that the write calls take; the pointer is good only while the array
// stays unchanged.
const quint8* Bytes(const QByteArray& record) {
    return reinterpret_cast<const quint8*>(record.constData());
}

// The Unit keeps texts of fixed sizes: a longer value went over cut, and the person is told.
bool ReportCutValues(const QStringList& cut) {
    // An empty list shows nothing. The result is true either way, so an update can return it as
    // its own success.
    if (!cut.isEmpty())
        W32Message(QStringLiteral("Some values are longer than the Unit keeps; it was sent the "
                                  "beginning of each:\n\n") +
                       cut.join('\n'),
                   W32Icon::Warning);
    return true;
}
} // namespace

// Four progress steps: time, identity, Wi-Fi and settings. The time goes out only when the
// TimeSync setting is nonzero, and a failed read or write returns at once, leaving the later steps
// undone.
bool CUnitComms::ConfigureUnitSettings() {
    m_progress.SetLine(1, QStringLiteral("Configuring Unit Settings"));
    m_progress.SetRange(1, 4);
    if (Setting(QStringLiteral("TimeSync")) && !SendTime()) return CommsFailure();
    m_progress.Step(1);

    // The identity record is read whole and written back only when Q47SetIdentityOem returns true.
    QByteArray identity(REC_IDENTITY, '\0');
    if (!ReadIdentity(reinterpret_cast<quint8*>(identity.data()))) return CommsFailure();
    const quint8 oem = quint8(Setting(QStringLiteral("UnitOEM")));
    if (Q47SetIdentityOem(identity, oem) && !WriteIdentity(Bytes(identity))) return CommsFailure();
    m_progress.Step(1);

    // Stays -1 when ConfigureWifi returns before reading the units table (a Unit not on USB, or no
    // module), and is passed to the settings patch as it is.
    int connectivity = -1;
    // No CommsFailure here: ConfigureWifi has already called it for each of its own failures.
    if (!ConfigureWifi(connectivity)) return false;
    m_progress.Step(1);

    QByteArray settings(REC_UNIT_SETTINGS, '\0');
    if (!ReadUnitSettings(reinterpret_cast<quint8*>(settings.data()))) return CommsFailure();
    // The Unit's name and the login and timeout settings come from the database on the main
    // thread; the patched record is then written back below.
    W32OnMainThread([&] {
        Q47PatchUnitSettings(settings,
                             m_db.Table(TBL_UNITS).GetValue(m_nUnitRow, QStringLiteral("Name")),
                             m_db.ReadSetting(QStringLiteral("UnitLogin")),
                             m_db.ReadSetting(QStringLiteral("UnitTimeout")), connectivity);
    });
    if (!WriteUnitSettings(Bytes(settings))) return CommsFailure();
    RecordDeviceWork(Owner(), {Audit::kConfigSent, m_strUnitSerial, "Settings, Units", {}, "sent"});
    m_progress.Step(1);
    m_progress.Fill(1);
    return true;
}

// The Wi-Fi block goes through a USB Unit only; a Unit on Wi-Fi keeps its own.
bool CUnitComms::ConfigureWifi(int& connectivity) {
    // Success without touching `connectivity`, which keeps the caller's value.
    if (OpenedDevice().m_nKind != CQ47CommsDevice::kUsb) return true;
    quint32 module = 0;
    if (!WifiModule(module)) return CommsFailure();
    // A module value of 0 means no module: nothing is read or written, and the step succeeds.
    if (!module) return true;
    QByteArray block(REC_WIFI, '\0');
    int length = 0;
    if (!WifiConfig(kQ47WifiConfigRead, 0, reinterpret_cast<quint8*>(block.data()), length,
                    REC_WIFI, 2) ||
        length != REC_WIFI) // a short block written back would clobber the module's settings
        return CommsFailure();
    W32OnMainThread([&] {
        const CQ47DatabaseTable& units = m_db.Table(TBL_UNITS);
        connectivity = units.GetNumber(m_nUnitRow, QStringLiteral("Connectivity"));
        Q47PatchWifiBlock(block, units.GetValue(m_nUnitRow, QStringLiteral("Address")),
                          Q47PasswordKey());
    });
    // The read left its own count in `length`; it is set to the full block size again for the
    // write.
    length = REC_WIFI;
    if (!WifiConfig(kQ47WifiConfigWrite, 0, reinterpret_cast<quint8*>(block.data()), length,
                    REC_WIFI, 2))
        return CommsFailure();
    return true;
}

// The records a list sends, built from the tables by their owner, with the values it cut.
struct CUnitComms::SListRecords {
    // In slot order: the first record goes to slot 0.
    QList<QByteArray> m_records;
    // Values Q47TakeCutValues reported for this list only.
    QStringList m_cut;
    // Every row of the table, skipped ones included; it sets the progress range.
    int m_nRows = 0;
    QString m_strFailure; // a missing definition: nothing is sent
};

// The stored value as an int, read on the main thread. Callers use it as a flag (TimeSync), a byte
// (UnitOEM) or bits (AppProtection).
int CUnitComms::Setting(const QString& name) {
    return W32OnMainThread([&] { return m_db.ReadSetting(name); });
}

CUnitComms::SListRecords CUnitComms::BuildProtocols() {
    SListRecords list;
    // Discards cut values left by earlier builds, so the call at the end returns only this list's.
    Q47TakeCutValues(); // only what this list cuts
    const CQ47DatabaseTable& protocols = m_db.Table(TBL_PROTOCOLS);
    const CQ47DatabaseTable& assays = m_db.Table(TBL_ASSAYS);
    list.m_nRows = protocols.GetRecordCount();
    for (int row = 0; row < protocols.GetRecordCount(); ++row) {
        if (protocols.GetNumber(row, QStringLiteral("Active")) == 0) continue;
        // Checked before adding, so at most kMaxProtocols records are kept; the warning shows once
        // and the loop ends.
        if (list.m_records.size() >= kMaxProtocols) {
            W32Message(QStringLiteral("Maximum number of active Protocols exceeded.\n\n"
                                      "Additional protocols ignored."));
            break;
        }
        const int assay = assays.FindRecordByNumber(
            QStringLiteral("UID"), protocols.GetNumber(row, QStringLiteral("Assay")));
        // Stops the list there. The protocols built before it are kept and are still sent.
        if (assay < 0) {
            list.m_strFailure = QStringLiteral("Missing ASSAY definition.");
            break;
        }
        list.m_records << Q47BuildProtocol(protocols, row, assays, assay);
    }
    list.m_cut = Q47TakeCutValues();
    return list;
}

bool CUnitComms::UpdateUnitProtocols() {
    const SListRecords list = W32OnMainThread([this] { return BuildProtocols(); });
    m_progress.SetLine(1, QStringLiteral("Updating Unit Protocols"));
    // One step for the erase plus one per row. Skipped rows never step, and Fill closes the gap:
    // with 10 rows of which 6 are active, 7 steps are taken out of 11.
    m_progress.SetRange(1, list.m_nRows + 1);
    // The Unit's list is erased even when the built list is empty or carries a failure.
    if (!EraseProtocols()) return CommsFailure();
    m_progress.Step(1);
    for (int slot = 0; slot < list.m_records.size(); ++slot) {
        if (!WriteProtocol(slot, Bytes(list.m_records[slot]))) return CommsFailure();
        m_progress.Step(1);
    }
    RecordDeviceWork(Owner(), {Audit::kConfigSent,
                               m_strUnitSerial,
                               "Protocols, Assays",
                               {},
                               Q47SentText(list.m_records.size(), list.m_strFailure)});
    // The protocols before a missing definition went over; the failure stops the Unit's run.
    if (!list.m_strFailure.isEmpty()) return ReportFailure(list.m_strFailure);
    m_progress.Fill(1);
    return ReportCutValues(list.m_cut);
}

// `kept` are the records the Unit held: a user it knew keeps its own bytes.
CUnitComms::SListRecords CUnitComms::BuildUsers(const QList<QByteArray>& kept) {
    SListRecords list;
    Q47TakeCutValues(); // only what this list cuts
    const CQ47DatabaseTable& users = m_db.Table(TBL_USERS);
    list.m_nRows = users.GetRecordCount();
    for (int row = 0; row < users.GetRecordCount(); ++row) {
        const int site = users.GetNumber(row, QStringLiteral("Site"));
        // Site 1 users go to every Unit; users of any other site go only to a Unit of that site.
        if (users.GetNumber(row, QStringLiteral("Active")) == 0 ||
            (site != 1 && site != m_nUnitSite))
            continue;
        if (list.m_records.size() >= kMaxUsers) {
            W32Message(QStringLiteral("Maximum number of active Users exceeded.\n\n"
                                      "Additional users ignored."));
            break;
        }
        QByteArray record = Q47BuildUser(users, row);
        const QString id = Q47UserId(record);
        // The first kept record whose user id matches, ignoring case, passes its bytes to the new
        // record through Q47KeepUserBytes.
        for (const QByteArray& old : kept)
            if (Q47UserId(old).compare(id, Qt::CaseInsensitive) == 0) {
                Q47KeepUserBytes(record, old);
                break;
            }
        list.m_records << record;
    }
    list.m_cut = Q47TakeCutValues();
    return list;
}

bool CUnitComms::UpdateUnitUsers() {
    m_progress.SetLine(1, QStringLiteral("Updating Users List"));
    QList<QByteArray> kept;
    // Every slot is read before the erase below clears them. A record whose first 32-bit word is 0
    // is taken as an empty slot and not kept.
    for (int slot = 0; slot < kQ47UserSlots; ++slot) {
        QByteArray record(REC_USER, '\0');
        if (!ReadUser(slot, reinterpret_cast<quint8*>(record.data()))) return CommsFailure();
        if (Q47Get32(record, 0) != 0) kept.append(record);
    }
    const SListRecords list = W32OnMainThread([&] { return BuildUsers(kept); });
    // As for protocols: one step for the erase, then one per written user, with Fill covering the
    // rows that were skipped.
    m_progress.SetRange(1, list.m_nRows + 1);
    if (!EraseUsers()) return CommsFailure();
    m_progress.Step(1);
    for (int slot = 0; slot < list.m_records.size(); ++slot) {
        if (!WriteUser(slot, Bytes(list.m_records[slot]))) return CommsFailure();
        m_progress.Step(1);
    }
    RecordDeviceWork(
        Owner(),
        {Audit::kConfigSent, m_strUnitSerial, "Users", {}, Q47SentText(list.m_records.size())});
    m_progress.Fill(1);
    return ReportCutValues(list.m_cut);
}

CUnitComms::SListRecords CUnitComms::BuildWorkList() {
    SListRecords list;
    Q47TakeCutValues(); // only what this list cuts
    const CQ47DatabaseTable& worklist = m_db.Table(TBL_WORKLIST);
    list.m_nRows = worklist.GetRecordCount();
    // Every row is sent: no Active filter and no upper limit, unlike protocols and users.
    for (int row = 0; row < worklist.GetRecordCount(); ++row)
        list.m_records << Q47BuildWorkList(worklist, row);
    list.m_cut = Q47TakeCutValues();
    return list;
}

bool CUnitComms::UpdateUnitWorkList() {
    const SListRecords list = W32OnMainThread([this] { return BuildWorkList(); });
    m_progress.SetLine(1, QStringLiteral("Preparing Sample Work List"));
    // No step for the erase here. A table with no rows gives a range of 0, and Fill completes it.
    m_progress.SetRange(1, list.m_nRows);
    if (!EraseWorklist()) return CommsFailure();
    // WriteWorklist takes no slot number, so the records go to the Unit in table order.
    for (const QByteArray& record : list.m_records) {
        if (!WriteWorklist(Bytes(record))) return CommsFailure();
        m_progress.Step(1);
    }
    RecordDeviceWork(
        Owner(),
        {Audit::kConfigSent, m_strUnitSerial, "WorkList", {}, Q47SentText(list.m_records.size())});
    m_progress.Fill(1);
    return ReportCutValues(list.m_cut);
}
