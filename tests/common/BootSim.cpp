/*
 * Drives a boot-loader simulator run as a child process through line-based commands on its
 * standard streams. Start launches it with a device and a dump path inside a private temporary
 * folder and waits for a READY line that carries the port. Every read goes through WaitForLine,
 * which keeps partial lines in m_pending and sets m_bStarted from any STARTED line it passes, even
 * while it waits for some other line. Dump asks for a dump and then reads the flash image and the
 * request log from files in that folder. The destructor sends quit and kills the process if it
 * lingers.
 */
#include "common/BootSim.h"

#include <QDeadlineTimer>
#include <QFile>

CBootSim::~CBootSim() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.write("quit\n");
    // Allows three seconds for quit, then kills the process and waits once more so that it is
    // reaped.
    if (!m_process.waitForFinished(3000)) m_process.kill();
    m_process.waitForFinished(1000);
}

QString CBootSim::ExecutablePath() {
#ifdef PQ47_BOOTSIM_PATH
    return QStringLiteral(PQ47_BOOTSIM_PATH);
#else
    return qEnvironmentVariable("PQ47_TEST_BIN") + "/tools/bootsim/pq47-bootsim";
#endif
}

bool CBootSim::Start(const QString& device, const QStringList& args, int nTimeoutMs) {
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(ExecutablePath(),
                    QStringList{"--device", device, "--dump", m_dir.filePath("dump")} + args);
    QByteArray line;
    if (!WaitForLine("READY ", nTimeoutMs, &line)) return false;
    // mid(6) skips the six characters of "READY ".
    m_strPort = QString::fromLocal8Bit(line.mid(6).trimmed());
    return true;
}

bool CBootSim::WaitForLine(const QByteArray& prefix, int nTimeoutMs, QByteArray* pLine) {
    const QDeadlineTimer deadline(nTimeoutMs);
    for (;;) {
        m_pending += m_process.readAllStandardOutput();
        // Lines before the one that matches are consumed and dropped; only the STARTED flag
        // survives them.
        for (qsizetype end; (end = m_pending.indexOf('\n')) >= 0;) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (line.startsWith("STARTED")) m_bStarted = true;
            if (line.startsWith(prefix)) {
                if (pLine) *pLine = line;
                return true;
            }
        }
        if (m_process.state() == QProcess::NotRunning) break;
        if (deadline.hasExpired()) break;
        // qMax keeps the wait positive, since waitForReadyRead treats -1 as waiting forever.
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    m_strError = "no \"" + QString::fromLatin1(prefix) + "\" from the stand-in: " +
                 QString::fromLocal8Bit(m_process.readAllStandardError());
    return false;
}

bool CBootSim::Dump(int nTimeoutMs) {
    m_process.write("dump\n");
    if (!WaitForLine("DUMPED", nTimeoutMs)) return false;
    QFile flash(m_dir.filePath("dump.flash"));
    QFile log(m_dir.filePath("dump.log"));
    if (!flash.open(QIODevice::ReadOnly) || !log.open(QIODevice::ReadOnly)) return false;
    m_flash = flash.readAll();
    m_log = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    return true;
}

bool CBootSim::Started() {
    // With a zero timeout this only drains output that has already arrived, so that a STARTED line
    // updates the flag; its result is ignored.
    WaitForLine("\x01", 0);
    return m_bStarted;
}
