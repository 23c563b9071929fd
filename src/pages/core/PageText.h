#pragma once
// Type-code helpers shared by the page core's files.
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>

// The fixed choice list of a type code; empty for codes without one.
const QStringList& PageFixedChoices(uint16_t code);
// Whether a type code shows its stored value unchanged (no formatting, no lookup).
bool PageDisplayIsStored(uint16_t code);
// UTF-8 text lower-cased into `out` (letters beyond ASCII too); returns a view of the result,
// or of the text itself when it has no upper-case ASCII letter and no byte beyond ASCII.
std::string_view PageLowerUtf8(std::string_view text, std::string& out);
