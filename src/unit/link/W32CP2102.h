#pragma once
// Finds the CP210x USB-to-UART bridges of Units without opening any port: the bridges the kernel
// lists in sysfs (vendor 0x10C4, the given product) and the virtual bridges, symbolic links named
// after a bridge's USB serial-number string ("/" written as "%2F") that point at its serial
// device. A bridge is known by that string, its instance name; its port is present when the
// serial device exists now.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class CW32CP2102 {
public:
    static constexpr quint16 kVendor = 0x10C4;
    static constexpr quint16 kProduct = 0xEA60;

    explicit CW32CP2102(quint16 wProduct = kProduct);
    virtual ~CW32CP2102() = default;

    // Lists the known bridges' instance names; strFilter (if any) must occur in a name, case
    // ignored; bCheckPorts drops the bridges whose port is not present. Returns the count.
    int EnumerateUnits(QStringList& list, const QString& strFilter = {}, bool bCheckPorts = false);
    // Looks the instance up; true when it is known, whether or not its port is present.
    bool ResolveInstance(const QString& strInstance);
    // Resolves the instance, or with none the first bridge whose port is present (else the last).
    bool FindDevice(const QString& strInstance = {});
    // The serial device of the instance (or of the first present bridge) when it exists now;
    // empty otherwise.
    static QString FindPort(const QString& strInstance, quint16 wProduct = kProduct);

    const QString& DeviceKey() const { return m_strDeviceKey; }
    const QString& InstanceName() const { return m_strInstanceName; }
    const QString& PortName() const { return m_strPortName; }
    bool IsPresent() const { return m_bPresent; }

    // Where bridges are looked for: the sysfs root ("/sys") and the device folder ("/dev").
    // Empty texts restore the defaults; tests point them at a fake tree.
    static void SetRoots(const QString& strSysfs, const QString& strDev);
    // The virtual bridges' folder: PQ47_VIRTUAL_USB_DIR, else $XDG_RUNTIME_DIR/pq47/usb, else
    // the usb folder of the private runtime folder (W32RuntimeDir()).
    static QString VirtualDir();

private:
    struct Bridge {
        QString m_strInstance;
        QString m_strPort;
    };
    QList<Bridge> Bridges() const;
    void AddSysfsBridges(QList<Bridge>& bridges) const;
    void AddVirtualBridges(QList<Bridge>& bridges) const;
    void Reset();

    quint16 m_wProduct;
    QString m_strDeviceKey;
    QString m_strInstanceName;
    QString m_strPortName;
    bool m_bPresent = false;
};
