/*
 * Builds the simulated Unit's default display and packs it for sending. DefaultPalette makes 256
 * four-byte entries, and DefaultScreen paints a fixed test picture as colour indexes in a flat,
 * row-major buffer. Both drawing helpers write through Fill. EncodeScreenStream appends a
 * run-length form of those indexes to the palette.
 */
#include "Q47SimScreen.h"

#include "Q47SimFrame.h"

namespace Q47Sim {

namespace {
enum : quint8 { kBlack = 0, kWhite = 1, kBlue = 2, kGreen = 3, kRed = 4, kGrey = 5, kYellow = 6 };

// Writes a w by h rectangle at index y * kScreenWidth + x. It stops at the last row and column, so
// a shape running past the right or bottom edge is cut off.
void Fill(QByteArray& screen, int x0, int y0, int w, int h, quint8 byColour) {
    for (int y = y0; y < y0 + h && y < kScreenRows; ++y)
        for (int x = x0; x < x0 + w && x < kScreenWidth; ++x)
            screen[y * kScreenWidth + x] = static_cast<char>(byColour);
}

// Seven-segment digits, enough to show the serial number on the screen.
void Digit(QByteArray& screen, int x, int y, int nDigit, quint8 byColour) {
    static const quint8 s_aSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                           0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // nDigit % 10 keeps the index inside the table. Each set bit draws one bar of a 14 by 26 pixel
    // cell: bits 0x01, 0x40 and 0x08 are the horizontal bars at y, y+12 and y+24, and the rest are
    // vertical bars on the left or right side.
    const quint8 by = s_aSegments[nDigit % 10];
    if (by & 0x01) Fill(screen, x + 2, y, 10, 2, byColour);
    if (by & 0x02) Fill(screen, x + 12, y + 2, 2, 10, byColour);
    if (by & 0x04) Fill(screen, x + 12, y + 14, 2, 10, byColour);
    if (by & 0x08) Fill(screen, x + 2, y + 24, 10, 2, byColour);
    if (by & 0x10) Fill(screen, x, y + 14, 2, 10, byColour);
    if (by & 0x20) Fill(screen, x, y + 2, 2, 10, byColour);
    if (by & 0x40) Fill(screen, x + 2, y + 12, 10, 2, byColour);
}
} // namespace

QByteArray DefaultPalette() {
    QByteArray palette(256 * 4, '\0');
    const quint32 adwBase[] = {0xFF000000, 0xFFFFFFFF, 0xFF1F4E9A, 0xFF2E9A3C,
                               0xFFC62828, 0xFF9E9E9E, 0xFFF9C80E};
    // Indexes 0 to 6 take the fixed colours named by the enum. Every later index is a grey with
    // the index in each of its three low bytes, so 200 gives 0xFFC8C8C8.
    for (int i = 0; i < 256; ++i) {
        const quint32 dwGrey = static_cast<quint32>(i);
        const quint32 dwValue =
            i < 7 ? adwBase[i] : 0xFF000000 | (dwGrey << 16) | (dwGrey << 8) | dwGrey;
        PutU32(palette, i * 4, dwValue);
    }
    return palette;
}

QByteArray DefaultScreen(quint32 dwSerial) {
    QByteArray screen(kScreenWidth * kScreenRows, static_cast<char>(kWhite));
    Fill(screen, 0, 0, kScreenWidth, 8, kBlack);
    Fill(screen, 290, 2, 24, 4, kGreen); // battery
    Fill(screen, 0, 8, kScreenWidth, 30, kBlue);
    quint32 dwRest = dwSerial;
    // Digits are drawn from the least significant, right to left, so only the low six show. Serial
    // 1234567 draws 234567, with the 7 at x = 110 and the 2 at x = 20.
    for (int i = 5; i >= 0; --i, dwRest /= 10)
        Digit(screen, 20 + 18 * i, 10, static_cast<int>(dwRest % 10), kWhite);
    // Four grey bars 40 rows apart hold inner bars 8, 68, 128 and 188 pixels wide; the fourth is
    // red.
    for (int i = 0; i < 4; ++i) {
        Fill(screen, 20, 60 + 40 * i, 280, 30, kGrey);
        Fill(screen, 24, 64 + 40 * i, 8 + 60 * i, 22, i == 3 ? kRed : kGreen);
    }
    for (int x = 0; x < kScreenWidth; x += 2) // a dithered strip exercises single pixels
        screen[238 * kScreenWidth + x] = static_cast<char>(kYellow);
    return screen;
}

QByteArray EncodeScreenStream(const QByteArray& palette, const QByteArray& screen) {
    QByteArray stream = palette;
    int i = 0;
    while (i < screen.size()) {
        const char chColour = screen[i];
        int nRun = 1;
        // A run stops at 256, the most one length byte can stand for. Runs carry on across row
        // ends because the buffer is flat, so the 2560 black pixels of the top 8 rows become ten
        // 0,0,0 triples.
        while (i + nRun < screen.size() && nRun < 256 && screen[i + nRun] == chColour)
            ++nRun;
        // A lone pixel of colour 0 still needs the three-byte form, because a literal 0 byte would
        // be read as the start of a run.
        if (nRun == 1 && chColour != 0) {
            stream += chColour;
        } else {
            stream += '\0';
            // The & 0xFF turns a length of 256 into 0.
            stream += static_cast<char>(nRun & 0xFF);
            stream += chColour;
        }
        i += nRun;
    }
    return stream;
}

} // namespace Q47Sim
