/*
 * Runs the Unit simulator as a child process and reads its standard output line by line. Start
 * puts the bridge folder in the child's environment and points its state file into the private
 * folder. It then waits for ALL READY, turning each READY line it passes into an SUnit. State asks
 * for a fresh state file with SIGUSR1 and waits for the matching STATE announcement, Unplug sends
 * commands on standard input, and Stop and the destructor end the process. Every wait goes through
 * WaitForLine, which consumes and drops output lines that do not start with the prefix it seeks.
 */
#include "common/UnitSim.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

CUnitSim::CUnitSim() = default;

// Gives the simulator three seconds to end on SIGTERM before killing it, so a test that fails
// early leaves no child running.
CUnitSim::~CUnitSim() {
    if (IsRunning()) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) m_process.kill();
        m_process.waitForFinished(1000);
    }
}

// A PQ47_UNITSIM setting wins over the path built in at compile time, which wins over the test
// binary folder.
QString CUnitSim::ExecutablePath() {
    const QString strOverride = qEnvironmentVariable("PQ47_UNITSIM");
    if (!strOverride.isEmpty()) return strOverride;
#ifdef PQ47_UNITSIM_PATH
    return QStringLiteral(PQ47_UNITSIM_PATH);
#else
    return qEnvironmentVariable("PQ47_TEST_BIN") + "/tools/unitsim/pq47-unitsim";
#endif
}

const CUnitSim::SUnit* CUnitSim::FindUnit(quint32 dwSerial) const {
    for (const SUnit& unit : m_units)
        if (unit.m_dwSerial == dwSerial) return &unit;
    return nullptr;
}

// Moves each complete line into m_lines and keeps a partial last line in m_pending for the next
// call. It then consumes queued lines in order until one starts with the prefix. Earlier lines are
// dropped, except that each READY line is first parsed into m_units.
bool CUnitSim::TakeLine(const QString& strPrefix, QString* pstrLine) {
    m_pending += m_process.readAllStandardOutput();
    for (qsizetype nEnd; (nEnd = m_pending.indexOf('\n')) >= 0;) {
        m_lines.append(QString::fromUtf8(m_pending.left(nEnd)).trimmed());
        m_pending.remove(0, nEnd + 1);
    }
    while (!m_lines.isEmpty()) {
        const QString strLine = m_lines.takeFirst();
        if (strLine.startsWith(QLatin1String("READY "))) {
            SUnit unit;
            for (const QString& strPart : strLine.split(' ', Qt::SkipEmptyParts)) {
                const QString strValue = strPart.section('=', 1);
                // A value of "-" means the Unit lacks that interface and is stored empty; the
                // bridge keeps its raw value, and a bare word other than READY is the serial.
                const QString strShown = strValue == QLatin1String("-") ? QString() : strValue;
                if (strPart.startsWith(QLatin1String("usb=")))
                    unit.m_strPty = strShown;
                else if (strPart.startsWith(QLatin1String("http=")))
                    unit.m_strHttp = strShown;
                else if (strPart.startsWith(QLatin1String("bridge=")))
                    unit.m_strBridge = strValue;
                else if (strPart != QLatin1String("READY"))
                    unit.m_strSerial = strPart;
            }
            // toUInt gives 0 for a serial that is not a number.
            unit.m_dwSerial = unit.m_strSerial.toUInt();
            m_units.append(unit);
        }
        if (strLine.startsWith(strPrefix)) {
            *pstrLine = strLine;
            return true;
        }
    }
    return false;
}

bool CUnitSim::WaitForLine(const QString& strPrefix, int nTimeoutMs, QString* pstrLine) {
    const QDeadlineTimer deadline(nTimeoutMs);
    while (!TakeLine(strPrefix, pstrLine)) {
        if (!IsRunning() || deadline.hasExpired()) {
            m_strError =
                QStringLiteral("no \"%1\" from the simulator: %2")
                    .arg(strPrefix, QString::fromLocal8Bit(m_process.readAllStandardError()));
            return false;
        }
        // The 1 ms floor keeps the wait from being given zero or a negative time, which
        // waitForReadyRead would take as no wait or as waiting forever.
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

bool CUnitSim::Start(const QStringList& args, int nTimeoutMs) {
    if (!m_dir.isValid()) {
        m_strError = QStringLiteral("no temporary folder");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PQ47_VIRTUAL_USB_DIR", UsbDir());
    m_process.setProcessEnvironment(env);
    // --state-out comes first, so the state file lands in the private folder, and the caller's
    // arguments follow it.
    m_process.start(ExecutablePath(),
                    QStringList{"--state-out", m_dir.filePath("state.json")} + args);
    if (!m_process.waitForStarted(nTimeoutMs)) {
        m_strError = QStringLiteral("cannot start %1").arg(ExecutablePath());
        return false;
    }
    QString strLine;
    return WaitForLine(QStringLiteral("ALL READY"), nTimeoutMs, &strLine);
}

bool CUnitSim::StartScenario(const QJsonObject& scenario, const QStringList& args, int nTimeoutMs) {
    QFile file(m_dir.filePath("scenario.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(scenario).toJson()) < 0) {
        m_strError = QStringLiteral("cannot write the scenario");
        return false;
    }
    file.close();
    return Start(QStringList{"--scenario", file.fileName()} + args, nTimeoutMs);
}

QJsonObject CUnitSim::ReadStateFile() {
    QFile file(m_dir.filePath("state.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        m_strError = QStringLiteral("no state file");
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject CUnitSim::State(int nTimeoutMs) {
    if (!IsRunning()) {
        m_strError = QStringLiteral("the simulator is not running");
        return {};
    }
    ::kill(static_cast<pid_t>(m_process.processId()), SIGUSR1);
    // Each write is announced as "STATE <n>"; wait for the one this request caused.
    QString strLine;
    do {
        if (!WaitForLine(QStringLiteral("STATE "), nTimeoutMs, &strLine)) return {};
    } while (strLine.mid(6).toInt() <= m_nStateSequence);
    m_nStateSequence = strLine.mid(6).toInt();
    return ReadStateFile();
}

// An index past the last Unit, or a failed State call, gives an empty object.
QJsonObject CUnitSim::UnitState(int nIndex, int nTimeoutMs) {
    return State(nTimeoutMs).value("units").toArray().at(nIndex).toObject();
}

// Each command is one line on the simulator's standard input and is confirmed by its own reply
// line.
bool CUnitSim::Unplug(bool bOut, int nTimeoutMs) {
    m_process.write(bOut ? "unplug\n" : "replug\n");
    QString strLine;
    return WaitForLine(bOut ? QStringLiteral("UNPLUGGED") : QStringLiteral("REPLUGGED"), nTimeoutMs,
                       &strLine);
}

QJsonObject CUnitSim::Stop(int nTimeoutMs) {
    // When the simulator has already ended, returns what it last wrote to the state file.
    if (!IsRunning()) return ReadStateFile();
    m_process.terminate();
    if (!m_process.waitForFinished(nTimeoutMs)) {
        m_strError = QStringLiteral("the simulator did not stop");
        m_process.kill();
        m_process.waitForFinished(1000);
        return {};
    }
    return ReadStateFile();
}

// Binds a loopback socket to port 0 so the kernel chooses an unused port, reads that port back
// with getsockname and closes the socket. Returns 0 if the socket cannot be made or bound.
quint16 PickFreeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t nLength = sizeof addr;
    quint16 wPort = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLength) == 0)
        wPort = ntohs(addr.sin_port);
    ::close(fd);
    return wPort;
}
