#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "rewrite/byte_search.h"
#include "rewrite/change_tracker.h"
#include "rewrite/quoted_matcher.h"

// The two ways of putting the steps into effect, recorded and step by step,
// and the hand-over to the plain algorithm (see quoted_matcher.h).
//
// Recorded (ApplyRecorded) works in the coordinates of the original text, and
// as a replacement keeps the quotes around T, it counts only T's bytes as
// replaced. Before a step runs, its quoted form occurs either wholly inside
// bytes no earlier step replaced (so the first scan found it there, and it
// survives unless it overlaps a replaced stretch) or across a sentence an
// earlier step inserted. After each step it looks for a later step's form
// across every inserted sentence. A form without inner quotes can only start
// at a quote byte of the sentence or at its opening quote, and ends at the
// next quote byte, the closing quote at the latest: whether one stands there
// is known once per step (WhatMayFollow). One with inner quotes, which a quick
// test there cannot rule out, is looked for in the text: it may start as far
// before the sentence as its last inner quote and end as far after it as it
// is long (reachBefore_, reachAfter_). While none shows up, the occurrences of
// each step are the first scan's ones that overlap nothing replaced, and
// ReplaceAll takes them left to right, skipping overlaps. The whole text is
// then rebuilt once. When a later form shows up across inserted text (a
// chain: S1 == T2 and the like), or the windows to look at would add up to
// more than the budget left, it gives up and the text goes step by step.
//
// Step by step (ApplyStepByStep) runs ReplaceAll for each step that may occur,
// in order: a step whose form does not occur in the text as it stands changes
// nothing, and is skipped. At first those are the steps of the forms the scan
// found; after a step, forms found in the windows around what it inserted
// (merged where they touch, so no more than the text) add their next step; a
// form without inner quotes across the step's sentences is known from the
// sentence alone. When the step's own form is still in the text, the next
// pair with the same translation is added too. Each step that runs thus
// costs a ReplaceAll, a search and at most a scan of the text; once the
// budget is spent, every step left runs as one ReplaceAll, as in the plain
// algorithm.
//
// Recorded is taken when the occurrences are few beside the steps they
// belong to times the text's length; step by step when the scan recorded too
// many, or when the steps are so few that running them costs less.
//
// Places (Apply with `changes`), for a listing of what changed. Recorded: each
// replaced span of the original text is one place. Step by step: a piece
// tracker, made only when places are asked for, follows each ReplaceAll and
// says where every byte of the result came from (the original text or an
// insertion); runs of inserted bytes and gaps in the original give the places,
// so a chain shows as its net change.

bool CQuotedMatcher::ApplyRecorded(String* text, const std::vector<TMatch>& matches, TWork* work,
                                   std::vector<TTextChange>* changes) const {
  // What sorting and placing the occurrences costs, and building the result.
  work->spent += matches.size() * kBytesPerMatch + text->size();
  // Replaced translations (the bytes between the kept quotes) of the original
  // text, by start; they never overlap.
  std::map<size_t, TSpan> spans;
  size_t size = text->size();  // Of the text as it now stands.
  std::vector<size_t> inserted;
  for (size_t first = 0; first < matches.size();) {
    if (work->Stop()) return false;
    const uint32_t step = matches[first].step;
    const size_t length = PatternLength(step);
    const size_t sentence_size = pairs_[step / 2]->first.size();
    size_t last = first;
    size_t taken_end = 0;
    inserted.clear();
    for (; last < matches.size() && matches[last].step == step; ++last) {
      // ReplaceAll goes on after the closing quote of what it replaced.
      if (matches[last].start < taken_end) continue;
      // An occurrence survives when none of its bytes, quotes included, was
      // replaced; it replaces only the bytes between its quotes.
      const size_t begin = matches[last].start;
      const size_t end = begin + length;
      auto after = spans.upper_bound(begin);
      if (after != spans.end() && after->first < end) continue;
      if (after != spans.begin() && std::prev(after)->second.end > begin) continue;
      spans.emplace_hint(after, begin + 1, TSpan{end - 1, step});
      inserted.push_back(begin + 1);
      size = size - (length - 2) + sentence_size;
      taken_end = end;
    }
    first = last;
    if (inserted.empty() || afterStep_[step] == 0) continue;
    if (afterStep_[step] & kQuoteFreeAcross) return false;
    if (LaterStepAcross(spans, *text, step, inserted, work)) return false;
  }

  if (changes != nullptr) {
    size_t shift = 0;  // Result offset minus original offset.
    for (const auto& span : spans) {
      const size_t sentence_size = pairs_[span.second.step / 2]->first.size();
      const size_t at = span.first + shift;
      changes->push_back({span.first, span.second.end, at, at + sentence_size});
      shift = shift + sentence_size - (span.second.end - span.first);
    }
  }
  String result;
  result.reserve(size);
  size_t position = 0;
  for (const auto& span : spans) {
    result.append(*text, position, span.first - position);
    result.append(pairs_[span.second.step / 2]->first);
    position = span.second.end;
  }
  result.append(*text, position, std::string::npos);
  text->swap(result);
  return true;
}

