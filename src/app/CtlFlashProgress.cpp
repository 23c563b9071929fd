/*
 * Draws the flash download bar. On a terminal it is one line rewritten after a carriage return;
 * elsewhere it prints a new line only when the percentage enters a new tenth. A status line, or a
 * new range, first closes any open bar, so text never lands on the bar's line.
 */
#include "app/CtlFlashProgress.h"

#include "app/CtlCommand.h"

#include <cstdio>
#include <unistd.h>

namespace {
constexpr int kBarWidth = 40;
}

CFlashProgress::CFlashProgress() : m_bTerminal(::isatty(STDOUT_FILENO)) {}

void CFlashProgress::Print(const QString& line) {
    EndBar();
    CtlOut(line);
}

// Ranges of one (the set-up steps) carry no bar worth drawing.
void CFlashProgress::Draw() {
    if (m_nRange <= 1) return;
    // For example, position 150 of range 600 gives 25 percent, so 10 of the 40 cells are '#'. The
    // 64-bit product keeps large positions from overflowing.
    const int percent = int(qint64(m_nPos) * 100 / m_nRange);
    // The m_nShown >= 0 test lets the first bar after EndBar print even off a terminal.
    if (percent == m_nShown || (!m_bTerminal && percent / 10 == m_nShown / 10 && m_nShown >= 0))
        return;
    m_nShown = percent;
    const int filled = percent * kBarWidth / 100;
    const QString bar =
        QStringLiteral("  [%1%2] %3%")
            .arg(QString(filled, QLatin1Char('#')), QString(kBarWidth - filled, QLatin1Char('.')))
            .arg(percent, 3);
    if (m_bTerminal) {
        std::fprintf(stdout, "\r%s", bar.toLocal8Bit().constData());
        std::fflush(stdout);
    } else {
        CtlOut(bar);
    }
}

void CFlashProgress::EndBar() {
    // On a terminal the bar has no trailing newline, so closing it adds one.
    if (m_nShown >= 0 && m_bTerminal) std::fputs("\n", stdout);
    m_nShown = -1;
}
