// A barcode passed to a USB Unit through its own serial port.
#include "unit/ops/UnitBarcode.h"

#include "platform/AppValues.h"
#include "platform/W32Prompt.h"
#include "unit/protocol/Q47CommsRouter.h"

// Opens a router of its own just for this text, and closes it on every path once the open has
// succeeded. A nonzero outcome is shown to the person but still returned, so the caller can tell a
// refused barcode from a failed link (-1).
int PassUnitBarcode(const QString& unitName, const QString& text) {
    const QString unit = CAppValues::Get().m_strUnitName;
    CQ47CommsRouter port;
    if (!port.OpenDevice({CQ47CommsDevice::kUsb, unitName, {}})) {
        W32Message(QStringLiteral("Unable to open USB Virtual COM Port."));
        return -1;
    }
    quint8 outcome = 0;
    if (!port.SendBarcode(text, outcome)) {
        W32Message(QStringLiteral("Unable to communicate with the selected ") + unit +
                   QStringLiteral(" Unit.\n\nMake sure it's plugged in and turned on."));
        port.CloseDevice();
        return -1;
    }
    if (outcome != 0)
        W32Message(QStringLiteral("NOTE: %1.\n\nPlease check the ")
                       .arg(CQ47Comms::BarcodeOutcomeText(outcome)) +
                   unit + QStringLiteral(" Unit operating mode and rescan the barcode."));
    port.CloseDevice();
    return outcome;
}
