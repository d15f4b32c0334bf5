#ifndef XMLTR_REWRITE_QUOTED_HEADS_H_
#define XMLTR_REWRITE_QUOTED_HEADS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "table/string_index.h"

// The one walk both kinds of quoted forms share: calls visit(open, close) for
// every two neighbouring quote bytes (' or ") of data, in order, and stops
// early when visit returns false. Returns whether it got to the end.
inline bool IsQuoteByte(unsigned char c) { return c == '\'' || c == '"'; }

template <class Visit>
bool ForEachQuoteStretch(const char* data, size_t size, Visit&& visit) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  size_t open = 0;
  while (open < size && !IsQuoteByte(bytes[open])) ++open;
  while (open < size) {
    size_t close = open + 1;
    while (close < size && !IsQuoteByte(bytes[close])) ++close;
    if (close == size) break;
    if (!visit(open, close)) return false;
    open = close;
  }
  return true;
}

// Finds the quoted forms Q T Q (Q a quote byte) of translations T that hold a
// quote byte, by their heads: the bytes of T before its first quote. Where
// such a form starts, at a quote byte of the text, the head runs up to the
// very next quote byte, so one hash lookup per stretch between two quote
// bytes gives the translations that may start there (those of that head),
// and each is then compared in full. Memory: a view per translation and one
// slot per distinct head, whatever the translations' lengths.
//
// The comparisons are what a text may make expensive (many translations of
// one head, each almost there at many quote bytes): Scan charges each
// candidate two bytes, and the length of the translation when it compares
// it, and stops once it has charged more than it was allowed to.
//
// Example, translations a'b (pair 0) and a"c (pair 1), both of head a; the
// text x'a'b' y"a"c": at the quote byte 1, the stretch up to the next quote
// is a: the translations of head a are compared, a'b is followed by the
// opening quote, reported (start 1, step 0). At 8, a"c closes with " (step
// 3). The stretches b, " y" and c head no translation.
//
// Build once, then Scan from any number of threads. Tested through the
// matcher by every test of the substitution (substitution_test.cc,
// fuzz/substitution_check.cc).
class CQuotedHeads {
 public:
  struct TKey {
    std::string_view body;  // Holds a quote byte; must outlive this.
    uint32_t pair;          // Scan reports 2 * pair, plus 1 for double quotes.
    uint32_t headLength;    // Set by Build.
  };
  // Per step, the round in which a scan last passed it: within a round, a
  // step is reported once.
  struct TSeen {
    std::vector<uint32_t> round;  // Sized by its owner, a slot per step.
    uint32_t now = 0;             // The current round, or 0: report every occurrence.
    uint32_t last = 0;            // The latest round begun.
    void NewRound();
  };

  // The bodies must be distinct.
  void Build(std::vector<TKey> keys);

  bool Empty() const { return keys_.empty(); }
  size_t Count() const { return keys_.size(); }

  // Whether some body starts with `prefix`, which holds no quote byte.
  bool AnyStartsWith(std::string_view prefix) const;

  // Passes report(start, step) each occurrence of a form in the text (in
  // order of start, and of pair at one start); returns false when report
  // does, or once the comparisons charged to *spent have taken it past
  // `limit` (then some occurrences were not passed).
  template <class Report>
  bool Scan(const char* data, size_t size, size_t* spent, size_t limit, Report& report) const;

 private:
  struct TGroup {
    std::string_view head;
    uint32_t begin, end;  // Of keys_.
  };
  struct THeadOf {
    std::string_view operator()(const TGroup* group) const { return group->head; }
  };
  using TIndex = TStringIndex<const TGroup*, THeadOf>;

  std::vector<TKey> keys_;      // By head, then pair.
  std::vector<TGroup> groups_;  // By head.
  TIndex index_;
  size_t shortestHead_ = SIZE_MAX;
  size_t longestHead_ = 0;
};

template <class Report>
bool CQuotedHeads::Scan(const char* data, size_t size, size_t* spent, size_t limit,
                        Report& report) const {
  if (keys_.empty()) return true;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  // A form holds a quote byte after its opening one.
  return ForEachQuoteStretch(data, size, [&](size_t open, size_t close) {
    const size_t head = close - open - 1;
    const TGroup* const* found = head < shortestHead_ || head > longestHead_
                                     ? nullptr
                                     : index_.Find(std::string_view(data + open + 1, head));
    if (found == nullptr) return true;
    const bool double_quote = bytes[open] == '"';
    for (uint32_t at = (*found)->begin; at < (*found)->end; ++at) {
      const std::string_view body = keys_[at].body;
      const size_t end = open + 1 + body.size();
      // The quote after the head, the closing quote and the byte before it
      // first: the scan read the first, the others cost a byte each.
      *spent += 2;
      if (end < size && bytes[end] == bytes[open] &&
          bytes[close] == static_cast<unsigned char>(body[head]) &&
          bytes[end - 1] == static_cast<unsigned char>(body.back())) {
        *spent += body.size();
        if (std::memcmp(data + close, body.data() + head, body.size() - head) == 0 &&
            !report(open, 2 * keys_[at].pair + (double_quote ? 1 : 0))) {
          return false;
        }
      }
      if (*spent > limit) return false;
    }
    return true;
  });
}

#endif  // XMLTR_REWRITE_QUOTED_HEADS_H_
