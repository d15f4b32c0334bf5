#ifndef XMLTR_TESTING_PLACES_TESTUTIL_H_
#define XMLTR_TESTING_PLACES_TESTUTIL_H_

#include <cstddef>
#include <string>

// The byte offset of a line and column as xmltr-check counts them: lines and
// columns from 1, a column per character of UTF-8 (every byte that does not
// continue a sequence).
inline size_t OffsetOf(const std::string& text, size_t line, size_t column) {
  size_t at = 0;
  for (size_t l = 1; l < line && at < text.size(); ++at) {
    if (text[at] == '\n') ++l;
  }
  for (size_t c = 1; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (c++ == column) break;
  }
  return at;
}

#endif  // XMLTR_TESTING_PLACES_TESTUTIL_H_
