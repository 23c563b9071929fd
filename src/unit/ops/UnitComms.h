#pragma once
// The Unit operations: one object per run (synchronisation, time setting, screenshot). It is made
// on the main thread, lists the reachable Units then, and runs its operation on a thread of its
// own (Start, Run) while the main thread goes on with its event loop. It reports everything
// through the progress report; messages and questions go through the platform prompt to the main
// thread. A synchronisation works on each Unit on a worker thread of its own, through a session
// object made there. The window's tables are touched on the main thread only; what the run
// writes goes through the run's database owner (a thread and a connection of its own), and the
// window's tables then take in the saved rows.
#include "db/Q47Database.h"
#include "platform/W32Instance.h"
#include "platform/W32Wait.h"
#include "unit/link/Q47CommsRouter.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class CW32Progress;
class DatabaseOwner;
class ProgressRelay;
class QThread;

// Where a firmware image the program carries is: among the resources, else in the program's
// firmware folder; empty when neither has it.
QString UnitFirmwarePath(const QString& name);

class CUnitComms : public CQ47CommsRouter {
public:
    static constexpr int kCurrentFirmware = 106;
    static constexpr int kCurrentReader = 103;
    static constexpr int kMaxResults = 1000;
    static constexpr int kMaxProtocols = 100;
    static constexpr int kMaxUsers = kQ47UserSlots;
    static constexpr qsizetype kMainFlashSize = 0x80000; // LPC1788: 512 KB
    static constexpr qsizetype kReaderImageSize = kQ47ReaderImageSize;
    static constexpr int kMaxJobs = 16;

    // Lists the Units; with none it tells the user and the operations do nothing. `progress`
    // lives on the main thread and outlives this object.
    CUnitComms(CQ47Database& db, CW32Progress& progress);
    // Ends a run still going (cancelled) before it goes.
    ~CUnitComms() override;

    // One of the operations below.
    using Operation = std::function<bool(CUnitComms&)>;
    // From the main thread: runs `operation` on a thread of its own and returns at once. `done`
    // gets its outcome on the main thread once that thread has ended, after all it reported.
    void Start(Operation operation, std::function<void(bool)> done);
    bool IsRunning() const { return m_thread != nullptr; }
    // Start, and wait in an event loop of this thread for the end (programs without a window).
    bool Run(Operation operation);

    bool HasUnits() const { return !m_devices.isEmpty(); }
    const QList<CQ47CommsDevice>& Devices() const { return m_devices; }
    const QString& LastError() const { return m_strLastError; }
    // Called after a table was saved, so a window can show it again.
    std::function<void(Q47Table)> m_onTableSaved;
    // The protected-action check before a software update: true means stop. The window program
    // asks for the administrator here; without it a protected update does not start.
    std::function<bool(int featureBits)> m_checkProtectedAction;

    // Units synchronised at once: 0 (the default) all of them; never more than kMaxJobs.
    void SetJobs(int jobs) { m_nJobs = jobs; }
    // Ends the run's work on every Unit properly; from any thread.
    void Cancel() { m_cancel.Cancel(); }

    // The operations run on a worker thread (Start, Run), never on the main thread.
    // True only when every Unit passed every stage.
    bool SynchroniseUnits();
    // True when every Unit that could be opened took the time.
    bool SynchroniseTimeAndDate();
    // The first Unit's screen; `deliver` puts it where it goes (clipboard, file) and returns
    // nothing, or the text of its failure. The status says doneText when it was delivered.
    bool CaptureUnitScreenshot(const std::function<QString(const QImage&)>& deliver,
                               const QString& doneText);
    // Passes a barcode to the USB Unit `unitName` through its own serial port. Returns the
    // Unit's outcome code (0 processed), or -1 when the port or the Unit failed.
    static int PassBarcode(const QString& unitName, const QString& text);

    bool OpenUnit(int index, bool beginPcLink);
    bool CloseUnit();
    bool ReportFailure(const QString& text, bool show = true);
    void ReportEvent(const QString& text);

    bool UploadResults();
    bool CheckSoftwareUpdate();
    bool ConfigureUnitSettings();
    bool UpdateUnitProtocols();
    bool UpdateUnitUsers();
    bool UpdateUnitWorkList();
    bool RecordSyncTime();
    bool IsSoftwareCurrent(bool mainOnly) const;

