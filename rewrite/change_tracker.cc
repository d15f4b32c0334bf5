#include "rewrite/change_tracker.h"

#include <algorithm>

CChangeTracker::CChangeTracker(size_t size) : size_(size), original_size_(size) {
  if (size > 0) pieces_.push_back({0, size});
}

void CChangeTracker::Replaced(const std::vector<std::pair<size_t, size_t>>& inserted,
                              size_t pattern_size, size_t replacement_size) {
  std::vector<TPiece> pieces;
  pieces.reserve(pieces_.size() + 2 * inserted.size());
  size_t piece = 0;
  size_t piece_start = 0;  // In the text before the replacements.
  size_t position = 0;
  // Moves the pieces, cut where needed, of the old text up to `to` into
  // `pieces` (when `keep`) or drops them.
  const auto take_up_to = [&](size_t to, bool keep) {
    while (position < to) {
      const TPiece& from = pieces_[piece];
      const size_t skip = position - piece_start;
      const size_t length = std::min(from.length - skip, to - position);
      if (keep) {
        Append(&pieces, {from.origin == kInserted ? kInserted : from.origin + skip, length});
      }
      position += length;
      if (position == piece_start + from.length) {
        piece_start = position;
        ++piece;
      }
    }
  };
  for (size_t i = 0; i < inserted.size(); ++i) {
    // Back to the old text: each earlier replacement moved this one.
    const size_t start = inserted[i].first + i * pattern_size - i * replacement_size;
    take_up_to(start + 1, true);
    take_up_to(start + pattern_size - 1, false);
    if (replacement_size > 2) Append(&pieces, {kInserted, replacement_size - 2});
  }
  take_up_to(size_, true);
  size_ = size_ - inserted.size() * pattern_size + inserted.size() * replacement_size;
  pieces_.swap(pieces);
}

void CChangeTracker::Changes(size_t result_size, std::vector<TTextChange>* changes) const {
  size_t original = 0;  // Where the original text would go on.
  size_t result = 0;
  size_t inserted_start = 0;
  size_t inserted = 0;  // Inserted bytes since the last original piece.
  for (const TPiece& piece : pieces_) {
    if (piece.origin == kInserted) {
      if (inserted == 0) inserted_start = result;
      inserted += piece.length;
    } else {
      if (piece.origin != original || inserted > 0) {
        const size_t at = inserted > 0 ? inserted_start : result;
        changes->push_back({original, piece.origin, at, result});
      }
      original = piece.origin + piece.length;
      inserted = 0;
    }
    result += piece.length;
  }
  if (original != original_size_ || inserted > 0) {
    changes->push_back(
        {original, original_size_, inserted > 0 ? inserted_start : result, result_size});
  }
}

void CChangeTracker::Append(std::vector<TPiece>* pieces, TPiece piece) {
  if (piece.length == 0) return;
  if (!pieces->empty()) {
    TPiece& last = pieces->back();
    if ((last.origin == kInserted && piece.origin == kInserted) ||
        (last.origin != kInserted && last.origin + last.length == piece.origin)) {
      last.length += piece.length;
      return;
    }
  }
  pieces->push_back(piece);
}
