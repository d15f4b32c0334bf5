#ifndef XMLTR_REWRITE_BYTE_SEARCH_H_
#define XMLTR_REWRITE_BYTE_SEARCH_H_

#include <cstddef>
#include <string_view>
#include <vector>

// Finds a pattern in texts, left to right, in time linear in what it reads
// whatever the bytes: ReplaceAll's search. The usual text costs a memchr for
// the pattern's first byte and a short comparison at each place it stands;
// when the comparisons have cost more than the text they went along
// (kComparedPerByte times the bytes passed, plus the pattern's length), as in
// a run of quotes searched for a run of quotes, the rest of that search goes
// by Knuth-Morris-Pratt, whose table is built once per searcher, on first
// need. So a search from `from` compares at most kComparedPerByte + 2 bytes
// per byte of the text it passes (up to the match's end, or the text's),
// plus twice the pattern's length.
//
// Keeps a view of the pattern: its bytes must outlive the searcher.
// Tested by byte_search_test.cc, against a byte-by-byte search.
class CByteSearcher {
 public:
  explicit CByteSearcher(std::string_view pattern) : pattern_(pattern) {}

  // The first place at or after `from` where the pattern stands in `text`,
  // or npos. An empty pattern is never found.
  size_t Find(std::string_view text, size_t from) const;

  // Bytes compared since the searcher was made, for tests of the bound.
  size_t Compared() const { return compared_; }

  static constexpr size_t npos = std::string_view::npos;
  // How many compared bytes per byte passed the first-byte way may spend.
  static constexpr size_t kComparedPerByte = 2;

 private:
  size_t FindByTable(std::string_view text, size_t from) const;

  std::string_view pattern_;
  // Per prefix length k (1..size), the longest proper border of the prefix.
  mutable std::vector<size_t> border_;
  mutable size_t compared_ = 0;
};

// The first place at or after `from` where `pattern` stands in `text`, or
// npos; an empty pattern is never found. Linear in the text and the pattern
// whatever their bytes: the C library's memmem (two-way) where it has one,
// a CByteSearcher elsewhere. Tested by byte_search_test.cc.
size_t FindBytes(std::string_view text, std::string_view pattern, size_t from);

#endif  // XMLTR_REWRITE_BYTE_SEARCH_H_
