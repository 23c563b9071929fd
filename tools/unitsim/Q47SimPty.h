#pragma once
#include "Q47SimFrameParser.h"
#include "RawPty.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>

class CQ47SimDevice;

// The Unit's USB side: a pseudo-terminal in raw mode, published as a virtual bridge (a symbolic
// link named after the bridge's serial-number string), with replies optionally paced at a baud
// rate the way a UART would deliver them.
class CQ47SimPty : public QObject {
    Q_OBJECT
public:
    CQ47SimPty(CQ47SimDevice* pDevice, int nPaceBaud);
    ~CQ47SimPty() override;

    bool Open(const QString& strUsbDir, const QString& strBridge, QString* pstrError);
    void Close();
    QString SlavePath() const { return m_pty.SlavePath(); }
    QString LinkPath() const { return m_strLink; }

    // "KA-ROVA/000123" -> "KA-ROVA%2F000123"
    static QString LinkName(const QString& strBridge);

private:
    struct SOutput {
        QByteArray m_bytes;
        qint64 m_llNotBeforeUs = 0;
        qint64 m_llStartUs = -1;
        int m_nSent = 0;
    };

    bool Publish(const QString& strUsbDir, const QString& strBridge, QString* pstrError);
    void OnReadable();
    void ToLoader(const QByteArray& bytes);
    void DeliverToLoader();
    void Pump();
    void Arm(qint64 llAtUs);
    qint64 NowUs() const { return m_clock.nsecsElapsed() / 1000; }

    CQ47SimDevice* m_pDevice;
    int m_nPaceBaud;
    CRawPty m_pty;
    QString m_strLink;
    CQ47SimFrameParser m_parser;
    QTimer m_quietTimer; // a frame that stops half way is dropped after this gap
    QTimer m_pumpTimer;
    QElapsedTimer m_clock;
    std::deque<SOutput> m_output;
    qint64 m_llWireFreeUs = 0;
    // Bytes on their way to the boot loader, with the time each has fully arrived.
    std::deque<std::pair<qint64, char>> m_loaderIn;
    qint64 m_llLoaderInFreeUs = 0;
    QTimer m_loaderTimer;
};
