#pragma once
#include <QByteArray>
#include <cstdint>

// One frame as it travels in either direction: SYNC, TYPE, SIZE, DSUM, HSUM, payload.
struct SQ47SimFrame {
    quint16 m_wType = 0;
    QByteArray m_payload;
};

// Byte-level helpers shared by the frame codec and the record builders.
namespace Q47Sim {
constexpr int kHeaderSize = 8;
constexpr quint8 kSync0 = 0x5A;
constexpr quint8 kSync1 = 0xA5;

quint8 Checksum(const char* pData, int nLength);
inline quint8 Checksum(const QByteArray& data) {
    return Checksum(data.constData(), data.size());
}

// Encodes a whole frame; HSUM covers the stored DSUM.
QByteArray EncodeFrame(quint16 wType, const QByteArray& payload);

quint32 GetU32(const QByteArray& data, int nOffset);
quint16 GetU16(const QByteArray& data, int nOffset);
quint8 GetU8(const QByteArray& data, int nOffset);
qint64 GetI64(const QByteArray& data, int nOffset);
float GetFloat(const QByteArray& data, int nOffset);
QByteArray GetText(const QByteArray& data, int nOffset, int nWidth);

void PutU32(QByteArray& data, int nOffset, quint32 dwValue);
void PutU16(QByteArray& data, int nOffset, quint16 wValue);
void PutU8(QByteArray& data, int nOffset, quint8 byValue);
void PutI64(QByteArray& data, int nOffset, qint64 llValue);
void PutFloat(QByteArray& data, int nOffset, float fValue);
// Copies at most nWidth - 1 characters and always leaves a NUL inside the field.
void PutText(QByteArray& data, int nOffset, int nWidth, const QByteArray& text);
} // namespace Q47Sim
