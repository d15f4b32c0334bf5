#include "files/text_scan.h"

#include <cstdint>

const char* FindClosing(char target, const char* start, const char* end) {
  if (start == nullptr) return nullptr;
  int64_t parentheses = 0;  // Wide enough for any text that fits in memory.
  int64_t braces = 0;
  int64_t brackets = 0;
  bool inDouble = false;
  bool inSingle = false;
  int64_t pendingNuls = 0;
  char previous = 0;
  for (const char* p = start; end == nullptr ? *p != '\0' : p < end; ++p) {
    const char c = *p;
    if (c != target && !kClosingSearchBytes.special[static_cast<unsigned char>(c)]) {
      previous = c;
      continue;
    }
    const bool quoted = inDouble || inSingle;
    const bool level = parentheses == 0 && braces == 0 && brackets == 0 && !quoted;
    if (c == target && level) {
      // A NUL met before (only possible with an explicit end) is owed a
      // closing byte of its own.
      if (pendingNuls == 0) return p;
      --pendingNuls;
    }
    if (c == '(' && !quoted) {
      ++parentheses;
    } else if (c == ')' && !quoted) {
      if (--parentheses < 0) return nullptr;
    } else if (c == '{' && !quoted) {
      ++braces;
    } else if (c == '}' && !quoted) {
      if (--braces < 0) return nullptr;
    } else if (c == '[' && !quoted) {
      ++brackets;
    } else if (c == ']' && !quoted) {
      if (--brackets < 0) return nullptr;
    } else if (c == '"' && !inSingle && previous != '\\') {
      inDouble = !inDouble;
    } else if (c == '\'' && !inDouble && previous != '\\') {
      inSingle = !inSingle;
    } else if (c == '\0' && level) {
      ++pendingNuls;
    }
    // An even run of backslashes escapes nothing.
    previous = (c == '\\' && previous == '\\') ? 0 : c;
  }
  return nullptr;
}
