// Intel HEX text of any shape: the parser ends with an image of the asked size or a reason.
#include "firmware/W32IntelHex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr qsizetype kFlash = 64 * 1024;
    CW32IntelHex hex;
    const bool ok =
        hex.ParseHex(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), kFlash);
    if (!ok && hex.ErrorText().isEmpty()) std::abort(); // a refusal always says why
    if (ok && (hex.FirstUsedAddress() > hex.LastUsedAddress() + 1 ||
               qsizetype(hex.Image().size()) > kFlash))
        std::abort();
    return 0;
}
