#pragma once
// Passwords are stored only as a code: the standard CRC-32 of their characters, 0 for the empty
// password, a CRC of 0 taken as 0xFFFFFFFF. Stored as a signed 32-bit decimal.
#include <QString>
#include <cstdint>

uint32_t Crc32(const QByteArray& bytes);
int32_t PasswordCode(const QString& password);
