/*
 * Draws per-Unit status lines on a terminal with ANSI cursor moves. The live block is erased by
 * moving up over the lines last drawn and clearing to the end of the screen, then drawn again from
 * the map, so a line given to Print lands above the block. m_nDrawn must always match what is on
 * screen for Erase to reach the top of the block. Off a terminal nothing is redrawn: a change of
 * stage becomes a timestamped line, and a printed line passes through.
 */
#include "app/CtlUnitLines.h"

#include "app/CtlCommand.h"
#include "platform/W32Format.h"

#include <QTime>
#include <cstdio>

namespace {
constexpr int kBarWidth = 20;

void Raw(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
} // namespace

CtlUnitLines::CtlUnitLines(bool terminal) : m_bTerminal(terminal) {}

QString CtlUnitLines::Text(const SLine& line) const {
    QString text = QStringLiteral("  %1  ").arg(line.m_strName, -12);
    if (line.m_nMax > 0) {
        // Integer scaling to 20 cells: pos 7 of max 10 gives 14 '#' and 6 '.'.
        const int filled = line.m_nPos * kBarWidth / line.m_nMax;
        text += QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
                QString(kBarWidth - filled, QLatin1Char('.')) + QStringLiteral("] ");
    }
    return text + line.m_strStage;
}

void CtlUnitLines::Erase() {
    // ESC[nA moves up n lines, \r goes to the first column, and ESC[J clears to the end of the
    // screen.
    if (m_nDrawn > 0) Raw(QByteArray("\x1b[") + QByteArray::number(m_nDrawn) + "A\r\x1b[J");
    m_nDrawn = 0;
}

void CtlUnitLines::Draw() {
    QByteArray block;
    for (const SLine& line : std::as_const(m_lines))
        block += W32Printable(Text(line)).toLocal8Bit() + '\n';
    Raw(block);
    m_nDrawn = int(m_lines.size());
}

void CtlUnitLines::Print(const QString& line) {
    if (!m_bTerminal) {
        CtlOut(W32Printable(line));
        return;
    }
    Erase();
    Raw(W32Printable(line).toLocal8Bit() + '\n');
    Draw();
}

void CtlUnitLines::Stage(int unit, const QString& name, const QString& stage) {
    SLine& line = m_lines[unit];
    // An unchanged name and stage neither prints nor redraws, so repeated reports do not flood a
    // log.
    if (line.m_strStage == stage && line.m_strName == name) return;
    line.m_strName = name;
    line.m_strStage = stage;
    if (!m_bTerminal) {
        CtlOut(W32Printable(
            QStringLiteral("%1 %2: %3")
                .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), name, stage)));
        return;
    }
    Erase();
    Draw();
}

void CtlUnitLines::Bar(int unit, int pos, int max) {
    // A bar is drawn only on a terminal, and only for a Unit that already has a line from Stage. A
    // redraw happens only when the filled cell count changes: with max 100, pos 3 and pos 4 both
    // fill 0 cells, so the numbers are just stored.
    if (!m_bTerminal || !m_lines.contains(unit)) return;
    SLine& line = m_lines[unit];
    const bool moved = max <= 0 || line.m_nMax <= 0 ||
                       pos * kBarWidth / max != line.m_nPos * kBarWidth / line.m_nMax;
    line.m_nPos = pos;
    line.m_nMax = max;
    if (!moved) return;
    Erase();
    Draw();
}

void CtlUnitLines::Outcome(int unit, const QString& outcome, bool failed) {
    const QString name = m_lines.value(unit).m_strName;
    Stage(unit, name, (failed ? QStringLiteral("FAILED: ") : QString()) + outcome);
    if (!m_bTerminal) return;
    // Clearing m_nMax drops the bracket from Text. The block is redrawn even when Stage already
    // did.
    m_lines[unit].m_nMax = 0; // the outcome stands alone
    Erase();
    Draw();
}
