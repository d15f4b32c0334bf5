#include "log/log_line.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Appends printf-style output at `*length`, cutting it at the buffer's end.
#if defined(__GNUC__)
__attribute__((format(printf, 4, 5)))
#endif
void Append(char* buffer, size_t size, size_t* length, const char* format, ...) {
  size_t space = size - *length;
  if (space <= 1) return;
  va_list args;
  va_start(args, format);
  int written = std::vsnprintf(buffer + *length, space, format, args);
  va_end(args);
  if (written < 0) {
    buffer[*length] = '\0';
    return;
  }
  *length += static_cast<size_t>(written) < space ? static_cast<size_t>(written) : space - 1;
}

}  // namespace

size_t ComposeLinePrefix(TLogOutput* output, const TLogLineInput& input, char* buffer,
                         size_t size) {
  const uint32_t flags = output->flags;
  const uint64_t now = input.now;
  const bool fraction = (flags & (kLogColumnMs | kLogColumnUs)) != 0;
  static const struct tm kNoTime = {};
  const struct tm& local = input.local != nullptr ? *input.local : kNoTime;
  size_t length = 0;
  buffer[0] = '\0';

  if (flags & kLogColumnThread) Append(buffer, size, &length, "%08X ", input.threadId);
  if (flags & kLogColumnDate) {
    Append(buffer, size, &length, "%4i/%02i/%02i ", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday);
  }
  if (flags & kLogColumnTime) {
    Append(buffer, size, &length, "%2i:%02i:%02i%s", local.tm_hour, local.tm_min, local.tm_sec,
           fraction ? "" : " ");
  }
  if (flags & kLogColumnUs) {
    Append(buffer, size, &length, ".%03i.%03i ", static_cast<int>(now / 1000 % 1000),
           static_cast<int>(now % 1000));
  } else if (flags & kLogColumnMs) {
    Append(buffer, size, &length, ".%03i ", static_cast<int>(now / 1000 % 1000));
  }
  if ((flags & kLogColumnTs) && !fraction) {
    uint32_t elapsed = static_cast<uint32_t>(now - input.startTime);
    Append(buffer, size, &length, "%3d.%03d.%03d ", static_cast<int>(elapsed / 1000000 % 1000),
           static_cast<int>(elapsed / 1000 % 1000), static_cast<int>(elapsed % 1000));
  }
  if (flags & kLogColumnTitle) {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    Append(buffer, size, &length, input.titleFormat, input.name);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  }
  if (flags & kLogColumnLevel) {
    Append(buffer, size, &length, "[%s] ", LogLevelPrefix(input.levelWord & kLogLevelMask));
  }
  if (output->suppressed != 0 && !(input.levelWord & kLogUnthrottled)) {
    Append(buffer, size, &length, "[+%3u] ", output->suppressed);
    output->suppressed = 0;
  }
  if (flags & kLogColumnDt) {
    long long elapsed = input.previous != 0 ? static_cast<long long>(now - input.previous) : 0;
    if (flags & kLogColumnUs) {
      Append(buffer, size, &length, "dt:%03lld.%03lld ", elapsed / 1000, elapsed % 1000);
    } else {
      Append(buffer, size, &length, "dt:%03lld ", elapsed / 1000);
    }
  }
  return length;
}
