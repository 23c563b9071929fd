/*
 * Defines the subsystem categories (warnings on by default) and writes printf-formatted trace
 * lines to an optional sink and to Qt's debug log.
 */
#include "platform/W32Trace.h"

#include "platform/W32Format.h"

#include <cstdarg>

Q_LOGGING_CATEGORY(lcDb, "pq47.db", QtWarningMsg)
Q_LOGGING_CATEGORY(lcComms, "pq47.comms", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWifi, "pq47.wifi", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUsb, "pq47.usb", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUnit, "pq47.unit", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFirmware, "pq47.firmware", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "pq47.app", QtWarningMsg)

namespace {
W32TraceSink& Sink() {
    static W32TraceSink sink;
    return sink;
}
} // namespace

void W32SetTraceSink(W32TraceSink sink) {
    Sink() = std::move(sink);
}

void W32Trace(W32Category categoryOf, const char* format, ...) {
    const QLoggingCategory& category = categoryOf();
    // Formatting is skipped when neither the sink nor debug output would take the line.
    if (!Sink() && !category.isDebugEnabled()) return;
    va_list args;
    va_start(args, format);
    const QByteArray text = W32FormatV(format, args);
    va_end(args);
    const QString line = QString::fromLocal8Bit(text);
    if (Sink()) Sink()(category.categoryName(), line);
    // The log drops one trailing newline because the logger adds its own; the sink gets the line
    // unchanged.
    if (category.isDebugEnabled())
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).debug().noquote()
            << (line.endsWith('\n') ? line.chopped(1) : line);
}
