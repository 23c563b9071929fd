/*
 * Declares the process object. It keeps the configuration and owns each started CQ47SimDevice
 * through a unique pointer. It handles signals and standard input through two socket notifiers,
 * and m_stdin holds input bytes between reads.
 */
#pragma once
#include "Q47SimScenario.h"

#include <QObject>
#include <memory>
#include <vector>

class CQ47SimDevice;
class QSocketNotifier;

// The process: starts the Units, announces them, writes the state on request and on exit.
class CQ47SimApp : public QObject {
    Q_OBJECT
public:
    explicit CQ47SimApp(SQ47SimConfig config);
    ~CQ47SimApp() override;

    bool Start(QString* pstrError);
    void WriteState();
    void Shutdown(bool bWriteState = true);

private:
    bool StartUnit(const QJsonObject& description, QString* pstrError);
    void WatchSignals();
    void WatchStdin();
    void OnSignal();
    void OnCommand(const QByteArray& line);

    SQ47SimConfig m_config;
    std::vector<std::unique_ptr<CQ47SimDevice>> m_devices;
    QSocketNotifier* m_pSignalNotifier = nullptr;
    QSocketNotifier* m_pStdinNotifier = nullptr;
    QByteArray m_stdin;
    int m_nStateSequence = 0;
    bool m_bDown = false;
};
