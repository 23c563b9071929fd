#pragma once
// The chip side of a boot loader: fed the bytes that reach the chip, it answers the way the
// chip's own loader does and keeps a flash memory of the part's size. Strict: whatever the chip
// would refuse is refused, and every refusal is logged.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

enum { BOOT_LPC_CORTEX_M, BOOT_LPC_ARM7, BOOT_ADUC_8052, BOOT_ADUC_ARM7, BOOT_EFM8, BOOT_C2 };

struct SBootRow {
    QString m_strName;
    int m_nFamily = 0;
    QByteArray m_identity;  // LPC part number, ADuC identity text
    quint32 m_dwNumber = 0; // EFM8 and C2 device number
    quint32 m_dwRam = 0;    // LPC: start and size of the RAM that takes written data
    int m_nRam = 0;
    int m_nFlash = 0;
    QList<int> m_sectors; // LPC sector sizes, covering the flash
    int m_nUnlockRegister = -1;
    QByteArray m_unlock;
};

const QList<SBootRow>& BootRows();
const SBootRow* FindBootRow(const QString& name);

// Faults on demand: a name and the occurrence it hits (1 = the first).
class CBootFaults {
public:
    // "name" or "name@n"; false for an unknown name.
    bool Add(const QString& spec);
    // Counts one occurrence of the event; true when this is the one the fault hits.
    bool Hit(const QString& name);
    bool Has(const QString& name) const { return m_at.contains(name); }
    int At(const QString& name) const { return m_at.value(name); }
    static QStringList Names();

private:
    QMap<QString, int> m_at;
    QMap<QString, int> m_seen;
};

class CBootEngine {
public:
    CBootEngine(const SBootRow& row, CBootFaults faults);
    virtual ~CBootEngine() = default;

    virtual void Feed(quint8 byte) = 0;

    const SBootRow& Row() const { return m_row; }
    const QByteArray& Flash() const { return m_flash; }
    const QStringList& Log() const { return m_log; }
    bool Started() const { return m_bStarted; }

    // Where answers go; the transport paces them.
    std::function<void(const QByteArray&)> m_send;
    // Called once the loader has started the program.
    std::function<void()> m_onStarted;

protected:
    void Send(const QByteArray& bytes);
    void Log(const QString& line) { m_log << line; }
    void Program(qint64 address, const QByteArray& bytes); // flash bits only go from 1 to 0
    bool InFlash(qint64 address, qint64 length) const;
    void Start();

    const SBootRow& m_row;
    CBootFaults m_faults;
    QByteArray m_flash;
    QStringList m_log;
    bool m_bStarted = false;
};

std::unique_ptr<CBootEngine> MakeBootEngine(const SBootRow& row, CBootFaults faults);
