#pragma once
// Diagnostic traces: one logging category per subsystem, off unless enabled
// (QT_LOGGING_RULES="pq47.*=true"). Texts are printf-formatted and keep their wording.
#include <QLoggingCategory>
#include <QString>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcDb)
Q_DECLARE_LOGGING_CATEGORY(lcComms)
Q_DECLARE_LOGGING_CATEGORY(lcWifi)
Q_DECLARE_LOGGING_CATEGORY(lcUsb)
Q_DECLARE_LOGGING_CATEGORY(lcUnit)
Q_DECLARE_LOGGING_CATEGORY(lcFirmware)
Q_DECLARE_LOGGING_CATEGORY(lcApp)

// Writes one formatted trace line. Every line also goes to the sink when one is set (tests
// capture traces through it, whether or not the category is enabled).
using W32Category = const QLoggingCategory& (*)();
void W32Trace(W32Category category, const char* format, ...) __attribute__((format(printf, 2, 3)));

using W32TraceSink = std::function<void(const char* category, const QString& line)>;
void W32SetTraceSink(W32TraceSink sink);
