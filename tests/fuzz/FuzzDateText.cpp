// Dates as a person types them in the configured format, and stored dates as they are shown:
// a typed text is either left as it was or becomes a stored date, which shown in the same
// format reads back to itself; a stored date of a real day and time shown and typed again
// keeps its day.
#include "db/Q47DateTime.h"

#include <QDate>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
bool IsStoredDate(const QString& text) {
    if (text.size() != 10) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return QDate::isValid(2000 + text.left(2).toInt(), text.mid(2, 2).toInt(),
                          text.mid(4, 2).toInt());
}

bool IsTimeOfDay(const QString& stored) {
    return stored.mid(6, 2).toInt() < 24 && stored.mid(8, 2).toInt() < 60;
}

void CheckTyped(const QString& text, int dateFormat, int timeFormat) {
    const QString stored = Q47ParseDisplayDate(text, dateFormat);
    if (stored == text) return; // not a date: kept as typed
    if (!IsStoredDate(stored) || !stored.endsWith(QLatin1String("0000"))) std::abort();
    const QString shown = Q47FormatDateTime(stored, DT_DATE, timeFormat, dateFormat);
    if (Q47ParseDisplayDate(shown, dateFormat) != stored) std::abort();
}

void CheckStored(const QString& text, int dateFormat, int timeFormat) {
    for (int parts : {DT_DATE, DT_TIME, DT_DATETIME}) {
        const QString shown = Q47FormatDateTime(text, parts, timeFormat, dateFormat);
        if (text.size() != 10 && shown != text) std::abort(); // only stored dates are formatted
    }
    if (!IsStoredDate(text) || !IsTimeOfDay(text)) return;
    const QString date = Q47FormatDateTime(text, DT_DATE, timeFormat, dateFormat);
    const QString both = Q47FormatDateTime(text, DT_DATETIME, timeFormat, dateFormat);
    const QString time = Q47FormatDateTime(text, DT_TIME, timeFormat, dateFormat);
    if (both != date + QLatin1Char(' ') + time) std::abort();
    if (Q47ParseDisplayDate(date, dateFormat) != text.left(6) + QLatin1String("0000")) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses the date and time formats; the rest is the text.
    if (size == 0) return 0;
    const int dateFormat = data[0] % 3;
    const int timeFormat = (data[0] / 3) % 2;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    CheckTyped(text, dateFormat, timeFormat);
    CheckStored(text, dateFormat, timeFormat);
    return 0;
}
