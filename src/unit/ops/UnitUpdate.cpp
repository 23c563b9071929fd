// The Unit side of a software update: the images the program carries, and their programming
// over the protocol of an open USB Unit.
#include "unit/ops/UnitUpdate.h"

#include "firmware/W32Download.h"
#include "platform/W32Wait.h"
#include "unit/link/W32Comms.h"
#include "unit/ops/UnitComms.h"
#include "unit/ops/UnitRecords.h"

#include <QFile>

namespace {
constexpr int kLoaderBaud = 57600;
constexpr int kUnitBaud = 38400;
constexpr int kUnitWaitMs = 20000;
constexpr int kReaderWaitMs = 10000;
constexpr int kWifiCheckSize = 32;
const char kMainImage[] = "PQ47ROM.hex";
const char kReaderImage[] = "PQ47RDR.hex";
const char kWifiImage[] = "PQ47WIFI.bin";

// The Wi-Fi package: "!PSE", a 32-bit region count, then per region its address, its size (a
// multiple of 512), its 32 check bytes and its data. All integers little-endian.
struct SWifiRegion {
    quint32 address = 0;
    QByteArray check;
    QByteArray data;
};

bool ParseWifiPackage(const QByteArray& package, QList<SWifiRegion>& regions) {
    if (package.size() < 8 || !package.startsWith("!PSE")) return false;
    const quint32 count = Q47Get32(package, 4);
    qsizetype at = 8;
    for (quint32 i = 0; i < count; ++i) {
        if (package.size() - at < 8 + kWifiCheckSize) return false;
        SWifiRegion region;
        region.address = Q47Get32(package, int(at));
        const quint32 size = Q47Get32(package, int(at + 4));
        at += 8;
        if (size == 0 || size % kQ47WifiBlockSize != 0 ||
            quint64(package.size() - at) < quint64(kWifiCheckSize) + size)
            return false;
        region.check = package.mid(at, kWifiCheckSize);
        region.data = package.mid(at + kWifiCheckSize, size);
        at += kWifiCheckSize + qsizetype(size);
        regions << region;
    }
    return at == package.size();
}
} // namespace

UnitUpdate::UnitUpdate(CQ47Comms& protocol) : m_protocol(protocol) {}

// Every image present and whole; otherwise what is missing.
QString UnitUpdate::LoadImages() {
    m_strMain = UnitFirmwarePath(QLatin1String(kMainImage));
    const QString reader = UnitFirmwarePath(QLatin1String(kReaderImage));
    const QString wifi = UnitFirmwarePath(QLatin1String(kWifiImage));
    if (m_strMain.isEmpty() || reader.isEmpty() || wifi.isEmpty())
        return QStringLiteral("The software update files are not installed with this "
                              "program.");
    CW32IntelHex hex;
    if (!hex.LoadHexFile(reader, kQ47ReaderImageSize)) return hex.ErrorText();
    m_reader = QByteArray(reinterpret_cast<const char*>(hex.Image().data()),
                          qsizetype(hex.Image().size()));
    QFile file(wifi);
    QList<SWifiRegion> regions;
    if (!file.open(QIODevice::ReadOnly) || !ParseWifiPackage(m_wifi = file.readAll(), regions))
        return QStringLiteral("The Wi-Fi module package is damaged.");
    return {};
}

bool UnitUpdate::ProgramMainProcessor(QString& why) {
    CW32Download loader;
    loader.SelectDeviceByName(QStringLiteral("LPC1788"));
    // The Unit restarts into its loader on command; its cable has no reset lines to drive.
    loader.SetOptions(0, false, false, false, false, false);
    if (!loader.LoadFirmwareFile(m_strMain)) {
        why = loader.ErrorText();
        return false;
    }
    // The boot loader speaks over the USB Unit's serial port itself.
    CW32Comms* port = m_protocol.SerialPort();
    if (!port) {
        why = CW32Download::InitiateFailure();
        return false;
    }
    QString result;
    for (int attempt = 0; attempt < 2; ++attempt) { // once more after a fresh restart
        m_protocol.EnterLoader();
        port->SetBaudrate(kLoaderBaud, 8);
        result = loader.Download(*port, 0, false);
        if (result.isNull()) break;
        port->SetBaudrate(kUnitBaud, 8);
        if (W32QuitRequested()) break;
    }
    if (!result.isNull()) {
        why = result;
        return false;
    }
    loader.SendText(*port, "G 0 T\n", "", 500);
    port->SetBaudrate(kUnitBaud, 8);
    port->Purge();
    if (m_protocol.WaitForUnit(kUnitWaitMs)) return true;
    why = QStringLiteral("the Unit did not answer after its new software was started.");
    return false;
}

bool UnitUpdate::ProgramReader() {
    return m_protocol.ProgramReader(m_reader) && m_protocol.WaitForReader(kReaderWaitMs);
}

bool UnitUpdate::ProgramWifiModule() {
    QList<SWifiRegion> regions;
    quint8 needed = 0;
    if (!ParseWifiPackage(m_wifi, regions) ||
        !m_protocol.WifiImage(kQ47WifiStepQuery, 0, 0, nullptr, 0, &needed))
        return false;
    if (!needed) return true; // the module is current (or there is none)
    quint8 reply = 0;
    if (!m_protocol.WifiImage(kQ47WifiStepStart, 0, 0, nullptr, 0, &reply) || !reply) return false;
    for (int i = 0; i < regions.size(); ++i)
        if (!m_protocol.WifiImageRegion(
                i, regions[i].address, regions[i].data,
                reinterpret_cast<const quint8*>(regions[i].check.constData())))
            return false;
    return m_protocol.WifiImage(kQ47WifiStepFinish, 0, 0, nullptr, 0, &reply) && reply;
}

bool UnitUpdate::RestoreReaderConfig(const quint32 (&words)[kQ47ReaderConfigWords],
                                     SQ47Versions& versions) {
    quint32 echo = 0;
    if (!m_protocol.ReaderRequest(kQ47ReaderWriteConfig0, 0, words[0], echo)) return false;
    for (int c = 0; c + 1 < kQ47ReaderConfigWords; ++c)
        if (!m_protocol.ReaderRequest(kQ47ReaderWriteConfig, quint16(c), words[c + 1], echo))
            return false;
    return m_protocol.ReadVersions(versions);
}
