/*
 * Find hops between occurrences of the pattern's first byte and pays for each comparison from an
 * allowance that grows with the text passed; once one overspends it, FindByTable takes over. Both
 * are const but update the table and the counter, so threads must not share a searcher unguarded.
 */
#include "rewrite/byte_search.h"

#include <cstring>

size_t CByteSearcher::Find(std::string_view text, size_t from) const {
  const size_t size = pattern_.size();
  // `from` is checked first, because the subtraction would wrap if it lay past the end.
  if (size == 0 || from > text.size() || text.size() - from < size) return npos;
  const char first = pattern_[0];
  const size_t last_start = text.size() - size;
  // Compared bytes may reach this before the search changes ways.
  size_t allowance = size;
  size_t at = from;
  while (at <= last_start) {
    const void* found = std::memchr(text.data() + at, first, last_start - at + 1);
    if (found == nullptr) return npos;
    const size_t candidate = static_cast<const char*>(found) - text.data();
    allowance += kComparedPerByte * (candidate + 1 - at);
    size_t matched = 1;
    while (matched < size && text[candidate + matched] == pattern_[matched]) ++matched;
    compared_ += matched;
    if (matched == size) return candidate;
    // Every start up to `candidate` is ruled out, so the table search may begin afresh after it.
    if (matched > allowance) return FindByTable(text, candidate + 1);
    allowance -= matched;
    at = candidate + 1;
  }
  return npos;
}

size_t CByteSearcher::FindByTable(std::string_view text, size_t from) const {
  const size_t size = pattern_.size();
  if (border_.empty()) {
    // For "aab" the table is 0, 0, 1, 0: only the prefix "aa" has a border, "a".
    border_.assign(size + 1, 0);
    for (size_t k = 2, border = 0; k <= size; ++k) {
      while (border > 0 && pattern_[k - 1] != pattern_[border]) border = border_[border];
      if (pattern_[k - 1] == pattern_[border]) ++border;
      border_[k] = border;
    }
  }
  size_t matched = 0;
  for (size_t at = from; at < text.size(); ++at) {
    while (matched > 0 && text[at] != pattern_[matched]) {
      // Falls back within the pattern and never in the text: for "aab" in "aaab", the third a cuts
      // `matched` from 2 to 1, then matches again, and b completes the find at 1.
      matched = border_[matched];
      ++compared_;
    }
    ++compared_;
    if (text[at] == pattern_[matched] && ++matched == size) return at + 1 - size;
  }
  return npos;
}
