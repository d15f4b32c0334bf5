#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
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

namespace {

// Bumped when the time zone changes, so that no thread keeps a conversion
// made in the zone before.
std::atomic<uint32_t> zoneChanges{0};

// The last second this thread converted: lines come many to a second.
struct TLastLocalTime {
  bool valid = false;
  uint32_t zoneChanges = 0;
  time_t seconds = 0;
  struct tm local = {};
};
thread_local TLastLocalTime lastLocalTime;

}  // namespace

bool LogLocalTime(time_t seconds, struct tm* local) {
  TLastLocalTime& last = lastLocalTime;
  const uint32_t changes = zoneChanges.load(std::memory_order_acquire);
  if (last.valid && last.seconds == seconds && last.zoneChanges == changes) {
    *local = last.local;
    return true;
  }
  if (localtime_r(&seconds, local) == nullptr) {
    std::memset(local, 0, sizeof *local);
    return false;
  }
  last.valid = true;
  last.zoneChanges = changes;
  last.seconds = seconds;
  last.local = *local;
  return true;
}

void LogSetTimeZoneForTesting(const char* zone) {
  if (zone != nullptr) {
    setenv("TZ", zone, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  zoneChanges.fetch_add(1, std::memory_order_release);
}

size_t LogConsoleLine(char* line, size_t size) {
  (void)line;
  return size;
}
