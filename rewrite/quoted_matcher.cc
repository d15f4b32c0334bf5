#include "rewrite/quoted_matcher.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "rewrite/byte_search.h"
#include "rewrite/change_tracker.h"

// How the matcher finds forms.
//
// Every quoted form is Q T Q with Q a quote byte. Pairs with the same
// translation share their forms; only the first of them is looked for, and
// nextDup_ leads to the rest.
//
// When T holds no quote byte, its two quotes are quote bytes that follow each
// other in the text, so every stretch between two such quotes is looked up in
// a hash of those translations. The other translations are looked up by
// their heads, the bytes before their first quote, and compared in full
// (CQuotedHeads).
//
// Apply() scans the text once and records the occurrences while they take
// less room than the text; past that, it only notes which forms occur (each
// form with a quote passed once). Then it takes one of the two ways of
// quoted_matcher_steps.cc.

CQuotedMatcher::CQuotedMatcher(const std::list<Pair>& pairs, size_t budgetPercent)
    : budgetPercent_(budgetPercent) {
  // The translations that hold a quote, each with its pair. A pair whose
  // translation is empty, or equal to its sentence, never changes the text:
  // it is not looked for.
  std::vector<CQuotedHeads::TKey> keys;
  pairs_.reserve(pairs.size());
  nextDup_.reserve(pairs.size());
  lastDup_.reserve(pairs.size());
  shape_.reserve(pairs.size());
  firstPair_.Reserve(pairs.size());
  for (const Pair& pair : pairs) {
    const String& translation = pair.second;
    const uint32_t index = static_cast<uint32_t>(pairs_.size());
    pairs_.push_back(&pair);
    nextDup_.push_back(-1);
    lastDup_.push_back(index);
    const bool has_quote = translation.find_first_of("'\"") != std::string::npos;
    shape_.push_back(static_cast<uint32_t>(translation.size()) * 2 + (has_quote ? 1 : 0));
    if (translation.empty()) continue;
    liveSteps_ += 2;
    if (translation == pair.first) continue;
    const std::string_view view(translation);
    const uint64_t hash = TFirstPairIndex::HashOf(view);
    if (const TFirstPair* found = firstPair_.Find(view, hash)) {
      // For now, lastDup_ is right for the first pairs alone.
      uint32_t& last = lastDup_[found->pair];
      nextDup_[last] = static_cast<int32_t>(index);
      last = index;
      continue;
    }
    firstPair_.Add({&translation, static_cast<int32_t>(index)}, hash);
    if (!has_quote) {
      quoteFreeShortest_ = std::min(quoteFreeShortest_, view.size());
      quoteFreeLongest_ = std::max(quoteFreeLongest_, view.size());
      const unsigned char first = static_cast<unsigned char>(view[0]);
      quoteFreeFirstBytes_[first / 64] |= uint64_t{1} << (first % 64);
      continue;
    }
    keys.push_back({view, index, 0});
    // Such a form may run across an inserted sentence from as far before it
    // as its last inner quote (which then stands on the sentence's opening
    // quote), and end up to its length, less one, after the sentence's end.
    reachBefore_ = std::max(reachBefore_, 2 + view.find_last_of("'\""));
    reachAfter_ = std::max(reachAfter_, view.size() + 1);
    for (size_t at = 0; at < translation.size() && !manyInnerQuotes_; ++at) {
      if (!IsQuoteByte(static_cast<unsigned char>(translation[at]))) continue;
      afterInnerQuote_.push_back(view.substr(at + 1));
      manyInnerQuotes_ = afterInnerQuote_.size() > kMostInnerQuotesListed;
    }
  }
  if (manyInnerQuotes_) afterInnerQuote_.clear();
  for (size_t pair = pairs_.size(); pair-- > 0;) {
    if (nextDup_[pair] >= 0) lastDup_[pair] = lastDup_[nextDup_[pair]];
  }
  heads_.Build(std::move(keys));

  seen_.round.assign(2 * pairs_.size(), 0);
  issuedRound_.assign(2 * pairs_.size(), 0);
  issuedLast_.assign(2 * pairs_.size(), 0);
  afterStep_.reserve(2 * pairs_.size());
  for (uint32_t step = 0; step < 2 * pairs_.size(); ++step)
    afterStep_.push_back(WhatMayFollow(step));
}

