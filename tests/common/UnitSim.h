#pragma once
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

// Test support: runs the Unit simulator as a child process with a private virtual-bridge folder,
// and reads back what the Units hold.
class CUnitSim {
public:
    struct SUnit {
        quint32 m_dwSerial = 0;
        QString m_strSerial; // six digits
        QString m_strPty;    // empty without USB
        QString m_strHttp;   // "addr:port", empty without HTTP
        QString m_strBridge;
        QString HttpHost() const { return m_strHttp.section(':', 0, 0); }
        quint16 HttpPort() const {
            return static_cast<quint16>(m_strHttp.section(':', 1).toUInt());
        }
    };

    CUnitSim();
    ~CUnitSim();
    CUnitSim(const CUnitSim&) = delete;
    CUnitSim& operator=(const CUnitSim&) = delete;

    // Starts with command-line options and waits for "ALL READY".
    bool Start(const QStringList& args, int nTimeoutMs = 10000);
    // Starts from a scenario (written to a file of the private folder) plus options.
    bool StartScenario(const QJsonObject& scenario, const QStringList& args = {},
                       int nTimeoutMs = 10000);

    const QVector<SUnit>& Units() const { return m_units; }
    const SUnit* FindUnit(quint32 dwSerial) const;
    // The folder the Units publish their bridges in: give it to the application side as
    // PQ47_VIRTUAL_USB_DIR.
    QString UsbDir() const { return m_dir.filePath("usb"); }
    QString Error() const { return m_strError; }
    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 ProcessId() const { return m_process.processId(); }

    // The live state ({"sequence", "units": [...]}); empty on failure.
    QJsonObject State(int nTimeoutMs = 5000);
    // One Unit's part of the live state, by position.
    QJsonObject UnitState(int nIndex = 0, int nTimeoutMs = 5000);
    // Every Unit's USB cable out (nothing heard or answered) or in again; waits until it is done.
    bool Unplug(bool bOut = true, int nTimeoutMs = 5000);
    // Ends the simulator (SIGTERM) and returns its final state.
    QJsonObject Stop(int nTimeoutMs = 5000);

    static QString ExecutablePath();

private:
    bool WaitForLine(const QString& strPrefix, int nTimeoutMs, QString* pstrLine);
    bool TakeLine(const QString& strPrefix, QString* pstrLine);
    QJsonObject ReadStateFile();

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
    QVector<SUnit> m_units;
    QString m_strError;
    int m_nStateSequence = 0;
};

// A TCP port on 127.0.0.1 that nothing listens on at the moment of asking.
quint16 PickFreeTcpPort();
