#pragma once
#include "BootEngine.h"
#include "BootPty.h"

#include <QObject>
#include <QString>

class QSocketNotifier;

// The stand-in process: one boot loader on one pseudo-terminal. Lines on stdin: "dump" writes
// the flash and the log and answers "DUMPED"; "quit" ends. SIGTERM dumps and ends as well.
class CBootSimApp : public QObject {
    Q_OBJECT
public:
    struct SConfig {
        QString m_strDevice;
        QString m_strLink; // a symbolic link to the terminal, made and removed here
        QString m_strDump; // dump files: <dump>.flash (raw bytes) and <dump>.log
        int m_nPaceBaud = 0;
        qint64 m_llDropByte = 0;
        CBootFaults m_faults;
    };

    explicit CBootSimApp(SConfig config);
    ~CBootSimApp() override;
    bool Start(QString* pstrError);
    void Dump();

private:
    void OnStdin();
    void WatchSignals();

    SConfig m_config;
    CBootPty m_pty;
    std::unique_ptr<CBootEngine> m_pEngine;
    QSocketNotifier* m_pStdin = nullptr;
    QSocketNotifier* m_pSignal = nullptr;
};

bool BootSimParse(const QStringList& args, CBootSimApp::SConfig* pConfig, QString* pstrError);
QString BootSimHelp();
