#include <windows.h>

#include <atomic>
#include <cctype>
#include <cstdint>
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

namespace {

// The zone that a test set, as a fixed bias; the system's while none is set.
bool testZoneSet = false;
TIME_ZONE_INFORMATION testZone;
// Counts the test's changes of zone, which make earlier conversions stale.
std::atomic<int> zoneChanges{0};

int DayOfYear(const SYSTEMTIME& time) {
  static const int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int year = time.wYear;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDaysBefore[time.wMonth - 1] + time.wDay - 1 + (leap && time.wMonth > 2 ? 1 : 0);
}

}  // namespace

// The local time comes from the system's own zone, as other Windows programs
// take it: the C runtime's conversion would read TZ, in a form of its own.
bool LogLocalTime(time_t seconds, struct tm* local) {
  // Lines come many to a second: each thread keeps its last conversion.
  thread_local time_t lastSeconds = -1;
  thread_local int lastZone = -1;
  thread_local struct tm last;
  const int zone = zoneChanges.load();
  if (seconds >= 0 && seconds == lastSeconds && zone == lastZone) {
    *local = last;
    return true;
  }
  std::memset(local, 0, sizeof *local);
  if (seconds < 0) return false;
  // Seconds since 1970 to 100-nanosecond ticks since 1601.
  const uint64_t ticks = (static_cast<uint64_t>(seconds) + 11644473600u) * 10000000u;
  FILETIME utc;
  utc.dwLowDateTime = static_cast<DWORD>(ticks);
  utc.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  // The system's zone, with its rules for summer time, read once: asking for
  // it costs more than the rest of a log line (a round trip to the server
  // under Wine).
  static const TIME_ZONE_INFORMATION systemZone = [] {
    TIME_ZONE_INFORMATION info;
    if (GetTimeZoneInformation(&info) == TIME_ZONE_ID_INVALID) std::memset(&info, 0, sizeof info);
    return info;
  }();
  SYSTEMTIME utcTime, localTime;
  if (!FileTimeToSystemTime(&utc, &utcTime) ||
      !SystemTimeToTzSpecificLocalTime(testZoneSet ? &testZone : &systemZone, &utcTime,
                                       &localTime)) {
    return false;
  }
  local->tm_year = localTime.wYear - 1900;
  local->tm_mon = localTime.wMonth - 1;
  local->tm_mday = localTime.wDay;
  local->tm_hour = localTime.wHour;
  local->tm_min = localTime.wMinute;
  local->tm_sec = localTime.wSecond;
  local->tm_wday = localTime.wDayOfWeek;
  local->tm_yday = DayOfYear(localTime);
  local->tm_isdst = -1;
  lastSeconds = seconds;
  lastZone = zone;
  last = *local;
  return true;
}

size_t LogConsoleLine(char* line, size_t size) {
  size_t kept = 0;
  for (size_t i = 0; i < size; ++i) {
    if (line[i] == '\r' && i + 1 < size && line[i + 1] == '\n') continue;
    line[kept++] = line[i];
  }
  return kept;
}

void LogSetTimeZoneForTesting(const char* zone) {
  ++zoneChanges;
  testZoneSet = false;
  if (zone == nullptr) return;
  // "XYZ-3": a name, then the hours to add to local time to get UTC.
  const char* p = zone;
  while (std::isalpha(static_cast<unsigned char>(*p))) ++p;
  const int sign = *p == '-' ? -1 : 1;
  if (*p == '-' || *p == '+') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return;
  std::memset(&testZone, 0, sizeof testZone);
  testZone.Bias = sign * std::atoi(p) * 60;
  testZoneSet = true;
}
