// The POSIX half of the requests to stop: signal handlers.

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "driver/stop_signals.h"

namespace {

// Set from a signal handler, on whichever thread it runs.
std::atomic<int> stopSignal{0};
static_assert(ATOMIC_INT_LOCK_FREE == 2, "a handler may only touch lock-free atomics");

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnStopSignal(int signal) { stopSignal.store(signal); }

}  // namespace

void CatchStopSignals() {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
  // Interrupted calls go on: nothing waits for a signal, the flag is looked
  // at between files.
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnStopSignal;
  for (int signal : kStopSignals) {
    struct sigaction previous = {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

bool StopRequested() { return stopSignal.load() != 0; }

void EndAsStopRequestWould() {
  const int signal = stopSignal.load();
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);  // Not reached: the signal ends the process.
}
