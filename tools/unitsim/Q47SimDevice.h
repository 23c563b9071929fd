#pragma once
#include "Q47SimFaults.h"
#include "Q47SimUnit.h"

#include <QObject>
#include <functional>
#include <memory>

class CBootEngine;

class CQ47SimPty;
class CQ47SimHttp;
struct SQ47SimFrame;

// What a transport sends back for one request frame.
struct SQ47SimOutcome {
    bool m_bAnswer = false; // false: say nothing (silent Unit)
    QByteArray m_bytes;     // reply frame or stream, faults applied
    int m_nDelayMs = 0;
    bool m_bHttp500 = false;
};

// One simulated Unit: its memory, its faults and its transports.
class CQ47SimDevice : public QObject {
    Q_OBJECT
public:
    CQ47SimDevice(std::unique_ptr<SQ47SimUnit> pUnit, CQ47SimFaults faults, int nPaceBaud,
                  QObject* pParent = nullptr);
    ~CQ47SimDevice() override;

    bool StartPty(const QString& strUsbDir, QString* pstrError);
    bool StartHttp(const QString& strAddress, quint16 wPort, QString* pstrError);
    void Stop();

    // Carries out one good request frame; nTimeout is the HTTP path's timeout, -1 over USB.
    SQ47SimOutcome Exchange(const SQ47SimFrame& request, const QString& strVia, int nTimeout);
    void CountRejected(int nFrames) { m_pUnit->m_nRejected += nFrames; }

    const SQ47SimUnit& Unit() const { return *m_pUnit; }
    const CQ47SimFaults& Faults() const { return m_faults; }
    int PaceBaud() const { return m_nPaceBaud; }
    QString PtyPath() const;
    QString LinkPath() const;
    QString HttpAddress() const;

    // Between ENTER_LOADER and "G 0 T" the USB port answers as the main processor's boot loader
    // (an NXP LPC1788); the pty sends its answers through loaderOut.
    bool InLoader() const { return m_pLoader != nullptr; }
    void FeedLoader(const QByteArray& bytes);
    std::function<void(const QByteArray&)> m_loaderOut;
    // Cable out: the serial device goes away until the cable is back. A Unit plugged in again
    // starts afresh: a download cut short leaves the old software running.
    void Unplug(bool bOut);
    bool Unplugged() const { return m_pUnit->m_bUnplugged; }

private:
    void EnterLoader();
    void LeaveLoader();

    std::unique_ptr<SQ47SimUnit> m_pUnit;
    CQ47SimFaults m_faults;
    int m_nPaceBaud = 0;
    std::unique_ptr<CQ47SimPty> m_pPty;
    std::unique_ptr<CQ47SimHttp> m_pHttp;
    std::unique_ptr<CBootEngine> m_pLoader;
    QString m_strUsbDir;
};
