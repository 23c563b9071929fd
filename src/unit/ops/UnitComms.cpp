// The operation object: listing, opening and closing Units, and the failure reports that every
// stage shares.
#include "unit/ops/UnitComms.h"

#include "db/DatabaseOwner.h"
#include "firmware/W32IntelHex.h"
#include "platform/AppValues.h"
#include "platform/W32MainThread.h"
#include "platform/W32Progress.h"
#include "platform/W32Prompt.h"
#include "platform/W32Trace.h"
#include "platform/W32Wait.h"
#include "unit/ops/ProgressRelay.h"
#include "unit/ops/UnitRecords.h"

#include <QFile>

// m_relay is declared before m_progress, so it exists when m_progress is bound to it; reordering
// those members would bind m_progress to a relay not yet made. The run then reports through the
// relay from whatever thread it is on.
CUnitComms::CUnitComms(CQ47Database& db, CW32Progress& progress)
    : m_db(db), m_relay(std::make_unique<ProgressRelay>(progress)), m_progress(*m_relay) {
    LoadReferenceChecksums();
    // Another program (a timed run, say) may have registered Units since this one read the
    // table; edits not yet saved are never thrown away.
    CQ47DatabaseTable& units = m_db.Table(TBL_UNITS);
    if (!units.m_bChanged) m_db.ReReadTable(units);
    // With no Units the list stays empty, and the person is told here, once.
    if (!BuildUnitList(m_devices, &units)) ShowNoUnitsMessage();
}

// A session holds only the run's Unit at `index`, so it opens that Unit as index 0. The run's
// index and count keep its progress line right: the third of three Units shows "Unit 3 of 3". It
// reports to `progress` directly, with no relay of its own, and shares the run's database owner if
// the run has made one.
CUnitComms::CUnitComms(const CUnitComms& run, int index, CW32Progress& progress)
    : m_dwMainChecksum(run.m_dwMainChecksum), m_dwReaderChecksum(run.m_dwReaderChecksum),
      m_bMainImage(run.m_bMainImage), m_bReaderImage(run.m_bReaderImage), m_db(run.m_db),
      m_progress(progress), m_devices{run.m_devices[index]}, m_nRunIndex(index),
      m_nRunCount(int(run.m_devices.size())) {
    m_onTableSaved = run.m_onTableSaved;
    m_checkProtectedAction = run.m_checkProtectedAction;
    m_owner = run.m_owner;
}

// Made on first use, so a run that never writes starts no owner.
DatabaseOwner& CUnitComms::Owner() {
    if (!m_owner) m_owner = std::make_shared<DatabaseOwner>(m_db);
    return *m_owner;
}

// The thread is ended first, so nothing is still using the device when it is closed.
CUnitComms::~CUnitComms() {
    EndThread();
    if (OpenedDevice().m_nKind != CQ47CommsDevice::kNone) CloseUnit();
}

// Always returns false, so a failing step can end with return ReportFailure(...). The text is kept
// as LastError even when it is not shown.
bool CUnitComms::ReportFailure(const QString& text, bool show) {
    // Whoever asked to quit is not kept by a message about what the quit cut short.
    if (show && !W32QuitRequested()) W32Message(QStringLiteral("FAILED\n\n") + text, W32Icon::Stop);
    m_strLastError = text;
    return false;
}

// The text is worked out through the owner, on the thread that holds the run's connection.
QString CUnitComms::DatabaseFailure(const QString& text) {
    m_bDatabaseFailed = true;
    return Owner().Run([&](CQ47Database& db) { return DatabaseFailureText(db, text); });
}

// A local database held by another gives only the busy text. On a server, the text changes only
// when the server was lost, naming the first line of the connect error: an error of
// "refused\nmore" adds " (refused)".
QString CUnitComms::DatabaseFailureText(const CQ47Database& db, const QString& text) {
    if (!db.OnServer()) {
        if (db.HeldByAnother()) return db.BusyText();
        const QString why = db.WriteProblem();
        return why.isEmpty() ? text : text + QStringLiteral("\n\n") + why;
    }
    if (!db.ServerLost()) return text;
    const QString reason = db.ConnectError().section('\n', 0, 0).trimmed();
    return QStringLiteral("The connection to the database server was lost%1.\n\nWhat was not "
                          "stored stays on the Unit; synchronise again when the server is back.")
        .arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason));
}

void CUnitComms::ReportEvent(const QString& text) {
    m_progress.AddEvent(QStringLiteral("Unit %1: %2").arg(m_strUnitSerial, text));
}

QString UnitFirmwarePath(const QString& name) {
    const QString resource = QStringLiteral(":/firmware/") + name;
    if (QFile::exists(resource)) return resource;
    const QString file = CAppValues::Get().m_strInstallDir + QStringLiteral("firmware/") + name;
    return QFile::exists(file) ? file : QString();
}

