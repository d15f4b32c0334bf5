/*
 * Leaves the search to memmem, after turning away an empty pattern, which memmem would find at
 * once, and a `from` past the end, where the remaining length would wrap.
 */
#include <string.h>

#include "rewrite/byte_search.h"

size_t FindBytes(std::string_view text, std::string_view pattern, size_t from) {
  if (pattern.empty() || from > text.size()) return CByteSearcher::npos;
  const void* found =
      memmem(text.data() + from, text.size() - from, pattern.data(), pattern.size());
  return found == nullptr ? CByteSearcher::npos : static_cast<const char*>(found) - text.data();
}
