#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "log/log_platform.h"

uint64_t LogSystemTimeUs() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // 100-nanosecond ticks since 1601 to microseconds since 1970.
  return ticks / 10 - 11644473600000000u;
}

uint32_t LogThreadId() { return static_cast<uint32_t>(GetCurrentThreadId()); }

bool LogLocalTime(time_t seconds, struct tm* local) {
  if (localtime_s(local, &seconds) == 0) return true;
  std::memset(local, 0, sizeof *local);
  return false;
}

void LogSetTimeZoneForTesting(const char* zone) {
  // An empty value removes the variable.
  _putenv_s("TZ", zone != nullptr ? zone : "");
  _tzset();
}