namespace {
// False when the program carries no such image (or it does not read).
// The main image's reference is that of the image as programmed: with the vector checksum the
// LPC boot loader needs (word 7), which the loader writes into it.
bool ImageChecksum(const QString& name, qsizetype size, quint32& checksum,
                   bool lpcVectors = false) {
    const QString path = UnitFirmwarePath(name);
    CW32IntelHex hex;
    checksum = 0;
    // Paths starting with ':' are resources and load through the resource loader. A missing or
    // unreadable image leaves the checksum at 0 and returns false.
    if (path.isEmpty() || !(path.startsWith(QLatin1Char(':')) ? hex.LoadHexResource(path, size)
                                                              : hex.LoadHexFile(path, size)))
        return false;
    // Word 7 lies at byte 28 (7 × 4).
    if (lpcVectors) hex.SetVectorChecksum(28);
    checksum = hex.ImageChecksum();
    return true;
}
} // namespace

// Each flag records whether its image loaded, so the version check knows whether that image's
// checksum can be compared.
void CUnitComms::LoadReferenceChecksums() {
    m_bMainImage =
        ImageChecksum(QStringLiteral("PQ47ROM.hex"), kMainFlashSize, m_dwMainChecksum, true);
    m_bReaderImage =
        ImageChecksum(QStringLiteral("PQ47RDR.hex"), kReaderImageSize, m_dwReaderChecksum);
}

bool CUnitComms::SaveRows(CW32DatabaseTable& rows) {
    if (Owner().Run([&](CQ47Database& db) { return db.SaveRows(rows); })) return true;
    return ReportFailure(DatabaseFailure(QStringLiteral("Failed to save database updates.")));
}

// The callback runs on the main thread, where the window's tables live.
void CUnitComms::TableSaved(Q47Table table) {
    if (m_onTableSaved) W32OnMainThread([&] { m_onTableSaved(table); });
}

// The Unit's row changed by `change`, saved by the database's owner, then the same in the
// window's table: a row with edits not saved yet keeps them, with this change among them.
bool CUnitComms::SaveUnitRow(const std::function<void(CW32DatabaseTable&)>& change) {
    // The copy is made on the main thread. Shape gives the table's fields with no rows, and the
    // Unit's stored record is added only when m_nUnitRow points at one.
    CW32DatabaseTable row = W32OnMainThread([&] {
        const CQ47DatabaseTable& units = m_db.Table(TBL_UNITS);
        CW32DatabaseTable copy = units.Shape();
        if (m_nUnitRow >= 0 && m_nUnitRow < units.GetRecordCount())
            copy.AddStored(units.GetRecord(m_nUnitRow));
        return copy;
    });
    // With no opened Unit row (m_nUnitRow -1, or past the table's end), the copy is empty.
    if (row.GetRecordCount() != 1)
        return ReportFailure(QStringLiteral("Failed to save database updates."));
    // The values before the change let the merge below find just the fields the change altered.
    const QStringList before = row.GetRecord(0).GetValues();
    change(row);
    if (!SaveRows(row)) return false;
    W32OnMainThread([&] {
        CQ47DatabaseTable& units = m_db.Table(TBL_UNITS);
        // The row may have left the window's table since the copy was made; then only the database
        // holds the change.
        if (m_nUnitRow >= units.GetRecordCount()) return;
        CW32DatabaseRecord& mine = units.GetRecord(m_nUnitRow);
        // A record with no unsaved edits takes the saved record whole, version included.
        if (!mine.m_bChanged) {
            mine = row.GetRecord(0);
            return;
        }
        // Otherwise only the fields the change altered are set over the edits, and the saved
        // version is taken so the next save of this row matches the database. A changed Name goes
        // in, for example, while a pending edit of Site stays.
        for (int f = 0; f < row.GetFieldCount(); ++f)
            if (row.GetValue(0, f) != before[f]) units.SetValue(m_nUnitRow, f, row.GetValue(0, f));
        mine.m_nVersion = row.GetRecord(0).m_nVersion;
    });
    TableSaved(TBL_UNITS);
    return true;
}

