// The POSIX half of the requests to stop: signal handlers.

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "xmltr/stop_signals.h"

namespace {

// Set from a signal handler, on whichever thread it runs.
std::atomic<int> stopSignal{0};
static_assert(ATOMIC_INT_LOCK_FREE == 2, "a handler may only touch lock-free atomics");

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Which of them CatchStopSignals caught; written before any thread starts.
bool caught[sizeof kStopSignals / sizeof kStopSignals[0]] = {};

void OnStopSignal(int signal) { stopSignal.store(signal); }

}  // namespace

void CatchStopSignals() {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
  // Interrupted calls go on: nothing waits for a signal, the flag is looked
  // at between files and between the chunks of a long read or write.
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnStopSignal;
  for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i) {
    struct sigaction previous = {};
    if (sigaction(kStopSignals[i], nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      continue;
    }
    caught[i] = sigaction(kStopSignals[i], &action, nullptr) == 0;
  }
}

void StopCatchingStopSignals() {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i) {
    if (caught[i]) sigaction(kStopSignals[i], &action, nullptr);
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
