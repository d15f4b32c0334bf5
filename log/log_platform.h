#ifndef XMLTR_LOG_LOG_PLATFORM_H_
#define XMLTR_LOG_LOG_PLATFORM_H_

// What logging needs from the operating system; log_platform_posix.cc
// implements it on Linux.

#include <cstdint>
#include <ctime>

// System time in microseconds since 1970-01-01 UTC, from the real-time clock.
uint64_t LogSystemTimeUs();

// The calling thread's numeric identifier.
uint32_t LogThreadId();

// Converts `seconds` since 1970 to local calendar time in `local`, safely from
// any thread. False (and `local` zeroed) when the time cannot be converted.
bool LogLocalTime(time_t seconds, struct tm* local);

#endif  // XMLTR_LOG_LOG_PLATFORM_H_
