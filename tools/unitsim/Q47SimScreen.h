#pragma once
#include <QByteArray>

// The Unit's display: a 256-entry palette of 4-byte pixel values and 240 rows of 320 colour
// indexes (the top 8 rows are a status strip the capture does not draw).
namespace Q47Sim {
constexpr int kScreenWidth = 320;
constexpr int kScreenRows = 240;

QByteArray DefaultPalette();
QByteArray DefaultScreen(quint32 dwSerial);
// Palette followed by the run-length pixel stream: a non-zero byte is one pixel of that colour;
// 0, length (0 = 256), colour is a run.
QByteArray EncodeScreenStream(const QByteArray& palette, const QByteArray& screen);
} // namespace Q47Sim
