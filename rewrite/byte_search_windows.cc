#include "rewrite/byte_search.h"

// The C runtime has no memmem.
size_t FindBytes(std::string_view text, std::string_view pattern, size_t from) {
  return CByteSearcher(pattern).Find(text, from);
}