    // Reference checksums, from the carried firmware images. Without an image its checksum is
    // unknown and the check compares the version alone.
    quint32 m_dwMainChecksum = 0;
    quint32 m_dwReaderChecksum = 0;
    bool m_bMainImage = false;
    bool m_bReaderImage = false;

private:
    // Cancels a run still going and waits for its thread, answering what it asks meanwhile.
    void EndThread();

    struct SUnitRun;
    struct SListRecords;
    enum class UploadStep { Skipped, Failed, OpenFailed, FailedAfterOpen, Uploaded };

    // A worker's session for the run's Unit `index`.
    CUnitComms(const CUnitComms& run, int index, CW32Progress& progress);
    void SynchroniseBatch(QList<SUnitRun*>& batch);
    void RunUnit(SUnitRun& unit, const std::function<void()>& arrived);
    UploadStep SyncUpload(int taken);
    bool SyncConfigure();
    bool FinishRun(const QList<SUnitRun*>& units);

    bool RegisterUnit();
    int Setting(const QString& name);
    SListRecords BuildProtocols();
    SListRecords BuildUsers(const QList<QByteArray>& kept);
    SListRecords BuildWorkList();
    bool StoreResults(CW32DatabaseTable& rows, const QList<int>& worklist);
    static QString DatabaseFailureText(const CQ47Database& db, const QString& text);
    // The run's writer of the database, made when first needed.
    DatabaseOwner& Owner();
    bool SaveRows(CW32DatabaseTable& rows);
    bool SaveUnitRow(const std::function<void(CW32DatabaseTable&)>& change);
    void TableSaved(Q47Table table);
    // What a failed database step says: the server lost, when it was, else `text`.
    QString DatabaseFailure(const QString& text);
    bool CommsFailure() { return ReportFailure(QStringLiteral("Unit communications failure.")); }
    void LoadReferenceChecksums();
    bool SendTime();
    bool ConfigureWifi(int& connectivity);
    bool ReadCached(QHash<quint32, QByteArray>& cache, quint32 uid, bool user,
                    const QByteArray** record);
    bool ReadKinetic(int number, int count, QList<float>& readings, int& last);
    int MergeResults(const CW32DatabaseTable& rows);
    int TakeServerUnit(int index, std::unique_ptr<CW32Database>& lock);
    bool RemoveWorkList(const QList<int>& uids);

    // Software update of an out-of-date USB Unit (UnitCommsUpdate.cpp).
    struct SUpdateImages;
    bool UpdateUnitSoftware();
    bool UpdateLeftUnfinished();
    bool MayStartUpdate();
    bool UpdateFailed(int stage, const QString& why);
    bool BackupReaderConfig(quint32 (&words)[kQ47ReaderConfigWords]);
    bool ProgramMainProcessor(const QString& mainImage, QString& why);
    bool ProgramWifiModule(const QByteArray& package);
    bool RestoreReaderConfig(const quint32 (&words)[kQ47ReaderConfigWords]);

    CQ47Database& m_db;                     // the window's: its tables, read on the main thread
    std::shared_ptr<DatabaseOwner> m_owner; // the run's writes, shared by its sessions
    CW32Instance m_syncLock;                // one synchronisation at a time, across processes
    std::unique_ptr<ProgressRelay> m_relay; // the run's report seen from its threads
    CW32Progress& m_progress;
    QThread* m_thread = nullptr; // the run's own thread while it runs (a child of the relay's)
    std::atomic<bool> m_bResult{false};
    QList<CQ47CommsDevice> m_devices;

    quint32 m_dwUnitSerial = 0;
    QString m_strUnitSerial;
    SQ47Versions m_versions;
    int m_nUnitRow = -1;
    int m_nUnitSite = 0;
    bool m_bWarnBeforeUpdate = true;
    bool m_bPcLinkOn = false;
    QString m_strLastError = QStringLiteral("Failed");
    int m_nJobs = 0;
    CW32Cancel m_cancel;
    int m_nRunIndex = 0;            // a session's Unit in its run
    int m_nRunCount = 0;            // the Units of a session's run; 0 in the run itself
    bool m_bDatabaseFailed = false; // the Unit being opened failed on the database, not the link
};
