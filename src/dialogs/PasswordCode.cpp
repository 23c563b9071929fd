/*
 * Computes the stored password code as a table-driven CRC-32 over the password's Latin-1 bytes.
 * The empty password maps to 0, and a zero CRC is replaced, so a non-empty password never yields
 * 0.
 */
#include "dialogs/PasswordCode.h"

#include <QByteArray>
#include <array>

namespace {
// The 256-entry lookup table is computed at compile time.
constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();
} // namespace

uint32_t Crc32(const QByteArray& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes)
        crc = kTable[(crc ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

int32_t PasswordCode(const QString& password) {
    if (password.isEmpty()) return 0;
    const uint32_t crc = Crc32(password.toLatin1());
    return static_cast<int32_t>(crc ? crc : 0xFFFFFFFFu);
}
