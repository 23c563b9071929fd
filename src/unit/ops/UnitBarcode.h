#pragma once
// Barcode pass-through: a scanned text sent to a USB Unit, which looks it up in its own data.
#include <QString>

// Passes a barcode to the USB Unit `unitName` through its own serial port. Returns the Unit's
// outcome code (0 processed), or -1 when the port or the Unit failed; the person is told why.
int PassUnitBarcode(const QString& unitName, const QString& text);
