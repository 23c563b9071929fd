// Ctrl+C and SIGTERM as a quit request: the handler only writes a byte to a socket pair, and the
// event loop turns it into W32RequestQuit(), so every wait ends and the run closes its Unit.
#include "platform/W32Wait.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_fds[2] = {-1, -1};
volatile sig_atomic_t g_caught = 0;

void OnQuitSignal(int signal) {
    if (g_caught) { // asked twice: end now, as the signal itself would
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_caught = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_fds[1], &byte, 1);
}
} // namespace

void W32CatchQuitSignals() {
    if (g_fds[0] >= 0 || !QCoreApplication::instance()) return;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) return;
    auto* notifier =
        new QSocketNotifier(g_fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte;
        [[maybe_unused]] const ssize_t got = read(g_fds[0], &byte, 1);
        W32RequestQuit();
    });
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
