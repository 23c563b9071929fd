// The screen stream and the firmware images relayed to the Unit's other processors.
#include "platform/W32Progress.h"
#include "platform/W32Trace.h"
#include "platform/W32Wait.h"
#include "unit/protocol/Q47Comms.h"

#include <QImage>
#include <algorithm>
#include <cstring>

namespace {
// One total budget for the whole palette read, not a per-byte budget.
constexpr int kPaletteBudgetMs = 2000;
// One progress step after the request, one after the palette and one per stream row.
constexpr int kScreenSteps = 2 + kQ47ScreenRows;
// Fixed request sizes: the whole buffer is sent whatever nLength is, with unused bytes zero.
constexpr int kReaderImageRequest = 68;
constexpr int kWifiImageRequest = 521;

// Seconds per Wi-Fi image step. Begin and end get 20, each block 5, and any other step 2.
int WifiImageTimeout(quint8 byStep) {
    switch (byStep) {
    case kQ47WifiStepBegin:
    case kQ47WifiStepEnd:
        return 20;
    case kQ47WifiStepBlock:
        return 5;
    default:
        return 2;
    }
}
} // namespace

bool CQ47Comms::Screenshot(QImage& image, CW32Progress* pProgress, int nBar) {
    if (pProgress) pProgress->SetRange(nBar, kScreenSteps);
    // The request asks for no reply, so the raw stream that follows is read directly, after a
    // one-second pause.
    SystemRequest(kQ47SubScreenshot, 0, 0, 0, nullptr, 0, 3);
    W32Wait(1000);
    if (pProgress) pProgress->Step(nBar);
    quint8 palette[kQ47PaletteSize];
    int nBudget = kPaletteBudgetMs;
    // Without the whole palette nothing is decoded and the image is left as it was.
    if (!ReadBytes(palette, sizeof palette, nBudget)) return false;
    if (pProgress) pProgress->Step(nBar);
    image = QImage(kQ47ScreenWidth, kQ47ScreenHeight, QImage::Format_RGB32);
    return DecodeScreen(image, palette, pProgress, nBar);
}

// 240 rows run-length coded: a non-zero byte is one pixel of that colour; 0 is followed by a
// run length (0 = 256) and a colour. The first 8 rows are not shown.
bool CQ47Comms::DecodeScreen(QImage& image, const quint8* pPalette, CW32Progress* pProgress,
                             int nBar) {
    // The run and colour carry over from row to row, so a run can continue into the next row.
    quint8 byRun = 0, byColour = 0;
    int nStreamBytes = 0;
    for (int nRow = 0; nRow < kQ47ScreenRows; ++nRow) {
        // Hidden rows are still decoded to keep the stream in step; they are just not stored.
        QRgb* pLine = nRow >= kQ47ScreenHiddenRows
                          ? reinterpret_cast<QRgb*>(image.scanLine(nRow - kQ47ScreenHiddenRows))
                          : nullptr;
        for (int nColumn = 0; nColumn < kQ47ScreenWidth; ++nColumn) {
            if (byRun == 0) {
                // Each new code gets a fresh budget, and an escape's two bytes share what is left
                // of it.
                int nBudget = kQ47ByteBudgetMs;
                if (!ReadByte(byColour, nBudget)) return false;
                ++nStreamBytes;
                byRun = 1;
                if (byColour == 0) {
                    quint8 escape[2];
                    if (!ReadBytes(escape, 2, nBudget)) return false;
                    nStreamBytes += 2;
                    // A run length of 0 gives 256 pixels. The pixel is drawn, the decrement wraps
                    // 0 to 255, and 255 more follow.
                    byRun = escape[0];
                    byColour = escape[1];
                }
            }
            // Palette entries are used as they come; the image format wants the top byte set.
            if (pLine) pLine[nColumn] = Q47Get32(pPalette + 4 * byColour) | 0xFF000000u;
            --byRun;
        }
        if (pProgress) pProgress->Step(nBar);
    }
    // The stream size as a percentage of pixels read. A screen coded entirely as 256-pixel escapes
    // gives about 3/256, near 1.2%.
    W32Trace(lcComms, "Screenshot() -> %4.2f%%\n",
             nStreamBytes * 100.0 / (kQ47ScreenWidth * kQ47ScreenRows));
    return true;
}

