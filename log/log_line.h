#ifndef XMLTR_LOG_LOG_LINE_H_
#define XMLTR_LOG_LOG_LINE_H_

// Composes the prefix of one log line for one output: the columns its column
// bits select, in their fixed order.

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "log/log_levels.h"

// Size of the buffer a line prefix is composed in.
constexpr size_t kLogPrefixSize = 1024;

// What one line's prefix is made of besides the output's settings.
struct TLogLineInput {
  unsigned levelWord;      // The message's level word.
  uint64_t now;            // Microseconds since 1970-01-01 UTC.
  uint64_t previous;       // The output's `last` before this line; 0: none.
                           // dt shows 0 unless it lies before `now`.
  const struct tm* local;  // Local time of `now`; needed for date and time.
  uint32_t threadId;
  const char* name;         // The channel's name.
  const char* titleFormat;  // printf format of the title column, "%10s: ".
  uint64_t startTime;       // Base of the ts column, microseconds since 1970.
};

// Writes the prefix into `buffer` (`size` bytes, at least 1) and returns its
// length; a column that does not fit is cut at the end of the buffer, which
// always ends in a NUL. Shows the output's suppressed count, when there is
// one and the line is not unthrottled, and clears it.
size_t ComposeLinePrefix(TLogOutput* output, const TLogLineInput& input, char* buffer, size_t size);

#endif  // XMLTR_LOG_LOG_LINE_H_
