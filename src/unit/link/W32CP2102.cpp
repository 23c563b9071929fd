/*
 * Finds Unit bridges in two sources and resolves a bridge's name to its serial port. The first
 * source is the sysfs usb-serial entries, matched by vendor and product. The second is the
 * symbolic links in the virtual folder. Bridges merges the two in that order, and the first entry
 * with a given instance name wins. ResolveInstance and FindDevice store their result in the
 * object's instance name, port name and presence flag, and Reset restores "Unknown", "N/A" and
 * absent. Every lookup rescans both sources, so a bridge plugged in or removed between calls is
 * seen at once. The two roots are shared by every object in the process.
 */
#include "unit/link/W32CP2102.h"

#include "platform/W32Instance.h"
#include "platform/W32Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {
// Set by SetRoots; an empty text means the standard location, so no setup is needed before first
// use.
QString g_strSysfsRoot;
QString g_strDevRoot;

QString SysfsRoot() {
    return g_strSysfsRoot.isEmpty() ? QStringLiteral("/sys") : g_strSysfsRoot;
}
QString DevRoot() {
    return g_strDevRoot.isEmpty() ? QStringLiteral("/dev") : g_strDevRoot;
}

// Reads at most 256 bytes, trimmed of the trailing newline. An unreadable file gives an empty
// text, which callers treat as a failed number or a missing serial.
QString ReadAttribute(const QString& strPath) {
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.read(256)).trimmed();
}

// The USB device folder above an interface's tty: the first parent with idVendor.
QString UsbDeviceDir(const QString& strTtyDir) {
    // Climbs at most four levels from the tty's resolved folder; a tty with no idVendor within
    // them is skipped.
    QDir dir(strTtyDir);
    for (int nLevel = 0; nLevel < 4 && dir.cdUp(); ++nLevel)
        if (QFileInfo::exists(dir.filePath("idVendor"))) return dir.path();
    return {};
}

// ttyUSB2 before ttyUSB10.
bool NaturalLess(const QString& a, const QString& b) {
    // Splits off the trailing digits and compares (prefix, number) pairs: ttyUSB2 gives ("ttyUSB",
    // 2) and ttyUSB10 gives ("ttyUSB", 10), so 2 sorts first. A name without trailing digits gets
    // 0.
    auto split = [](const QString& s) {
        qsizetype n = s.size();
        while (n > 0 && s[n - 1].isDigit())
            --n;
        return std::make_pair(s.left(n), s.mid(n).toULongLong());
    };
    return split(a) < split(b);
}
} // namespace

CW32CP2102::CW32CP2102(quint16 wProduct)
    : m_wProduct(wProduct),
      m_strDeviceKey(QString::asprintf("Vid_%04x&Pid_%04x", kVendor, wProduct)) {
    Reset();
}

void CW32CP2102::SetRoots(const QString& strSysfs, const QString& strDev) {
    g_strSysfsRoot = strSysfs;
    g_strDevRoot = strDev;
}

QString CW32CP2102::VirtualDir() {
    const QString strDir = qEnvironmentVariable("PQ47_VIRTUAL_USB_DIR");
    if (!strDir.isEmpty()) return strDir;
    // The simulator's folders: $XDG_RUNTIME_DIR/pq47/usb, else the private runtime folder's usb.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pq47/usb";
    return W32RuntimeDir() + "/usb";
}

void CW32CP2102::Reset() {
    m_strInstanceName = QStringLiteral("Unknown");
    m_strPortName = QStringLiteral("N/A");
    m_bPresent = false;
}

void CW32CP2102::AddSysfsBridges(QList<Bridge>& bridges) const {
    const QDir dir(SysfsRoot() + "/bus/usb-serial/devices");
    QStringList ttys = dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    // The order matters because Bridges keeps the first of equal names and FindDevice takes the
    // first present bridge, so lower tty numbers win.
    std::sort(ttys.begin(), ttys.end(), NaturalLess);
    for (const QString& strTty : ttys) {
        // The entry is a link into the device tree; its canonical path is the one that has the USB
        // device folder above it.
        const QString strUsb = UsbDeviceDir(QFileInfo(dir.filePath(strTty)).canonicalFilePath());
        if (strUsb.isEmpty()) continue;
        bool bVendor = false, bProduct = false;
        const uint nVendor = ReadAttribute(strUsb + "/idVendor").toUInt(&bVendor, 16);
        const uint nProduct = ReadAttribute(strUsb + "/idProduct").toUInt(&bProduct, 16);
        const QString strSerial = ReadAttribute(strUsb + "/serial");
        if (!bVendor || !bProduct || nVendor != kVendor || nProduct != m_wProduct) continue;
        // A bridge without a serial string has no instance name and is left out. Its port is the
        // tty's name under the device root, not a sysfs path.
        if (!strSerial.isEmpty()) bridges.append({strSerial, DevRoot() + "/" + strTty});
    }
}

