#include "log/log_line.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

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

// Appends `count` bytes of `text` at `*length`, cut like Append.
void Put(char* buffer, size_t size, size_t* length, const char* text, size_t count) {
  size_t space = size - *length;
  if (space <= 1) return;
  if (count > space - 1) count = space - 1;
  std::memcpy(buffer + *length, text, count);
  *length += count;
  buffer[*length] = '\0';
}

// Writes `value` in decimal at least `width` characters wide, padded on the
// left with `pad`: printf's "%<width>i" (' ') and "%0<width>i" ('0') for
// values of 0 and above. Returns the end. The columns of every line use it,
// so they cost no printf parsing.
char* PutDecimal(char* out, unsigned value, int width, char pad) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = count; i < width; ++i) *out++ = pad;
  while (count > 0) *out++ = digits[--count];
  return out;
}

// The width of a title format of the registry's form, "%<width>s: ", which
// the title column then writes without printf. False for any other format.
bool TitleWidth(const char* format, unsigned* width) {
  if (format[0] != '%' || format[1] < '1' || format[1] > '9') return false;
  unsigned value = 0;
  const char* p = format + 1;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > kLogPrefixSize) return false;
  }
  if (std::strcmp(p, "s: ") != 0) return false;
  *width = value;
  return true;
}

// The thread, date and time columns of a plain calendar time, written at
// `out` (kClockColumnsSize bytes at most); returns their length.
constexpr size_t kClockColumnsSize = 80;
size_t ClockColumns(uint32_t flags, uint32_t threadId, const struct tm& local, char* out) {
  char* end = out;
  if (flags & kLogColumnThread) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < 8; ++i) *end++ = kHex[(threadId >> (28 - 4 * i)) & 0xF];
    *end++ = ' ';
  }
  if (flags & kLogColumnDate) {
    end = PutDecimal(end, static_cast<unsigned>(local.tm_year + 1900), 4, ' ');
    *end++ = '/';
    end = PutDecimal(end, static_cast<unsigned>(local.tm_mon + 1), 2, '0');
    *end++ = '/';
    end = PutDecimal(end, static_cast<unsigned>(local.tm_mday), 2, '0');
    *end++ = ' ';
  }
  if (flags & kLogColumnTime) {
    end = PutDecimal(end, static_cast<unsigned>(local.tm_hour), 2, ' ');
    *end++ = ':';
    end = PutDecimal(end, static_cast<unsigned>(local.tm_min), 2, '0');
    *end++ = ':';
    end = PutDecimal(end, static_cast<unsigned>(local.tm_sec), 2, '0');
    if (!(flags & (kLogColumnMs | kLogColumnUs))) *end++ = ' ';
  }
  return static_cast<size_t>(end - out);
}

// Those columns change once a second at most: each thread keeps the last
// ones it wrote, with what they were made from.
struct TClockCache {
  bool valid = false;
  uint32_t flags = 0;
  uint32_t threadId = 0;
  int fields[6] = {};
  size_t length = 0;
  char text[kClockColumnsSize];
};

// The title and level columns that `columns` selects, put at *length as Put
// and Append put them.
void PutTitleColumns(uint32_t columns, const TLogLineInput& input, char* buffer, size_t size,
                     size_t* length) {
  unsigned width = 0;
  if ((columns & kLogColumnTitle) && TitleWidth(input.titleFormat, &width)) {
    static const char kBlanks[] = "                                ";
    const size_t nameLength = std::strlen(input.name);
    for (size_t blanks = width > nameLength ? width - nameLength : 0; blanks > 0;) {
      const size_t count = blanks < sizeof kBlanks - 1 ? blanks : sizeof kBlanks - 1;
      Put(buffer, size, length, kBlanks, count);
      blanks -= count;
    }
    Put(buffer, size, length, input.name, nameLength);
    Put(buffer, size, length, ": ", 2);
  } else if (columns & kLogColumnTitle) {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    Append(buffer, size, length, input.titleFormat, input.name);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  }
  if (columns & kLogColumnLevel) {
    char column[9];
    column[0] = '[';
    std::memcpy(column + 1, LogLevelPrefix(input.levelWord & kLogLevelMask), 6);
    column[7] = ']';
    column[8] = ' ';
    Put(buffer, size, length, column, 9);
  }
}

