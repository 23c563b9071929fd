// Time, identity, unit settings and Wi-Fi records sent to a Unit.
#include "platform/AppValues.h"
#include "unit/ops/UnitRecords.h"

#include <QSettings>
#include <QStringList>
#include <cctype>

// Bytes 0 to 4 carry the time in Q47UnitTime's order. The two format codes follow as signed bytes,
// so -1 is stored as 0xFF, and the rest of the record stays zero.
QByteArray Q47BuildTimeRecord(const QDateTime& when, int timeFormat, int dateFormat) {
    QByteArray rec(REC_TIME, '\0');
    quint8 time[5];
    Q47UnitTime(when, time);
    for (int i = 0; i < 5; ++i)
        rec[i] = char(time[i]);
    rec[5] = char(qint8(timeFormat));
    rec[6] = char(qint8(dateFormat));
    return rec;
}

// Returns whether the byte changed, so a caller can skip writing an identity that already holds
// this value.
bool Q47SetIdentityOem(QByteArray& identity, quint8 oem) {
    if (Q47Get8(identity, 15) == oem) return false;
    Q47Put8(identity, 15, oem);
    return true;
}

void Q47SetIdentitySerial(QByteArray& identity, quint32 serial) {
    Q47Put32(identity, 3, serial);
}

// The name takes at most 30 characters from byte 1, with its tail zeroed. A negative connectivity
// leaves byte 52 as it was read. Login and timeout keep only their low byte.
void Q47PatchUnitSettings(QByteArray& s, const QString& name, int login, int timeout,
                          int connectivity) {
    Q47PutText(s, 1, name, 30);
    if (connectivity >= 0) Q47Put8(s, 52, quint8(connectivity));
    Q47Put8(s, 54, quint8(login));
    Q47Put8(s, 55, quint8(timeout));
}

quint32 Q47ParseIPv4(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4) return 0;
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint octet = parts[i].toUInt(&ok, 10);
        if (!ok || octet > 255 || parts[i].isEmpty()) return 0;
        value |= octet << (8 * i);
    }
    return value;
}

void Q47PatchWifiBlock(QByteArray& block, const QString& address, quint8 key) {
    // Padding to five parts makes every index used below exist even for a short or empty address;
    // any parts past the fifth are ignored.
    QStringList parts = address.split(QLatin1Char(';'));
    while (parts.size() < 5)
        parts.append(QString());
    for (QString& part : parts)
        part = part.trimmed();
    Q47Put32(block, 93, Q47ParseIPv4(parts[0]));
    Q47Put32(block, 97, Q47ParseIPv4(parts[1]));
    Q47Put32(block, 101, Q47ParseIPv4(parts[2]));
    Q47Put32(block, 106, 2048);
    Q47PutText(block, 110, parts[3], 32);
    // The fifth part is the password as stored, in scrambled hex. Text that is not even-length hex
    // unscrambles to nothing, which leaves the field all zeros.
    Q47PutText(block, 143, QString::fromLatin1(Q47UnscramblePassword(parts[4], key)), 32);
}

namespace {
// Each byte is XORed with the low byte of the length, the key and the low byte of 3 times its
// index. XOR undoes itself, so the same call both scrambles and unscrambles, and the result
// depends on the text's length.
QByteArray Scramble(QByteArray bytes, quint8 key) {
    const int n = int(bytes.size());
    for (int i = 0; i < n; ++i)
        bytes[i] = char(quint8(bytes[i]) ^ quint8(n) ^ key ^ quint8(3 * i));
    return bytes;
}
} // namespace

QByteArray Q47UnscramblePassword(const QString& stored, quint8 key) {
    const QByteArray hex = stored.toLatin1();
    if (hex.size() % 2) return {};
    for (char ch : hex)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return {};
    return Scramble(QByteArray::fromHex(hex), key);
}

QString Q47ScramblePassword(const QByteArray& clear, quint8 key) {
    return QString::fromLatin1(Scramble(clear, key).toHex().toUpper());
}

// The stored key is used only when it reads as a number up to 255; otherwise kQ47PasswordKey is
// returned.
quint8 Q47PasswordKey() {
    const CAppValues& app = CAppValues::Get();
    QSettings settings(app.m_strCompanyName, app.m_strAppName);
    bool ok = false;
    const uint key =
        settings.value(QStringLiteral("Settings/PasswordKey"), kQ47PasswordKey).toUInt(&ok);
    return ok && key <= 255 ? quint8(key) : kQ47PasswordKey;
}