bool CQuotedMatcher::LaterStepAcross(const std::map<size_t, TSpan>& spans, const String& original,
                                     uint32_t step, const std::vector<size_t>& inserted,
                                     TWork* work) const {
  const String& sentence = pairs_[step / 2]->first;
  const size_t cost = inserted.size() * (reachBefore_ + sentence.size() + reachAfter_);
  if (work->spent + cost > work->budget) return true;
  work->spent += cost;

  // Around each inserted sentence: the text as it now stands, reachBefore_
  // bytes before it and reachAfter_ after it.
  std::string window;
  for (size_t start : inserted) {
    if (work->Stop()) return true;
    const auto here = spans.find(start);
    std::vector<std::string_view> left;  // Pieces, nearest first.
    size_t need = reachBefore_;
    size_t position = start;
    for (auto piece = here; need > 0;) {
      const bool has_previous = piece != spans.begin();
      const size_t plain_start = has_previous ? std::prev(piece)->second.end : 0;
      const size_t take = std::min(need, position - plain_start);
      left.emplace_back(original.data() + position - take, take);
      need -= take;
      position -= take;
      if (need == 0 || !has_previous) break;
      --piece;
      const String& previous = pairs_[piece->second.step / 2]->first;
      const size_t tail = std::min(need, previous.size());
      left.emplace_back(previous.data() + previous.size() - tail, tail);
      need -= tail;
      position = piece->first;
    }
    window.clear();
    for (auto piece = left.rbegin(); piece != left.rend(); ++piece) window += *piece;
    const size_t inserted_start = window.size();
    window += sentence;
    const size_t inserted_end = window.size();
    need = reachAfter_;
    position = here->second.end;
    for (auto piece = std::next(here); need > 0;) {
      const size_t plain_end = piece != spans.end() ? piece->first : original.size();
      const size_t take = std::min(need, plain_end - position);
      window.append(original.data() + position, take);
      need -= take;
      if (need == 0 || piece == spans.end()) break;
      const String& next = pairs_[piece->second.step / 2]->first;
      const size_t head = std::min(need, next.size());
      window.append(next.data(), head);
      need -= head;
      position = piece->second.end;
      ++piece;
    }
    // A later step's form across the sentence, or across the point where an
    // empty sentence stands.
    auto across = [this, step, inserted_start, inserted_end](size_t at, uint32_t first) {
      return !(LastSameForm(first) > step && at < inserted_end &&
               at + PatternLength(first) > inserted_start);
    };
    const size_t scanned_before = scanned_;
    const bool none = ScanWithQuotes(window.data(), window.size(), nullptr,
                                     work->budget - std::min(work->budget, work->spent), across);
    // The window itself was charged above.
    work->spent += scanned_ - scanned_before - (heads_.Empty() ? 0 : window.size());
    if (!none) return true;
  }
  return false;
}

