#pragma once
// printf-style formatting into a byte string of any length, and reading a decimal number.
// Both use "." as the decimal point whatever the desktop's locale: what they make or read is
// stored, traced or sent to a Unit, never only shown.
#include <QByteArray>
#include <QString>
#include <cstdarg>

QByteArray W32FormatV(const char* format, va_list args);

// strtod() in the "C" locale: leading blanks skipped, reading stops at the first character that
// cannot continue the number; 0 when there is none.
double W32ParseReal(const char* text);

// Text that came from a device or a file, fit to print: control characters (and the backslash)
// written as C escapes, so the text cannot forge lines or drive the terminal. With keepNewlines
// a line feed stays as it is: a message of several lines.
QString W32Printable(const QString& text, bool keepNewlines = false);
