// The POSIX half of living within the process's limits.

#include <signal.h>
#include <sys/resource.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "xmltr/process_limits.h"

void AdaptToProcessLimits() {
  // EFBIG from the write instead of the signal.
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &action, nullptr);

#if defined(__GLIBC__)
  // A thread's own heap (glibc's arena) reserves 64 MiB up front; where that
  // cannot be had, each of its allocations becomes a mapping of its own, and a
  // table of a megabyte no longer fits in 64 MiB.
  rlimit space = {};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
    mallopt(M_ARENA_MAX, 1);
  }
#endif
}
