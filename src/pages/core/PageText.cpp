/*
 * Maps type codes to their fixed choice lists, where a stored number is an index into the list.
 * PageDisplayIsStored picks out codes whose display text is the stored value unchanged: those
 * neither formatted by GetDisplayText nor given a fixed list. PageLowerUtf8 lower-cases UTF-8
 * text, copying only when something changes.
 */
#include "pages/core/PageText.h"

#include "db/Q47DatabaseTable.h"

#include <QString>

const QStringList& PageFixedChoices(uint16_t code) {
    static const QStringList none;
    static const QStringList yesNo = {"No", "Yes"};
    static const QStringList priority = {"Low", "Normal", "High", "Urgent"};
    static const QStringList frequency = {"N/A", "Always", "High", "Medium", "Low", "Occasional"};
    static const QStringList status = {"None", "Good", "Uncertain", "Bad", "Flagged", "Invalid"};
    static const QStringList visibility = {"No", "Yes", "Disabled", "Hidden"};
    static const QStringList method = {
        "Single Tube",       "Control Only",      "Control + 1 Tube",
        "Control + 2 Tubes", "Control + 3 Tubes", "Control + 4 Tubes",
        "Control + 5 Tubes", "Control + 6 Tubes", "Control + 7 Tubes"};
    static const QStringList repeat = {"No", "Yes", "Minimum", "Average", "Maximum", "Multiple"};
    static const QStringList type = {"Standard",    "Dual Point (T2-T1)", "Reaction Rate",
                                     "Peak Detect", "Kinetic Data",       "Discrete Maximum"};
    static const QStringList assayType = {"Luminescence"};
    static const QStringList dataFit = {"Linear Interpolation"};
    // The stored number n is shown as entry n of the list, so 'P','R' with 3 gives "Average".
    // Unknown codes share one empty list.
    switch (code) {
    case 'B':
        return yesNo;
    case Q47Code('W', 'P'):
        return priority;
    case Q47Code('L', 'F'):
        return frequency;
    case Q47Code('R', 'S'):
        return status;
    case Q47Code('P', 'V'):
        return visibility;
    case Q47Code('P', 'M'):
        return method;
    case Q47Code('P', 'R'):
        return repeat;
    case Q47Code('P', 'T'):
        return type;
    case Q47Code('A', 'T'):
        return assayType;
    case Q47Code('A', 'F'):
        return dataFit;
    default:
        return none;
    }
}

// The listed codes are formatted or looked up for display, so they never count as stored. Any
// other code counts as stored exactly when it has no fixed list.
bool PageDisplayIsStored(uint16_t code) {
    switch (code) {
    case 'P':
    case 'D':
    case 'B':
    case Q47Code('P', 'F'):
    case Q47Code('C', 'T'):
    case Q47Code('C', 'A'):
    case Q47Code('U', 'P'):
    case Q47Code('U', 'U'):
    case Q47Code('L', 'U'):
    case Q47Code('S', 'U'):
    case Q47Code('P', 'U'):
    case Q47Code('A', 'U'):
        return false;
    default:
        return PageFixedChoices(code).isEmpty();
    }
}

std::string_view PageLowerUtf8(std::string_view text, std::string& out) {
    bool plain = true, ascii = true;
    for (char c : text) {
        // One byte at or above 0x80 sends the whole text through QString, so letters beyond ASCII
        // are lowered too.
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z') plain = false;
    }
    if (!ascii) {
        out = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                  .toLower()
                  .toStdString();
        return out;
    }
    // No upper-case ASCII letter means the input view itself is returned and out is left
    // untouched, so the caller's text must outlive the view.
    if (plain) return text;
    out.assign(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}
