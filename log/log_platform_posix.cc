#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "log/log_platform.h"

uint64_t LogSystemTimeUs() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

namespace {

// The calling thread's identifier once asked for, 0 before: a system call per
// log line is dear. A child process begins with its own, so fork forgets it
// in the thread that goes on in the child.
thread_local uint32_t threadId = 0;

void ForgetThreadId() { threadId = 0; }

}  // namespace

uint32_t LogThreadId() {
  if (threadId == 0) {
    [[maybe_unused]] static const int registered = pthread_atfork(nullptr, nullptr, ForgetThreadId);
    threadId = static_cast<uint32_t>(syscall(SYS_gettid));
  }
  return threadId;
}

bool LogLocalTime(time_t seconds, struct tm* local) {
  if (localtime_r(&seconds, local) != nullptr) return true;
  std::memset(local, 0, sizeof *local);
  return false;
}

void LogSetTimeZoneForTesting(const char* zone) {
  if (zone != nullptr) {
    setenv("TZ", zone, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}
