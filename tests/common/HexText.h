#pragma once
// Builds Intel HEX text for tests and benchmarks: data records of 16 bytes with extended linear
// address records where the address passes 64 KiB, and the end record.
#include <QByteArray>
#include <QMap>

// One well-formed record, checksum included.
inline QByteArray HexRecord(int type, int address, const QByteArray& data) {
    QByteArray bytes;
    bytes.append(char(data.size())).append(char(address >> 8)).append(char(address));
    bytes.append(char(type)).append(data);
    quint8 sum = 0;
    for (char c : bytes)
        sum = quint8(sum + quint8(c));
    bytes.append(char(quint8(-sum)));
    return ":" + bytes.toHex().toUpper() + "\n";
}

// Chunks of data by start address.
inline QByteArray HexText(const QMap<int, QByteArray>& chunks) {
    QByteArray text;
    int upper = 0;
    for (auto it = chunks.begin(); it != chunks.end(); ++it) {
        for (int i = 0; i < it.value().size(); i += 16) {
            const int address = it.key() + i;
            if (address >> 16 != upper) {
                upper = address >> 16;
                text += HexRecord(
                    4, 0,
                    QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0')));
            }
            text += HexRecord(0, address & 0xFFFF, it.value().mid(i, 16));
        }
    }
    return text + HexRecord(1, 0, {});
}

// Bytes that exercise the encodings: zeros (the grave accent in UU lines), 0xFF inside data,
// and a pattern that changes with the address.
inline QByteArray PatternBytes(int size, int seed) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 7 == 0 ? 0 : i % 11 == 0 ? 0xFF : (i * 31 + seed) & 0xFF);
    return bytes;
}

// Bytes with no pattern and no blank block (nothing a loader may skip), the same for a seed.
inline QByteArray NoiseBytes(int size, quint32 seed) {
    QByteArray bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    return bytes;
}
