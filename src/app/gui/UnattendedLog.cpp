/*
 * Writes each line of an unattended run to standard error and appends it, timestamped, to
 * Sync.log. It also filters Qt's message output down to the program's categories.
 * CUnattendedProgress passes every call on to the display it wraps and logs only some of them. It
 * keeps the last line-0 text, the pending stage text and the Units already announced, so repeats
 * are dropped and each stage is written once, before the next line or the final status.
 */
#include "app/gui/UnattendedLog.h"

#include "platform/AppValues.h"
#include "platform/W32Format.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>

CUnattendedLog::CUnattendedLog(const QString& dataDir)
    : m_strPath(QDir(dataDir.isEmpty() ? QStringLiteral(".") : dataDir).filePath(FileName())) {}

void CUnattendedLog::Write(const QString& text) const {
    const QByteArray caption = CAppValues::Get().m_strAppName.toLocal8Bit();
    std::fprintf(stderr, "%s: %s\n", caption.constData(),
                 W32Printable(text, true).toLocal8Bit().constData());
    std::fflush(stderr);
    // The file is opened afresh for each line. When it cannot be opened, the line has still
    // reached standard error.
    QFile log(m_strPath);
    if (!log.open(QIODevice::Append | QIODevice::Text)) return;
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') +
                         W32Printable(text) + QLatin1Char('\n');
    log.write(line.toUtf8());
}

namespace {
// The handler in place before ours, kept so that the messages let through reach it.
QtMessageHandler g_previous = nullptr;

void OwnLinesOnly(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // A message without a category counts as having an empty one, so it is dropped unless it is
    // fatal.
    const QLatin1String category(context.category ? context.category : "");
    // A fatal message still says why the program ends.
    if ((type == QtFatalMsg || category.startsWith(QLatin1String("pq47."))) && g_previous)
        g_previous(type, context, text);
}
} // namespace

void KeepStderrToOwnLines() {
    QtMessageHandler previous = qInstallMessageHandler(OwnLinesOnly);
    // Installing twice would return OwnLinesOnly itself, and keeping that would make the handler
    // call itself.
    if (previous != OwnLinesOnly) g_previous = previous;
}

CUnattendedProgress::CUnattendedProgress(std::unique_ptr<CW32Progress> shown,
                                         const CUnattendedLog& log)
    : m_pShown(std::move(shown)), m_log(log) {}

CUnattendedProgress::~CUnattendedProgress() = default;

void CUnattendedProgress::SetTitle(const QString& text) {
    m_pShown->SetTitle(text);
    m_log.Write(text);
}

void CUnattendedProgress::SetLine(int line, const QString& text) {
    m_pShown->SetLine(line, text);
    if (line == 1) {
        m_strStage = text;
        return;
    }
    // Other lines, and a repeat of the last line-0 text, are not logged.
    if (line != 0 || text == m_strLine) return;
    m_strLine = text;
    WriteStage();
    m_log.Write(text);
}

void CUnattendedProgress::AddEvent(const QString& text) {
    m_pShown->AddEvent(text);
    m_log.Write(text);
}

void CUnattendedProgress::Finish(const QString& text, bool failed, int waitMs) {
    WriteStage();
    // Only the first line of the final text is logged, prefixed with FAILED: when the run failed.
    m_log.Write((failed ? QStringLiteral("FAILED: ") : QString()) +
                text.section(QLatin1Char('\n'), 0, 0));
    m_pShown->Finish(text, failed, waitMs);
}

void CUnattendedProgress::UnitStage(int unit, const QString& name, const QString& stage) {
    m_pShown->UnitStage(unit, name, stage);
    // Only the first stage report of each Unit is logged.
    if (m_units.contains(unit)) return;
    m_units.insert(unit, name);
    m_log.Write(QStringLiteral("Synchronising Unit ") + name);
}

void CUnattendedProgress::UnitOutcome(int unit, const QString& outcome, bool failed) {
    m_pShown->UnitOutcome(unit, outcome, failed);
    // The name comes from the Unit's first stage report; a Unit that never reported one logs an
    // empty name.
    m_log.Write(
        QStringLiteral("Unit %1: %2%3")
            .arg(m_units.value(unit), failed ? QStringLiteral("FAILED: ") : QString(), outcome));
}

void CUnattendedProgress::WriteStage() {
    // Clearing the stage after writing it means each stage is written at most once.
    if (m_strStage.isEmpty()) return;
    m_log.Write(QStringLiteral("  ") + m_strStage);
    m_strStage.clear();
}
