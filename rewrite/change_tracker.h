#ifndef XMLTR_REWRITE_CHANGE_TRACKER_H_
#define XMLTR_REWRITE_CHANGE_TRACKER_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "rewrite/substitution.h"

// Where each byte of a text that replacements keep changing came from: runs
// of bytes of the original text, and runs of inserted bytes. Made only when
// xmltr-check lists what a rewrite changes; a chain of replacements (what one
// step put in, a later one replaced) shows as its net change.
//
//   text "a 'T1' b" (8 bytes)  pieces: [0,8)
//   'T1' -> 'S1'               pieces: [0,3) 2 inserted [5,8)
//   'S1' -> 'S22' (a chain)    pieces: [0,3) 3 inserted [5,8)
//   Changes: one place, [3,5) of the original became [3,6) of "a 'S22' b".
//
// Tested by quoted_matcher_test.cc (every way of the matcher, with and without
// places) and the fuzz target fuzz/substitution_check.cc.
class CChangeTracker {
 public:
  explicit CChangeTracker(size_t size);

  // After one ReplaceAll of a pattern of `pattern_size` bytes by one of
  // `replacement_size` bytes, both between the same quotes, which `inserted`
  // gives in the new text: the bytes between the quotes count as replaced,
  // the quotes keep where they came from.
  void Replaced(const std::vector<std::pair<size_t, size_t>>& inserted, size_t pattern_size,
                size_t replacement_size);

  // The places where the text of `result_size` bytes now differs in origin
  // from the original text.
  void Changes(size_t result_size, std::vector<TTextChange>* changes) const;

 private:
  static constexpr size_t kInserted = SIZE_MAX;
  struct TPiece {
    size_t origin;  // Offset in the original text, or kInserted.
    size_t length;
  };

  // Appends, joined to the last piece when they follow each other.
  static void Append(std::vector<TPiece>* pieces, TPiece piece);

  std::vector<TPiece> pieces_;
  size_t size_;
  const size_t original_size_;
};

#endif  // XMLTR_REWRITE_CHANGE_TRACKER_H_
