#pragma once
#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// Test support: runs one boot-loader stand-in as a child process and reads back its flash and
// the log of what it was asked.
class CBootSim {
public:
    CBootSim() = default;
    ~CBootSim();
    CBootSim(const CBootSim&) = delete;
    CBootSim& operator=(const CBootSim&) = delete;

    // Starts the stand-in for a device row with extra options; waits for it to be ready.
    bool Start(const QString& device, const QStringList& args = {}, int nTimeoutMs = 10000);
    QString Port() const { return m_strPort; }
    QString Error() const { return m_strError; }
    // Asks for a dump and reads it; false when the stand-in does not answer.
    bool Dump(int nTimeoutMs = 5000);
    const QByteArray& Flash() const { return m_flash; }
    const QStringList& Log() const { return m_log; }
    // Whether the stand-in said that it started the program.
    bool Started();

    static QString ExecutablePath();

private:
    bool WaitForLine(const QByteArray& prefix, int nTimeoutMs, QByteArray* pLine = nullptr);

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_pending;
    QString m_strPort;
    QString m_strError;
    QByteArray m_flash;
    QStringList m_log;
    bool m_bStarted = false;
};
