/*
 * Builds frames and reads and writes little-endian fields in byte arrays. EncodeFrame lays out the
 * 8-byte header and appends the payload. The Get and Put helpers bounds-check every access and
 * quietly return 0, or do nothing, when a field would fall outside the array.
 */
#include "Q47SimFrame.h"

#include <cstring>

namespace Q47Sim {

quint8 Checksum(const char* pData, int nLength) {
    // An 8-bit sum that starts at 0x55 and wraps, so an empty range sums to 0x55.
    quint8 bySum = 0x55;
    for (int i = 0; i < nLength; ++i)
        bySum = static_cast<quint8>(bySum + static_cast<quint8>(pData[i]));
    return bySum;
}

QByteArray EncodeFrame(quint16 wType, const QByteArray& payload) {
    QByteArray frame(kHeaderSize, '\0');
    PutU8(frame, 0, kSync0);
    PutU8(frame, 1, kSync1);
    PutU16(frame, 2, wType);
    PutU16(frame, 4, static_cast<quint16>(payload.size()));
    PutU8(frame, 6, Checksum(payload));
    // HSUM covers bytes 2 to 6 (TYPE, SIZE and DSUM), so it must be computed after DSUM is stored.
    PutU8(frame, 7, Checksum(frame.constData() + 2, 5));
    return frame + payload;
}

static bool InRange(const QByteArray& data, int nOffset, int nWidth) {
    return nOffset >= 0 && nWidth >= 0 && nOffset + nWidth <= data.size();
}

static quint64 GetLE(const QByteArray& data, int nOffset, int nWidth) {
    if (!InRange(data, nOffset, nWidth)) return 0;
    quint64 qwValue = 0;
    // Reads from the highest byte down, so the bytes 34 12 at nOffset give 0x1234.
    for (int i = nWidth - 1; i >= 0; --i)
        qwValue = (qwValue << 8) | static_cast<quint8>(data[nOffset + i]);
    return qwValue;
}

static void PutLE(QByteArray& data, int nOffset, int nWidth, quint64 qwValue) {
    if (!InRange(data, nOffset, nWidth)) return;
    for (int i = 0; i < nWidth; ++i, qwValue >>= 8)
        data[nOffset + i] = static_cast<char>(qwValue & 0xFF);
}

quint32 GetU32(const QByteArray& data, int nOffset) {
    return static_cast<quint32>(GetLE(data, nOffset, 4));
}
quint16 GetU16(const QByteArray& data, int nOffset) {
    return static_cast<quint16>(GetLE(data, nOffset, 2));
}
quint8 GetU8(const QByteArray& data, int nOffset) {
    return static_cast<quint8>(GetLE(data, nOffset, 1));
}
qint64 GetI64(const QByteArray& data, int nOffset) {
    return static_cast<qint64>(GetLE(data, nOffset, 8));
}

float GetFloat(const QByteArray& data, int nOffset) {
    const quint32 dwBits = GetU32(data, nOffset);
    float fValue = 0;
    // Copies the raw bits rather than converting, so the result is the IEEE pattern held in the
    // four bytes.
    std::memcpy(&fValue, &dwBits, sizeof fValue);
    return fValue;
}

QByteArray GetText(const QByteArray& data, int nOffset, int nWidth) {
    if (!InRange(data, nOffset, nWidth)) return {};
    const QByteArray field = data.mid(nOffset, nWidth);
    // Text ends at the first NUL; a field with no NUL is returned whole.
    const int nEnd = field.indexOf('\0');
    return nEnd < 0 ? field : field.left(nEnd);
}

void PutU32(QByteArray& data, int nOffset, quint32 dwValue) {
    PutLE(data, nOffset, 4, dwValue);
}
void PutU16(QByteArray& data, int nOffset, quint16 wValue) {
    PutLE(data, nOffset, 2, wValue);
}
void PutU8(QByteArray& data, int nOffset, quint8 byValue) {
    PutLE(data, nOffset, 1, byValue);
}
void PutI64(QByteArray& data, int nOffset, qint64 llValue) {
    PutLE(data, nOffset, 8, static_cast<quint64>(llValue));
}

void PutFloat(QByteArray& data, int nOffset, float fValue) {
    quint32 dwBits = 0;
    std::memcpy(&dwBits, &fValue, sizeof dwBits);
    PutU32(data, nOffset, dwBits);
}

void PutText(QByteArray& data, int nOffset, int nWidth, const QByteArray& text) {
    if (!InRange(data, nOffset, nWidth) || nWidth == 0) return;
    // Keeps at most nWidth - 1 bytes and pads with NUL, so a width-4 field given "ABCDE" holds ABC
    // and a NUL.
    const QByteArray cut = text.left(nWidth - 1);
    for (int i = 0; i < nWidth; ++i)
        data[nOffset + i] = i < cut.size() ? cut[i] : '\0';
}

} // namespace Q47Sim
