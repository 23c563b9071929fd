/*
 * Formats printf-style text and reads decimal numbers with the "C" locale switched in for the
 * calling thread only, by a guard that restores the previous locale on scope exit. It also escapes
 * control characters in text meant for printing.
 */
#include "platform/W32Format.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {
// Switches this thread to the "C" locale for as long as it lives. Qt sets the process locale
// from the environment, and a comma-decimal one would turn "1.5" into 1.
class CNumberLocale {
public:
    // uselocale hands back the thread's previous locale, which the destructor restores, and the
    // process-wide locale stays untouched.
    CNumberLocale() : m_previous(uselocale(Locale())) {}
    ~CNumberLocale() { uselocale(m_previous); }
    CNumberLocale(const CNumberLocale&) = delete;
    CNumberLocale& operator=(const CNumberLocale&) = delete;

private:
    static locale_t Locale() {
        // Made once and kept for the process; if newlocale fails, the global locale is used
        // instead.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return c ? c : LC_GLOBAL_LOCALE;
    }
    locale_t m_previous;
};
} // namespace

QByteArray W32FormatV(const char* format, va_list args) {
    const CNumberLocale numbers;
    va_list copy;
    va_copy(copy, args);
    // This first pass only measures the output; the copy is needed because a va_list cannot be
    // read twice.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    QByteArray text(length, '\0');
    // Passing length + 1 lets vsnprintf write its terminating zero into the spare byte that
    // QByteArray keeps past its size.
    std::vsnprintf(text.data(), size_t(length) + 1, format, args);
    return text;
}

double W32ParseReal(const char* text) {
    const CNumberLocale numbers;
    return std::strtod(text, nullptr);
}

QString W32Printable(const QString& text, bool keepNewlines) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' && keepNewlines) {
            out += c;
        } else if (u == u'\\') {
            out += QLatin1String("\\\\");
        } else if (u == u'\n' || u == u'\r' || u == u'\t') {
            out += QLatin1Char('\\');
            out += QLatin1Char(u == u'\n' ? 'n' : u == u'\r' ? 'r' : 't');
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
            out += QLatin1String("\\x") +
                   QString::number(uint(u), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}
