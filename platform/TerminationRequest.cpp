#include "TerminationRequest.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace varnholt {

namespace {

int WriteEnd = -1;
volatile std::sig_atomic_t LastSignal = 0;
std::atomic<void (*)(int)> Hook{nullptr};
static_assert(std::atomic<void (*)(int)>::is_always_lock_free);

void OnRequest(int Signal) {
    // Only what is safe in a signal handler: a flag, and one write to a non-blocking pipe.
    LastSignal = Signal;
    if (const auto Call = Hook.load())
        Call(Signal);
    const int Saved = errno;
    const char Byte = 1;
    (void)!::write(WriteEnd, &Byte, 1);
    errno = Saved;
}

} // namespace

int WatchTerminationRequests() {
    static int ReadEnd = -1;
    if (ReadEnd >= 0)
        return ReadEnd;
    int Ends[2];
    if (::pipe2(Ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return -1;
    ReadEnd = Ends[0];
    WriteEnd = Ends[1];
    struct sigaction Action {};
    Action.sa_handler = OnRequest;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    for (int Signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(Signal, &Action, nullptr);
    return ReadEnd;
}

void SetTerminationHook(void (*Call)(int Signal)) {
    Hook.store(Call);
}

int TerminationSignal() {
    return LastSignal;
}

int TakeTerminationRequests(int Handle) {
    int Count = 0;
    char Bytes[64];
    for (ssize_t Got; (Got = ::read(Handle, Bytes, sizeof Bytes)) > 0;)
        Count += static_cast<int>(Got);
    return Count;
}

} // namespace varnholt
