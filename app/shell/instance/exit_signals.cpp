/*
 * Carries signals out of the handler through a non-blocking pipe, so that received is emitted from
 * ordinary event-loop code. The pipe is shared by the whole process, and the object that opened it
 * owns it along with the handlers.
 */
#include "app/shell/instance/exit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace vorla {

namespace {

constexpr std::array<int, 3> kExitSignals{SIGTERM, SIGHUP, SIGINT};
int pipeEnds[2] = {-1, -1};  // one set of handlers per process

void onSignal(int number) {
    // The handler can interrupt code that is about to read errno, and write may change it.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe drops the byte: an exit is on its way already.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

}  // namespace

ExitSignals::ExitSignals(QObject* parent) : QObject(parent) {
    // A second object finds the pipe open and stays without a notifier, so its destructor leaves
    // the first one's handlers alone.
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ExitSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kExitSignals) sigaction(number, &action, nullptr);
}

ExitSignals::~ExitSignals() {
    if (!notifier_) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Handlers are reset before the pipe closes, so onSignal cannot write to a closed or reused
    // descriptor.
    for (int number : kExitSignals) sigaction(number, &action, nullptr);
    notifier_.reset();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void ExitSignals::readPipe() {
    unsigned char bytes[16];
    ssize_t got = 0;
    // Once the pipe is empty, the non-blocking read returns -1 and ends the loop.
    while ((got = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < got; ++i) emit received(bytes[i]);
}

}  // namespace vorla
