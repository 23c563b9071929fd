/*
 * Runs a set of simulated Units. Start() builds each Unit from its JSON description, starts its
 * pseudo-terminal and HTTP endpoint, rejects repeated serials or bridges, and then announces every
 * device on standard output. POSIX signals reach the event loop through a socket pair written by
 * the handler: SIGUSR1 writes a state snapshot, and SIGTERM and SIGINT quit. Lines on standard
 * input unplug or replug the USB side of every device, and the end of input quits. Shutdown() acts
 * only once, can write a final state, and stops every device.
 */
#include "Q47SimApp.h"

#include "Q47SimBuild.h"
#include "Q47SimDevice.h"
#include "Q47SimState.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Shared by the signal handler, which writes to end 1, and OnSignal, which reads end 0; both stay
// -1 until WatchSignals creates the pair.
int s_afdSignal[2] = {-1, -1};

void OnPosixSignal(int nSignal) {
    const char ch = static_cast<char>(nSignal);
    // Only write() runs in the handler, since it is async-signal-safe; the signal number travels
    // as a single byte.
    [[maybe_unused]] const ssize_t n = ::write(s_afdSignal[1], &ch, 1);
}

void PrintLine(const QString& strLine) {
    std::fputs(strLine.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    // Each line is flushed so that a reader on a pipe sees READY and STATE lines at once.
    std::fflush(stdout);
}
} // namespace

CQ47SimApp::CQ47SimApp(SQ47SimConfig config) : m_config(std::move(config)) {}

CQ47SimApp::~CQ47SimApp() {
    Shutdown();
}

bool CQ47SimApp::StartUnit(const QJsonObject& description, QString* pstrError) {
    SQ47SimUnitPlan plan;
    if (!Q47Sim::BuildUnit(description, &plan, pstrError)) return false;
    // Only m_pUnit and m_faults are moved out of plan below; the other fields remain readable
    // afterwards.
    const bool bUsb = plan.m_bUsb;
    auto pDevice = std::make_unique<CQ47SimDevice>(std::move(plan.m_pUnit),
                                                   std::move(plan.m_faults), plan.m_nPaceBaud);
    // On failure the device has not been stored yet, so it is destroyed when this function
    // returns.
    if (bUsb && !pDevice->StartPty(m_config.m_strUsbDir, pstrError)) return false;
    if (!plan.m_strHttpAddress.isEmpty() &&
        !pDevice->StartHttp(plan.m_strHttpAddress, plan.m_wHttpPort, pstrError))
        return false;
    m_devices.push_back(std::move(pDevice));
    return true;
}

bool CQ47SimApp::Start(QString* pstrError) {
    QSet<quint32> serials;
    QSet<QString> bridges;
    for (const QJsonObject& description : m_config.m_units) {
        if (!StartUnit(description, pstrError)) return false;
        const SQ47SimUnit& unit = m_devices.back()->Unit();
        // A serial or bridge already seen fails the start, for example a second Unit with the
        // first Unit's serial; by this point StartUnit has already added that device to m_devices.
        if (serials.contains(unit.m_dwSerial) || bridges.contains(unit.m_strBridge)) {
            *pstrError = QStringLiteral("two Units share serial %1 or bridge %2")
                             .arg(unit.SerialText(), unit.m_strBridge);
            return false;
        }
        serials.insert(unit.m_dwSerial);
        bridges.insert(unit.m_strBridge);
    }
    // Watching begins only after every Unit has started, so ALL READY follows all the READY lines.
    WatchSignals();
    WatchStdin();
    for (const auto& pDevice : m_devices) {
        const QString strUsb = pDevice->PtyPath();
        const QString strHttp = pDevice->HttpAddress();
        PrintLine(QStringLiteral("READY %1 usb=%2 http=%3 bridge=%4")
                      .arg(pDevice->Unit().SerialText(), strUsb.isEmpty() ? "-" : strUsb,
                           strHttp.isEmpty() ? "-" : strHttp, pDevice->Unit().m_strBridge));
    }
    PrintLine(QStringLiteral("ALL READY"));
    return true;
}

