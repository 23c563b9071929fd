#pragma once
// A stand-in device's serial side: a pseudo-terminal in raw mode. The master is the device's end;
// the slave is the path a host opens, and it is held open here too, so the master never sees a
// hang-up between clients. Neither is passed on to child processes, so Close() is a hang-up.
// Readable() fires while bytes wait on the master; after WaitWritable(), Writable() fires once when
// a full master has room again.
#include <QObject>
#include <QString>
#include <termios.h>

class QSocketNotifier;

class CRawPty : public QObject {
    Q_OBJECT
public:
    explicit CRawPty(QObject* pParent = nullptr);
    ~CRawPty() override;

    // B0 leaves the line speed as the terminal has it.
    bool Open(speed_t speed, QString* pstrError);
    void Close();
    int Master() const { return m_fdMaster; }
    QString SlavePath() const { return m_strSlave; }
    void WaitWritable();

signals:
    void Readable();
    void Writable();

private:
    bool OpenPair(QString* pstrError);

    int m_fdMaster = -1;
    int m_fdSlave = -1;
    QString m_strSlave;
    QSocketNotifier* m_pRead = nullptr;
    QSocketNotifier* m_pWrite = nullptr;
};