bool CQ47Comms::ReaderImage(quint8 byStep, quint16 wOffset, const quint8* pData, int nLength) {
    // Request layout: step, 16-bit offset, length byte, then up to kQ47ReaderBlock data bytes.
    quint8 request[kReaderImageRequest] = {byStep};
    const int nCopy = qBound(0, nLength, kQ47ReaderBlock);
    Q47Put16(request + 1, wOffset);
    request[3] = static_cast<quint8>(nCopy);
    if (pData && nCopy > 0) memcpy(request + 4, pData, nCopy);
    quint8 accepted = 0;
    // The exchange must succeed and the Unit's reply byte must be non-zero.
    return Exchange(kQ47ReaderImage, request, sizeof request, &accepted, 1) && accepted != 0;
}

bool CQ47Comms::ProgramReader(const QByteArray& image) {
    // Only an image of exactly kQ47ReaderImageSize bytes is sent.
    if (image.size() != kQ47ReaderImageSize) return false;
    const auto* pImage = reinterpret_cast<const quint8*>(image.constData());
    auto sendImage = [&](quint8 byStep) {
        for (int nOffset = 0; nOffset < kQ47ReaderImageSize; nOffset += kQ47ReaderBlock)
            if (!ReaderImage(byStep, static_cast<quint16>(nOffset), pImage + nOffset,
                             kQ47ReaderBlock))
                return false;
        return true;
    };
    // Steps 0, 1 and 2 carry no data, then the whole image goes once as step 3 and once as step 4,
    // and step 0 closes. The first failure stops the sequence.
    return ReaderImage(0, 0, nullptr, 0) && ReaderImage(1, 0, nullptr, 0) &&
           ReaderImage(2, 0, nullptr, 0) && sendImage(3) && sendImage(4) &&
           ReaderImage(0, 0, nullptr, 0);
}

bool CQ47Comms::WifiImage(quint8 byStep, quint32 a, quint32 b, const quint8* pData, int nLength,
                          quint8* pReply) {
    // Request layout: step, 32-bit a, 32-bit b, then up to kQ47WifiBlockSize data bytes from
    // offset 9.
    quint8 request[kWifiImageRequest] = {byStep};
    const int nCopy = qBound(0, nLength, kQ47WifiBlockSize);
    Q47Put32(request + 1, a);
    Q47Put32(request + 5, b);
    if (pData && nCopy > 0) memcpy(request + 9, pData, nCopy);
    quint8 reply = 0;
    if (!Exchange(kQ47WifiImage, request, sizeof request, &reply, 1, WifiImageTimeout(byStep), 3))
        return false;
    // *pReply is written only when the exchange succeeded.
    if (pReply) *pReply = reply;
    return true;
}

bool CQ47Comms::WifiImageRegion(int nRegion, quint32 dwAddress, const QByteArray& data,
                                const quint8* pCheck) {
    const auto dwSize = static_cast<quint32>(data.size());
    // The region must be whole blocks. For example, 1536 bytes is three 512-byte blocks, while
    // 1000 bytes is refused before anything is sent.
    if (data.size() % kQ47WifiBlockSize != 0 || !pCheck) return false;
    quint8 reply = 0;
    // Begin carries the region's address and size, and a zero answer from the Unit stops the
    // region.
    if (!WifiImage(kQ47WifiStepBegin, dwAddress, dwSize, nullptr, 0, &reply) || !reply)
        return false;
    const auto* pData = reinterpret_cast<const quint8*>(data.constData());
    // The block index, not a byte offset, goes out as a. Skipped blocks still advance it, so later
    // blocks keep their positions.
    for (int nBlock = 0; nBlock * kQ47WifiBlockSize < data.size(); ++nBlock) {
        const quint8* pBlock = pData + nBlock * kQ47WifiBlockSize;
        if (std::all_of(pBlock, pBlock + kQ47WifiBlockSize, [](quint8 b) { return b == 0xFF; })) {
            W32Trace(lcComms, "Region %d Block %d EMPTY %d\n", nRegion, nBlock, kQ47WifiBlockSize);
            continue;
        }
        if (!WifiImage(kQ47WifiStepBlock, static_cast<quint32>(nBlock), kQ47WifiBlockSize, pBlock,
                       kQ47WifiBlockSize, &reply) ||
            !reply)
            return false;
    }
    // End repeats the address and size and carries the region's check bytes.
    return WifiImage(kQ47WifiStepEnd, dwAddress, dwSize, pCheck, kQ47WifiCheckSize, &reply) &&
           reply;
}
