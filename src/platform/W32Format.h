#pragma once
// printf-style formatting into a byte string of any length.
#include <QByteArray>
#include <cstdarg>

QByteArray W32FormatV(const char* format, va_list args);
