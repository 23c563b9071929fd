/*
 * Holds the option parser, the help text and the application that joins one boot engine to one
 * paced pseudo-terminal. Parse fills a config, and Start builds the engine from it, opens the
 * terminal, wires bytes both ways, makes the optional link and then prints the READY line. Lines
 * on stdin ask for a dump or an exit. SIGTERM and SIGINT reach the event loop through a socket
 * pair, dump and quit. Dump writes the flash image and the log under the dump prefix.
 */
#include "BootSimApp.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The handler only writes one byte to this pair, which is safe inside a signal handler; the event
// loop does the rest.
int g_signalPipe[2] = {-1, -1};

void OnTerm(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}
} // namespace

QString BootSimHelp() {
    QString rows;
    for (const SBootRow& row : BootRows())
        rows += "  " + row.m_strName + "\n";
    return QStringLiteral(
               "usage: pq47-bootsim --device NAME [--link PATH] [--dump PREFIX] [--pace BAUD]\n"
               "                    [--fault NAME[@N]]... [--drop-byte N]\n\n"
               "A microcontroller's boot loader on a pseudo-terminal; prints \"READY "
               "<terminal>\".\n"
               "Faults: %1 (N: the occurrence hit, 1 = the first).\n\nDevices:\n")
               .arg(CBootFaults::Names().join(", ")) +
           rows;
}

bool BootSimParse(const QStringList& args, CBootSimApp::SConfig* pConfig, QString* pstrError) {
    for (int i = 1; i < args.size(); ++i) {
        const QString option = args[i];
        // Every option takes a value, so a trailing option with nothing after it is an error.
        if (i + 1 >= args.size()) {
            *pstrError = option + " needs a value";
            return false;
        }
        const QString value = args[++i];
        if (option == "--device") {
            pConfig->m_strDevice = value;
        } else if (option == "--link") {
            pConfig->m_strLink = value;
        } else if (option == "--dump") {
            pConfig->m_strDump = value;
        } else if (option == "--pace") {
            pConfig->m_nPaceBaud = value.toInt();
        } else if (option == "--drop-byte") {
            pConfig->m_llDropByte = value.toLongLong();
        } else if (option == "--fault") {
            if (!pConfig->m_faults.Add(value)) {
                *pstrError = "unknown fault " + value;
                return false;
            }
        } else {
            *pstrError = "unknown option " + option;
            return false;
        }
    }
    // A missing --device leaves the name empty, which fails here. Later options override earlier
    // ones, except --fault, which adds up.
    if (!FindBootRow(pConfig->m_strDevice)) {
        *pstrError = "unknown device \"" + pConfig->m_strDevice + "\"";
        return false;
    }
    return true;
}

CBootSimApp::CBootSimApp(SConfig config)
    : m_config(std::move(config)), m_pty(m_config.m_nPaceBaud) {}

CBootSimApp::~CBootSimApp() {
    if (!m_config.m_strLink.isEmpty()) QFile::remove(m_config.m_strLink);
}

bool CBootSimApp::Start(QString* pstrError) {
    // FindBootRow cannot be null here, because BootSimParse succeeded before Start was called.
    m_pEngine = MakeBootEngine(*FindBootRow(m_config.m_strDevice), m_config.m_faults);
    if (!m_pty.Open(pstrError)) return false;
    m_pty.DropByte(m_config.m_llDropByte);
    m_pty.m_receive = [this](quint8 byte) { m_pEngine->Feed(byte); };
    m_pEngine->m_send = [this](const QByteArray& bytes) { m_pty.Send(bytes); };
    // STARTED is flushed at once so a parent reading the pipe sees it when it happens.
    m_pEngine->m_onStarted = [] { std::fputs("STARTED\n", stdout), std::fflush(stdout); };
    if (!m_config.m_strLink.isEmpty()) {
        QFile::remove(m_config.m_strLink);
        // Any old file at the link path is removed first, because QFile::link does not overwrite.
        if (!QFile::link(m_pty.SlavePath(), m_config.m_strLink)) {
            *pstrError = "cannot make the link " + m_config.m_strLink;
            return false;
        }
    }
    m_pStdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_pStdin, &QSocketNotifier::activated, this, &CBootSimApp::OnStdin);
    WatchSignals();
    // READY comes last, so the link and the stdin and signal watchers already exist when the
    // parent reads it.
    std::printf("READY %s\n", qPrintable(m_pty.SlavePath()));
    std::fflush(stdout);
    return true;
}

void CBootSimApp::WatchSignals() {
    // If the pair cannot be made, no handlers are installed and the signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return;
    std::signal(SIGTERM, OnTerm);
    std::signal(SIGINT, OnTerm);
    m_pSignal = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_pSignal, &QSocketNotifier::activated, this, [this] {
        Dump();
        QCoreApplication::quit();
    });
}

void CBootSimApp::OnStdin() {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // End of file or a read error on stdin quits the program.
    if (n <= 0) {
        m_pStdin->setEnabled(false); // the parent is gone: end
        QCoreApplication::quit();
        return;
    }
    const QByteArray text(buffer, int(n));
    // The words are matched anywhere in a chunk of up to 256 bytes; when both arrive together, the
    // dump happens before the quit.
    if (text.contains("dump")) {
        Dump();
        std::puts("DUMPED");
        std::fflush(stdout);
    }
    if (text.contains("quit")) QCoreApplication::quit();
}

void CBootSimApp::Dump() {
    if (m_config.m_strDump.isEmpty()) return;
    QFile flash(m_config.m_strDump + ".flash");
    if (flash.open(QIODevice::WriteOnly | QIODevice::Truncate)) flash.write(m_pEngine->Flash());
    QFile log(m_config.m_strDump + ".log");
    // The log ends with a "BYTES in out" line that gives the pseudo-terminal's counters.
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        log.write((m_pEngine->Log().join('\n') +
                   QStringLiteral("\nBYTES %1 %2\n").arg(m_pty.BytesIn()).arg(m_pty.BytesOut()))
                      .toUtf8());
}
