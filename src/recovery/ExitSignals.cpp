/*
 * Carries exit signals from the handler into the event loop over a socket pair: the handler writes
 * the signal's number as one byte, and a notifier on the other end reads it and calls FOnSignal.
 * The pair and the former handlers are shared by the whole process, so only one TExitSignals may
 * exist at a time.
 */
#include "recovery/ExitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write to a descriptor: the event loop reads the signal from the other
// end of the pair.
int Pair[2] = {-1, -1};
constexpr int Signals[] = {SIGTERM, SIGHUP, SIGINT};
struct sigaction Former[std::size(Signals)];

extern "C" void OnExitSignal(int signal) {
    // The handler can interrupt code that is about to read errno, which write() may change.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(Pair[0], &byte, 1);
    errno = saved;
}

} // namespace

TExitSignals::TExitSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), FOnSignal(std::move(onSignal)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, Pair) != 0) {
        Pair[0] = Pair[1] = -1;
        return; // the signals keep their usual effect
    }
    FNotifier = new QSocketNotifier(Pair[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte;
        // Reads until the non-blocking socket is empty, since several signals may be waiting
        // behind one notification.
        while (::read(Pair[1], &byte, 1) == 1)
            FOnSignal(byte);
    });
    for (size_t i = 0; i < std::size(Signals); ++i) {
        struct sigaction action {};
        action.sa_handler = OnExitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(Signals[i], &action, &Former[i]);
    }
}

TExitSignals::~TExitSignals() {
    if (Pair[0] < 0)
        return;
    // The former handlers return before the descriptors close; otherwise a late signal would write
    // to a closed or reused one.
    for (size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], &Former[i], nullptr);
    delete FNotifier;
    ::close(Pair[0]);
    ::close(Pair[1]);
    Pair[0] = Pair[1] = -1;
}