bool CQuotedMatcher::ApplyStepByStep(String* text, const std::vector<uint32_t>& steps, TWork* work,
                                     std::vector<TTextChange>* changes) const {
  std::optional<CChangeTracker> tracker;
  if (changes != nullptr) tracker.emplace(text->size());
  // Steps that may occur in the text as it stands, and steps before `from`
  // have run. Per form, by its first step: the last step of it put in
  // `pending`, which is still there when it is not before `from`.
  std::set<uint32_t> pending;
  uint32_t from = 0;
  if (++issuedNow_ == 0) {
    std::fill(issuedRound_.begin(), issuedRound_.end(), 0);
    issuedNow_ = 1;
  }
  auto issue = [this, &pending, &from](size_t, uint32_t first) {
    const bool before = issuedRound_[first] == issuedNow_;
    issuedRound_[first] = issuedNow_;
    uint32_t& last = issuedLast_[first];
    if (before && last >= from) return true;
    int64_t step = before ? last : first;
    while (step >= 0 && step < from) {
      last = static_cast<uint32_t>(step);
      step = NextSameForm(static_cast<uint32_t>(step));
    }
    if (step >= 0) {
      last = static_cast<uint32_t>(step);
      pending.insert(last);
    }
    return true;
  };
  pending.insert(steps.begin(), steps.end());
  // With the budget spent, the rest is the plain algorithm from the first
  // step not yet run: every earlier step ran or would have changed nothing.
  if (work->spent >= work->budget) pending.insert(0);

  std::vector<std::pair<size_t, size_t>> inserted;
  // The window around an inserted stretch, quotes included, as around the
  // sentence between them in ApplyRecorded.
  const auto window_of = [this, text](const std::pair<size_t, size_t>& stretch) {
    const size_t start = stretch.first + 1;
    return std::make_pair(start > reachBefore_ ? start - reachBefore_ : 0,
                          std::min(text->size(), stretch.second - 1 + reachAfter_));
  };
  while (!pending.empty()) {
    if (work->Stop()) return false;
    const uint32_t step = *pending.begin();
    pending.erase(pending.begin());
    if (work->spent >= work->budget) {
      for (uint32_t rest = step; rest < 2 * pairs_.size(); ++rest) {
        const Pair& pair = *pairs_[rest / 2];
        if (pair.second.empty() || pair.second == pair.first) continue;
        if (work->Stop()) return false;
        inserted.clear();
        const String pattern = Pattern(rest);
        lastRead_ += text->size();
        if (ReplaceAllRecording(text, pattern, Replacement(rest), &inserted) == 0) continue;
        if (tracker) tracker->Replaced(inserted, pattern.size(), pair.first.size() + 2);
      }
      break;
    }
    from = step + 1;
    inserted.clear();
    const String pattern = Pattern(step);
    work->spent += text->size();
    if (ReplaceAllRecording(text, pattern, Replacement(step), &inserted) == 0) continue;
    if (tracker) tracker->Replaced(inserted, pattern.size(), pairs_[step / 2]->first.size() + 2);
    // What is left of the step's own form stands at the edge of what it put
    // in: the next pair of the form takes it.
    const int64_t same = NextSameForm(step);
    if (same >= 0) {
      work->spent += text->size();
      if (FindBytes(*text, pattern, 0) != CByteSearcher::npos) {
        pending.insert(static_cast<uint32_t>(same));
      }
    }
    if (afterStep_[step] & kQuoteFreeAcross) {
      work->spent += pairs_[step / 2]->first.size();
      QuoteFreeAcross(step, issue);
    }
    if ((afterStep_[step] & kLookAround) == 0) continue;
    if (work->spent >= work->budget) {
      // No windows: the plain algorithm goes on from the next step.
      pending.insert(from);
      continue;
    }
    // Windows around the inserted stretches, merged where they touch.
    seen_.NewRound();
    size_t index = 0;
    while (index < inserted.size()) {
      const size_t window_start = window_of(inserted[index]).first;
      size_t window_end = window_of(inserted[index]).second;
      for (++index; index < inserted.size(); ++index) {
        const auto next = window_of(inserted[index]);
        if (next.first > window_end) break;
        window_end = next.second;
      }
      const size_t scanned_before = scanned_;
      const bool whole =
          ScanWithQuotes(text->data() + window_start, window_end - window_start, &seen_,
                         work->budget - std::min(work->budget, work->spent), issue);
      work->spent += scanned_ - scanned_before;
      if (whole) continue;
      // The comparisons ran into the budget and may have missed steps: the
      // plain algorithm goes on from the next one.
      work->budget = std::min(work->budget, work->spent);
      pending.insert(from);
      break;
    }
  }
  if (tracker) tracker->Changes(text->size(), changes);
  lastRead_ += work->spent;
  return true;
}