void CW32CP2102::AddVirtualBridges(QList<Bridge>& bridges) const {
    // The virtual bridges stand in for Units' own bridges only.
    if (m_wProduct != kProduct) return;
    const QDir dir(VirtualDir());
    const QStringList names = dir.entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& strName : names) {
        const QFileInfo link(dir.filePath(strName));
        // Only symbolic links count; other entries in the folder are ignored.
        if (!link.isSymLink()) continue;
        QString strInstance = strName;
        // "%2F" in either case becomes "/", so a link named A%2FB gives the instance A/B.
        strInstance.replace(QLatin1String("%2F"), QLatin1String("/"), Qt::CaseInsensitive);
        bridges.append({strInstance, link.symLinkTarget()});
    }
}

QList<CW32CP2102::Bridge> CW32CP2102::Bridges() const {
    QList<Bridge> found;
    AddSysfsBridges(found);
    AddVirtualBridges(found);
    QList<Bridge> bridges;
    // Sysfs bridges come first, so a virtual link with the same instance name as a real bridge is
    // dropped. Names are compared case-sensitively here, unlike in ResolveInstance.
    for (const Bridge& bridge : found) {
        const bool bKnown = std::any_of(bridges.begin(), bridges.end(), [&](const Bridge& b) {
            return b.m_strInstance == bridge.m_strInstance;
        });
        if (!bKnown) bridges.append(bridge);
    }
    return bridges;
}

int CW32CP2102::EnumerateUnits(QStringList& list, const QString& strFilter, bool bCheckPorts) {
    list.clear();
    for (const Bridge& bridge : Bridges())
        if (strFilter.isEmpty() || bridge.m_strInstance.contains(strFilter, Qt::CaseInsensitive))
            list.append(bridge.m_strInstance);
    if (bCheckPorts) {
        // Walks backwards so removals keep the remaining indices valid. Each ResolveInstance
        // overwrites the object's resolved state, so afterwards that state describes list[0]'s
        // check, not a chosen Unit.
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            if (!ResolveInstance(list[i]) || !m_bPresent) list.removeAt(i);
    }
    return static_cast<int>(list.size());
}

bool CW32CP2102::ResolveInstance(const QString& strInstance) {
    const QList<Bridge> bridges = Bridges();
    for (const Bridge& bridge : bridges) {
        if (bridge.m_strInstance.compare(strInstance, Qt::CaseInsensitive) != 0) continue;
        m_strInstanceName = bridge.m_strInstance;
        m_strPortName = bridge.m_strPort;
        m_bPresent = QFileInfo::exists(m_strPortName);
        return true;
    }
    return false;
}

bool CW32CP2102::FindDevice(const QString& strInstance) {
    Reset();
    // A named instance is resolved whether or not its port exists; the caller checks IsPresent.
    if (!strInstance.isEmpty()) return ResolveInstance(strInstance);
    QStringList list;
    if (EnumerateUnits(list) == 0) return false;
    // Every entry but the last must be present to be chosen. The last is resolved anyway, so with
    // three bridges and none present the object ends on the third with IsPresent false.
    for (qsizetype i = 0; i + 1 < list.size(); ++i)
        if (ResolveInstance(list[i]) && m_bPresent) return true;
    return ResolveInstance(list.last());
}

QString CW32CP2102::FindPort(const QString& strInstance, quint16 wProduct) {
    CW32CP2102 bridge(wProduct);
    // A temporary object leaves no lookup state behind. A known but absent bridge gives the same
    // empty result as an unknown one.
    if (bridge.FindDevice(strInstance) && bridge.IsPresent()) return bridge.PortName();
    W32Trace(lcUsb, "CW32CP2102::FindPort(\"%s\") -> none\n", qPrintable(strInstance));
    return {};
}
