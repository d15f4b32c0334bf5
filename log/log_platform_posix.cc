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

uint32_t LogThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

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