bool CQuotedMatcher::Scan(const char* data, size_t size, TSeen* seen, size_t allowance,
                          const TReport& report) const {
  return ScanQuoteFree(data, size, report) && ScanWithQuotes(data, size, seen, allowance, report);
}

bool CQuotedMatcher::ScanWithQuotes(const char* data, size_t size, TSeen* seen, size_t allowance,
                                    const TReport& report) const {
  if (heads_.Empty()) return true;
  scanned_ += size;
  auto once = [seen, &report](size_t start, uint32_t step) {
    if (seen != nullptr && seen->now != 0) {
      if (seen->round[step] == seen->now) return true;
      seen->round[step] = seen->now;
    }
    return report(start, step);
  };
  size_t compared = 0;
  const bool done = heads_.Scan(data, size, &compared, allowance, once);
  scanned_ += compared;
  return done;
}

bool CQuotedMatcher::ScanQuoteFree(const char* data, size_t size, const TReport& report) const {
  if (quoteFreeLongest_ == 0) return true;
  scanned_ += size;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  return ForEachQuoteStretch(data, size, [&](size_t open, size_t close) {
    const int32_t pair = bytes[close] == bytes[open]
                             ? QuoteFreePair(std::string_view(data + open + 1, close - open - 1))
                             : -1;
    return pair < 0 || report(open, 2 * static_cast<uint32_t>(pair) + (bytes[open] == '"'));
  });
}

inline int32_t CQuotedMatcher::QuoteFreePair(std::string_view stretch) const {
  if (stretch.size() < quoteFreeShortest_ || stretch.size() > quoteFreeLongest_) return -1;
  const unsigned char first = static_cast<unsigned char>(stretch[0]);
  if ((quoteFreeFirstBytes_[first / 64] >> (first % 64) & 1) == 0) return -1;
  const TFirstPair* found = firstPair_.Find(stretch);
  return found != nullptr ? found->pair : -1;
}

bool CQuotedMatcher::QuoteFreeAcross(uint32_t step, const TReport& report) const {
  // Such a form across the sentence put between the kept quotes Q starts at a
  // quote byte of Q S Q and ends at the next one.
  const String& sentence = pairs_[step / 2]->first;
  const char quote = step % 2 ? '"' : '\'';
  char open = quote;
  size_t begin = 0;  // Of the stretch after `open`.
  for (size_t close = 0; close <= sentence.size(); ++close) {
    const char here = close < sentence.size() ? sentence[close] : quote;
    if (!IsQuoteByte(static_cast<unsigned char>(here))) continue;
    const int32_t pair =
        here == open && close > begin
            ? QuoteFreePair(std::string_view(sentence).substr(begin, close - begin))
            : -1;
    const uint32_t first = 2 * static_cast<uint32_t>(pair) + (open == '"');
    if (pair >= 0 && LastSameForm(first) > step && !report(begin, first)) return false;
    open = here;
    begin = close + 1;
  }
  return true;
}

uint8_t CQuotedMatcher::WhatMayFollow(uint32_t step) const {
  uint8_t after = 0;
  auto any = [](size_t, uint32_t) { return false; };
  if (!QuoteFreeAcross(step, any)) after |= kQuoteFreeAcross;
  // A form with inner quotes either starts inside the sentence (at a quote
  // byte of it), or starts at the opening quote and goes on with the
  // sentence's bytes, or runs through that quote as one of its own inner
  // quotes and goes on with the sentence's bytes.
  if (heads_.Empty()) return after;
  const String& sentence = pairs_[step / 2]->first;
  if (sentence.find_first_of("'\"") != std::string::npos || manyInnerQuotes_) {
    return after | kLookAround;
  }
  if (heads_.AnyStartsWith(sentence)) return after | kLookAround;
  for (const std::string_view rest : afterInnerQuote_) {
    // The closing quote follows the rest, and the sentence holds none.
    if (rest.substr(0, sentence.size()) == sentence) return after | kLookAround;
  }
  return after;
}

int64_t CQuotedMatcher::NextSameForm(uint32_t step) const {
  const int32_t next = nextDup_[step / 2];
  return next < 0 ? -1 : 2 * int64_t{next} + step % 2;
}