// Those columns change with the level and the channel only: each thread
// keeps the last ones it wrote, with what they were made from.
struct TTitleCache {
  bool valid = false;
  uint32_t columns = 0;
  unsigned level = 0;
  char name[32] = {};
  char titleFormat[32] = {};
  size_t length = 0;
  char text[kLogPrefixSize];
};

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

  char column[48];
  char* end;
  // A calendar time out of the usual ranges goes the slow way.
  const bool plain = local.tm_year >= -1900 && local.tm_mon >= 0 && local.tm_mday >= 0 &&
                     local.tm_hour >= 0 && local.tm_min >= 0 && local.tm_sec >= 0;
  if (plain) {
    constexpr uint32_t kClockFlags =
        kLogColumnThread | kLogColumnDate | kLogColumnTime | kLogColumnMs | kLogColumnUs;
    const uint32_t clockFlags = flags & kClockFlags;
    const uint32_t threadId = flags & kLogColumnThread ? input.threadId : 0;
    const int fields[6] = {local.tm_year, local.tm_mon, local.tm_mday,
                           local.tm_hour, local.tm_min, local.tm_sec};
    thread_local TClockCache cache;
    if (!cache.valid || cache.flags != clockFlags || cache.threadId != threadId ||
        std::memcmp(cache.fields, fields, sizeof fields) != 0) {
      cache.length = ClockColumns(clockFlags, threadId, local, cache.text);
      cache.flags = clockFlags;
      cache.threadId = threadId;
      std::memcpy(cache.fields, fields, sizeof fields);
      cache.valid = true;
    }
    Put(buffer, size, &length, cache.text, cache.length);
  } else {
    if (flags & kLogColumnThread) {
      const size_t count = ClockColumns(kLogColumnThread, input.threadId, local, column);
      Put(buffer, size, &length, column, count);
    }
    if (flags & kLogColumnDate) {
      Append(buffer, size, &length, "%4i/%02i/%02i ", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday);
    }
    if (flags & kLogColumnTime) {
      Append(buffer, size, &length, "%2i:%02i:%02i%s", local.tm_hour, local.tm_min, local.tm_sec,
             fraction ? "" : " ");
    }
  }
  if (fraction) {
    column[0] = '.';
    end = PutDecimal(column + 1, static_cast<unsigned>(now / 1000 % 1000), 3, '0');
    if (flags & kLogColumnUs) {
      *end++ = '.';
      end = PutDecimal(end, static_cast<unsigned>(now % 1000), 3, '0');
    }
    *end++ = ' ';
    Put(buffer, size, &length, column, static_cast<size_t>(end - column));
  }
  if ((flags & kLogColumnTs) && !fraction) {
    uint32_t elapsed = static_cast<uint32_t>(now - input.startTime);
    Append(buffer, size, &length, "%3d.%03d.%03d ", static_cast<int>(elapsed / 1000000 % 1000),
           static_cast<int>(elapsed / 1000 % 1000), static_cast<int>(elapsed % 1000));
  }
  const uint32_t titleColumns = flags & (kLogColumnTitle | kLogColumnLevel);
  if (titleColumns != 0) {
    thread_local TTitleCache cache;
    const unsigned level = input.levelWord & kLogLevelMask;
    if (cache.valid && cache.columns == titleColumns && cache.level == level &&
        std::strcmp(cache.name, input.name) == 0 &&
        std::strcmp(cache.titleFormat, input.titleFormat) == 0) {
      Put(buffer, size, &length, cache.text, cache.length);
    } else if (std::strlen(input.name) < sizeof cache.name &&
               std::strlen(input.titleFormat) < sizeof cache.titleFormat) {
      cache.length = 0;
      cache.text[0] = '\0';
      PutTitleColumns(titleColumns, input, cache.text, sizeof cache.text, &cache.length);
      std::strcpy(cache.name, input.name);
      std::strcpy(cache.titleFormat, input.titleFormat);
      cache.columns = titleColumns;
      cache.level = level;
      cache.valid = true;
      Put(buffer, size, &length, cache.text, cache.length);
    } else {
      PutTitleColumns(titleColumns, input, buffer, size, &length);
    }
  }
  if (output->suppressed != 0 && !(input.levelWord & kLogUnthrottled)) {
    Append(buffer, size, &length, "[+%3u] ", output->suppressed);
    output->suppressed = 0;
  }
  if (flags & kLogColumnDt) {
    // A clock that stepped back since the previous line shows no time passed.
    long long elapsed = input.previous != 0 && now > input.previous
                            ? static_cast<long long>(now - input.previous)
                            : 0;
    if (flags & kLogColumnUs) {
      Append(buffer, size, &length, "dt:%03lld.%03lld ", elapsed / 1000, elapsed % 1000);
    } else {
      Append(buffer, size, &length, "dt:%03lld ", elapsed / 1000);
    }
  }
  return length;
}