// The per-Unit state is cleared before any check, so a failure leaves no serial or row from an
// earlier Unit. m_bPcLinkOn is set up front, so CloseUnit ends a requested link even when a later
// step fails, as long as the device is open.
bool CUnitComms::OpenUnit(int index, bool beginPcLink) {
    m_bDatabaseFailed = false;
    m_dwUnitSerial = 0;
    m_versions = {};
    m_nUnitRow = -1;
    m_nUnitSite = 0;
    m_strUnitSerial.clear();
    m_bPcLinkOn = beginPcLink;
    if (index < 0 || index >= m_devices.size()) return false;

    const CQ47CommsDevice& device = m_devices[index];
    const QString prefix = QLatin1String(kUnitPrefix);
    // Without the prefix the number stays 0, which no Unit reports: the serial check fails.
    const QString digits =
        device.m_strName.startsWith(prefix) ? device.m_strName.mid(prefix.size()) : QString();
    // Up to 9 digits after the prefix are read and padded to six: a name made of the prefix and
    // "42" gives serial "000042".
    const quint32 n = quint32(W32ToInt(digits.left(9)));
    m_strUnitSerial = QString::asprintf("%06u", n);
    // In a session the count is the run's Units; in the run itself it is this object's device
    // list.
    m_progress.SetLine(0, QStringLiteral("Synchronising Unit %1 (Unit %2 of %3)")
                              .arg(m_strUnitSerial)
                              .arg(m_nRunIndex + index + 1)
                              .arg(m_nRunCount > 0 ? m_nRunCount : m_devices.size()));

    if (!OpenDevice(device))
        return ReportFailure(QStringLiteral("Unable to open Communications Port."));
    if (!ReadVersions(m_versions))
        return ReportFailure(QStringLiteral("Unable to communicate with unit.\n\nMake sure it's "
                                            "plugged in and turned on."));
    m_dwUnitSerial = m_versions.m_dwSerial;
    // A serial of 0, or one other than the name's number, fails the open.
    if (m_dwUnitSerial == 0 || m_dwUnitSerial != n) {
        W32Message(
            QStringLiteral("Unit %1 does not have a valid Serial Number.").arg(m_strUnitSerial));
        quint8 identity[REC_IDENTITY];
        // With Ctrl held and the identity readable, the name's number is first written into the
        // identity (bytes 3 to 6); the open still fails.
        if (CW32Prompt::Current().IsKeyDown(W32Key::Ctrl) && ReadIdentity(identity)) {
            QByteArray record(reinterpret_cast<const char*>(identity), REC_IDENTITY);
            Q47SetIdentitySerial(record, n);
            WriteIdentity(reinterpret_cast<const quint8*>(record.constData()));
        }
        return ReportFailure(QStringLiteral("Invalid Unit serial number."));
    }
    if (beginPcLink && !PcLink(true)) return CommsFailure();

    const CQ47DatabaseTable& units = m_db.Table(TBL_UNITS);
    m_nUnitRow = W32OnMainThread(
        [&] { return units.FindRecord(QStringLiteral("SerialNumber"), m_strUnitSerial); });
    // A serial not yet in the Units table is registered, and a failed registration ends the open.
    if (m_nUnitRow < 0 && !RegisterUnit()) return false;
    m_nUnitSite =
        W32OnMainThread([&] { return units.GetNumber(m_nUnitRow, QStringLiteral("Site")); });
    return true;
}

// The settings give the Unit's name. The reader configuration is optional and is stored in Config
// as little-endian words only when it reads. The row is keyed by the serial and, once saved, added
// to the window's table, whose new index becomes m_nUnitRow.
bool CUnitComms::RegisterUnit() {
    quint8 settings[REC_UNIT_SETTINGS];
    if (!ReadUnitSettings(settings)) return CommsFailure();
    const QByteArray record(reinterpret_cast<const char*>(settings), REC_UNIT_SETTINGS);
    quint32 words[kQ47ReaderConfigWords];
    QByteArray config;
    if (ReadReaderConfig(words)) {
        config.fill('\0', 4 * kQ47ReaderConfigWords);
        for (int i = 0; i < kQ47ReaderConfigWords; ++i)
            Q47Put32(config, 4 * i, words[i]);
    }
    CW32DatabaseTable row = W32OnMainThread([&] { return m_db.Table(TBL_UNITS).Shape(); });
    const int at = row.AddRecord(true, int(m_dwUnitSerial));
    row.SetValue(at, QStringLiteral("SerialNumber"), m_strUnitSerial);
    row.SetValue(at, QStringLiteral("Name"), Q47GetText(record, 1, 30));
    if (!config.isEmpty())
        row.SetBytes(at, QStringLiteral("Config"), config.constData(), int(config.size()));
    if (!SaveRows(row)) return false;
    m_nUnitRow =
        W32OnMainThread([&] { return m_db.Table(TBL_UNITS).AddStored(row.GetRecord(at)); });
    TableSaved(TBL_UNITS);
    ReportEvent(QStringLiteral("Added new Unit to UNIT SETTINGS."));
    return true;
}

// Always returns true, and clears m_bPcLinkOn whether or not the end of the link was sent.
bool CUnitComms::CloseUnit() {
    // Even after a quit request the Unit is told that the link ends, or it stays on its PC link
    // screen. The end of the link only reaches a Unit whose link is open.
    const CW32QuitDeferral closing;
    if (m_bPcLinkOn && OpenedDevice().m_nKind != CQ47CommsDevice::kNone) PcLink(false);
    m_bPcLinkOn = false;
    CloseDevice();
    return true;
}
