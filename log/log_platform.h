#ifndef XMLTR_LOG_LOG_PLATFORM_H_
#define XMLTR_LOG_LOG_PLATFORM_H_

// What logging needs from the operating system; log_platform_posix.cc
// implements it on POSIX systems, log_platform_windows.cc on Windows.

#include <cstddef>
#include <cstdint>
#include <ctime>

// System time in microseconds since 1970-01-01 UTC, from the real-time clock.
uint64_t LogSystemTimeUs();

// The calling thread's numeric identifier.
uint32_t LogThreadId();

// Converts `seconds` since 1970 to local calendar time in `local`, safely from
// any thread. False (and `local` zeroed) when the time cannot be converted.
// The zone is the system's: TZ where the C library reads it (POSIX), the
// system's own setting on Windows, where TZ is ignored as other programs
// there ignore it.
bool LogLocalTime(time_t seconds, struct tm* local);

// Makes the console line `line` of `size` bytes, ending in its line feed,
// ready for standard output, in place; returns its new size. On Windows the
// C runtime writes standard output in text mode, where every line feed goes
// out as CR LF: a CR before a line feed is taken out there, so that a message
// that holds CR LF comes out with CR LF, not CR CR LF. Elsewhere the line
// stays as it is.
size_t LogConsoleLine(char* line, size_t size);

// For tests: sets the time zone that LogLocalTime uses, in the form of the
// TZ variable ("UTC0", "XYZ-3"), or the system's own again when `zone` is
// null. On Windows only that form, a fixed offset in hours, is understood,
// and TZ itself is left alone.
void LogSetTimeZoneForTesting(const char* zone);

#endif  // XMLTR_LOG_LOG_PLATFORM_H_