void CQ47SimApp::WatchSignals() {
    // Without the socket pair no handler is installed, so SIGTERM and SIGINT keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_afdSignal) != 0) return;
    m_pSignalNotifier = new QSocketNotifier(s_afdSignal[0], QSocketNotifier::Read, this);
    connect(m_pSignalNotifier, &QSocketNotifier::activated, this, &CQ47SimApp::OnSignal);
    struct sigaction action {};
    action.sa_handler = OnPosixSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART restarts system calls the signal interrupts, so they do not fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // With SIGPIPE ignored, a write to a closed pipe or socket returns an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
}

void CQ47SimApp::WatchStdin() {
    // Only a pipe, socket or terminal can close; /dev/null or a file would end us at once.
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0 ||
        !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || ::isatty(STDIN_FILENO)))
        return;
    m_pStdinNotifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_pStdinNotifier, &QSocketNotifier::activated, this, [this] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // On end of input or a read error the notifier is disabled so that it stops firing on the
        // spent descriptor, and the loop quits.
        if (n <= 0) {
            m_pStdinNotifier->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        m_stdin.append(buffer, static_cast<int>(n));
        // Complete lines are taken out one at a time, and a partial line waits in m_stdin for its
        // newline; "unpl" followed by "ug\n" gives one unplug.
        for (qsizetype nEnd; (nEnd = m_stdin.indexOf('\n')) >= 0;) {
            const QByteArray line = m_stdin.left(nEnd).trimmed();
            m_stdin.remove(0, nEnd + 1);
            OnCommand(line);
        }
    });
}

// "unplug" and "replug": every Unit's USB cable out and in again.
void CQ47SimApp::OnCommand(const QByteArray& line) {
    // Any other line, including an empty one, is ignored and gets no reply.
    if (line != "unplug" && line != "replug") return;
    for (const auto& pDevice : m_devices)
        pDevice->Unplug(line == "unplug");
    PrintLine(line == "unplug" ? QStringLiteral("UNPLUGGED") : QStringLiteral("REPLUGGED"));
}

void CQ47SimApp::OnSignal() {
    char ch = 0;
    // One byte is read per call; while more bytes wait, the notifier fires again.
    if (::read(s_afdSignal[0], &ch, 1) != 1) return;
    if (ch == SIGUSR1)
        WriteState();
    else
        QCoreApplication::quit();
}

void CQ47SimApp::WriteState() {
    QJsonArray units;
    for (const auto& pDevice : m_devices)
        units.append(Q47Sim::StateOf(*pDevice));
    // The sequence is raised before each snapshot, so the first one is 1 and readers can tell
    // snapshots apart.
    const QJsonObject state{{"sequence", ++m_nStateSequence}, {"units", units}};
    // With no output path the whole state goes on one compact STATE line; otherwise only the
    // sequence number is printed.
    if (m_config.m_strStateOut.isEmpty()) {
        PrintLine(QStringLiteral("STATE ") +
                  QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact)));
        return;
    }
    // Written aside and renamed, so a reader never sees half a file.
    QSaveFile file(m_config.m_strStateOut);
    // If the file cannot be opened, nothing is written, but the STATE line is still printed.
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(state).toJson(QJsonDocument::Indented));
        file.commit();
    }
    PrintLine(QStringLiteral("STATE %1").arg(m_nStateSequence));
}

void CQ47SimApp::Shutdown(bool bWriteState) {
    // m_bDown makes repeat calls do nothing, so the destructor's Shutdown after an explicit one
    // neither writes state again nor stops the devices a second time.
    if (m_bDown) return;
    m_bDown = true;
    if (bWriteState) WriteState();
    for (const auto& pDevice : m_devices)
        pDevice->Stop();
}