uint32_t CQuotedMatcher::LastSameForm(uint32_t step) const {
  return 2 * lastDup_[step / 2] + step % 2;
}

size_t CQuotedMatcher::PatternLength(uint32_t step) const { return shape_[step / 2] / 2 + 2; }

String CQuotedMatcher::Pattern(uint32_t step) const {
  const char quote = step % 2 ? '"' : '\'';
  String pattern;
  pattern.reserve(PatternLength(step));
  pattern.push_back(quote);
  pattern.append(pairs_[step / 2]->second);
  pattern.push_back(quote);
  return pattern;
}

String CQuotedMatcher::Replacement(uint32_t step) const {
  const char quote = step % 2 ? '"' : '\'';
  const String& sentence = pairs_[step / 2]->first;
  String replacement;
  replacement.reserve(sentence.size() + 2);
  replacement.push_back(quote);
  replacement.append(sentence);
  replacement.push_back(quote);
  return replacement;
}

bool CQuotedMatcher::Apply(String* text, TWay way, std::vector<TTextChange>* changes,
                           const std::function<bool()>& stopRequested) const {
  // Every occurrence, of every pair of its form, while they take less room
  // than the text (a TMatch is 16 bytes); after that, the forms that occur,
  // each passed once.
  // What the plain algorithm reads, and the share the fast ways may.
  const size_t plain = liveSteps_ * text->size();
  TWork work;
  work.budget = plain / 100 * budgetPercent_ + plain % 100 * budgetPercent_ / 100;
  work.stopRequested = &stopRequested;
  std::vector<uint32_t> steps;
  lastRead_ = 0;
  if (text->empty() || liveSteps_ == 0) return true;
  if (work.budget < kScanPasses * text->size()) {
    // Too few steps for a scan to pay: the plain algorithm from the start.
    work.budget = 0;
    return ApplyStepByStep(text, steps, &work, changes);
  }
  const size_t limit =
      way == TWay::kStepByStep ? 0 : text->size() / kTextBytesPerMatch + kTextBytesPerMatch;
  std::vector<TMatch> matches;
  bool complete = true;
  auto record = [this, limit, &matches, &complete, &steps](size_t start, uint32_t step) {
    for (int64_t same = step; complete && same >= 0;
         same = NextSameForm(static_cast<uint32_t>(same))) {
      if (matches.size() < limit) {
        matches.push_back({start, static_cast<uint32_t>(same)});
        continue;
      }
      complete = false;
      seen_.NewRound();
    }
    if (!complete && (steps.empty() || steps.back() != step)) steps.push_back(step);
    return true;
  };
  seen_.now = 0;
  const size_t scanned_before = scanned_;
  const bool whole =
      Scan(text->data(), text->size(), &seen_, work.budget - kScanPasses * text->size(), record);
  work.spent += scanned_ - scanned_before;
  if (!whole) {
    // The comparisons ran into the budget: the plain algorithm from the start.
    work.budget = std::min(work.budget, work.spent);
    return ApplyStepByStep(text, {}, &work, changes);
  }
  if (complete && matches.empty()) {
    lastRead_ = work.spent;
    return true;
  }
  if (complete && !matches.empty()) {
    std::sort(matches.begin(), matches.end(), [](const TMatch& a, const TMatch& b) {
      return a.step < b.step || (a.step == b.step && a.start < b.start);
    });
    // A step costs the step by step way a pass over the text.
    size_t distinct_steps = 0;
    for (size_t i = 0; i < matches.size(); ++i) {
      distinct_steps += i == 0 || matches[i].step != matches[i - 1].step;
    }
    const bool few_steps = distinct_steps * text->size() <= kChoiceBytesPerMatch * matches.size();
    if ((way == TWay::kRecorded || !few_steps) && ApplyRecorded(text, matches, &work, changes)) {
      lastRead_ = work.spent;
      return true;
    }
  }
  // The recorded way gives up on a request to stop before it changes the text.
  if (work.stopped) return false;
  for (const TMatch& match : matches) steps.push_back(match.step);
  return ApplyStepByStep(text, steps, &work, changes);
}
