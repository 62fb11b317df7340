// Ending a simulator run by hand on its first Ctrl+C or SIGTERM.
#pragma once

#include <csignal>

#include <pthread.h>

namespace NivoraSim {

// SIGINT and SIGTERM, blocked in the calling thread and so in every thread
// it starts afterwards: call it first in main. A handler and pause() lost the
// signal that came between the flag's test and the pause (or that a worker
// thread took), and the run needed a second one.
inline sigset_t BlockStopSignals()
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    return stop;
}

// Waits until one of the blocked signals is pending; one that came earlier
// (while the device was still starting) ends the wait at once.
inline int WaitForStopSignal(const sigset_t& stop)
{
    int signal = 0;
    while (sigwait(&stop, &signal) != 0) {
    }
    return signal;
}

}  // namespace NivoraSim
