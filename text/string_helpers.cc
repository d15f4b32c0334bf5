#include "text/string_helpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The length of the first `size` bytes of text, cut at the first NUL.
size_t UpToNul(const char* text, size_t size) {
  const void* nul = std::memchr(text, '\0', size);
  return nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size;
}

}  // namespace

String::String(const char* text) {
  if (text != nullptr) assign(text);
}

String::String(const char* text, int32_t length) { AssignBounded(text, length); }

String& String::operator=(const char* text) {
  if (text == nullptr)
    clear();
  else
    assign(text);
  return *this;
}

String& String::AssignBounded(const char* text, int32_t length) {
  size_t n = (length < 0 || text == nullptr) ? 0 : static_cast<size_t>(length);
  if (n > 0) n = UpToNul(text, n);
  assign(n > 0 ? text : "", n);
  return *this;
}

String& String::AppendFormat(const char* format, ...) {
  char buffer[kFormatBufferSize];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int needed = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // The piece ends at its first NUL, which %c may have put before the end.
  if (needed >= 0 && needed < static_cast<int>(sizeof buffer)) {
    append(buffer, UpToNul(buffer, static_cast<size_t>(needed)));
  } else if (needed >= 0) {
    // Too long for the stack buffer: format the whole piece on the heap.
    std::vector<char> large(static_cast<size_t>(needed) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    append(large.data(), UpToNul(large.data(), static_cast<size_t>(needed)));
  }
  va_end(again);
  return *this;
}
