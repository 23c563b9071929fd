#include "platform/W32Format.h"

#include <cstdio>

QByteArray W32FormatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    QByteArray text(length, '\0');
    std::vsnprintf(text.data(), size_t(length) + 1, format, args);
    return text;
}
