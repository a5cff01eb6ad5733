// The break handlers only take note; the services look at the note at
// their safe points. They are installed without SA_RESTART, so that a
// write held up by a full pipe or a stopped terminal returns at a break
// instead of keeping the program there.
#include "posix/breaks.h"

#include <csignal>
#include <initializer_list>
#include <unistd.h>

namespace platform::posix {
namespace {

volatile sig_atomic_t received = 0;

void on_break(int sig)
{
    if (received == 0)
        received = sig;
}

}  // namespace

void catch_breaks()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);

    struct sigaction note = {};
    note.sa_handler = on_break;
    sigemptyset(&note.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(sig, &note, nullptr);
    }
}

int break_received()
{
    return received;
}

void raise_again(int sig)
{
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
    ::_exit(128 + sig);
}

}  // namespace platform::posix
