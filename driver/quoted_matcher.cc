#include "driver/quoted_matcher.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "driver/byte_search.h"
#include "driver/change_tracker.h"

// How the matcher works.
//
// Every quoted form is Q T Q with Q a quote byte. Steps are numbered in the
// order the plain algorithm runs them: 2i for the single quotes of pair i,
// 2i + 1 for its double quotes. Pairs with the same translation share their
// forms; only the first of them is looked for, and nextDup_ leads to the rest.
//
// Finding forms. When T holds no quote byte, its two quotes are quote bytes
// that follow each other in the text, so every stretch between two such
// quotes is looked up in a hash of those translations. The other forms, both
// quoted forms of each translation, are keys of an automaton (Aho-Corasick),
// save long ones (longKey bytes and more): a byte-wise scan pays for every
// byte of them, and ReplaceAll's search skips along them far faster. Their
// steps are simply run, each one ReplaceAll, as the plain algorithm does, so
// a table with one goes step by step.
//
// Apply() scans the text once and records the occurrences while they take
// less room than the text; past that, it only notes which forms occur (each
// state of the automaton passed once, so a text where many forms end at every
// quote costs no more than one pass). Then it takes one of two ways.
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
// more than a quarter of what running the steps one by one costs (a pass over
// the text each), it gives up and the text goes step by step.
//
// Step by step (ApplyStepByStep) runs ReplaceAll for each step that may occur,
// in order: a step whose form does not occur in the text as it stands changes
// nothing, and is skipped. At first those are the steps of the forms the scan
// found; after a step, forms found in the windows around what it inserted
// (merged where they touch, so no more than the text) add their next step; a
// form without inner quotes across the step's sentences is known from the
// sentence alone. When the step's own form is still in the text, the next
// pair with the same translation is added too. Each
// step that runs thus costs a ReplaceAll and at most a scan of the text: what
// the plain algorithm pays for every step, whether it occurs or not.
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

namespace {

inline bool IsQuote(unsigned char c) { return c == '\'' || c == '"'; }

constexpr uint32_t kNone = UINT32_MAX;

}  // namespace

struct CQuotedMatcher::TSpan {
  size_t end;  // In the original text.
  uint32_t step;
};

CQuotedMatcher::CQuotedMatcher(const std::list<Pair>& pairs, size_t budgetPercent)
    : budgetPercent_(budgetPercent) {
  // Keys of the automaton: the quoted forms of the translations that hold a
  // quote, each with its step. A pair whose translation is empty, or equal
  // to its sentence, never changes the text: it gets none.
  std::vector<CQuotedAutomaton::TKey> keys;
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
    keys.push_back({'\'', view, 2 * index});
    keys.push_back({'"', view, 2 * index + 1});
    // Such a form may run across an inserted sentence from as far before it
    // as its last inner quote (which then stands on the sentence's opening
    // quote), and end up to its length, less one, after the sentence's end.
    reachBefore_ = std::max(reachBefore_, 2 + view.find_last_of("'\""));
    reachAfter_ = std::max(reachAfter_, view.size() + 1);
    for (size_t at = 0; at < translation.size() && !manyInnerQuotes_; ++at) {
      if (!IsQuote(static_cast<unsigned char>(translation[at]))) continue;
      afterInnerQuote_.push_back(view.substr(at + 1));
      manyInnerQuotes_ = afterInnerQuote_.size() > 256;
    }
  }
  if (manyInnerQuotes_) afterInnerQuote_.clear();
  for (size_t pair = pairs_.size(); pair-- > 0;) {
    if (nextDup_[pair] >= 0) lastDup_[pair] = lastDup_[nextDup_[pair]];
  }
  automaton_.Build(std::move(keys));

  seen_.round.assign(automaton_.StateCount() + 1, 0);
  issuedRound_.assign(2 * pairs_.size(), 0);
  issuedLast_.assign(2 * pairs_.size(), 0);
  afterStep_.reserve(2 * pairs_.size());
  for (uint32_t step = 0; step < 2 * pairs_.size(); ++step)
    afterStep_.push_back(WhatMayFollow(step));
}

template <class Report>
bool CQuotedMatcher::Scan(const char* data, size_t size, TSeen* seen, Report& report) const {
  return ScanQuoteFree(data, size, report) && ScanWithQuotes(data, size, seen, report);
}

template <class Report>
bool CQuotedMatcher::ScanWithQuotes(const char* data, size_t size, TSeen* seen,
                                    Report& report) const {
  if (automaton_.Empty()) return true;
  scanned_ += size;
  auto at_start = [this, &report](size_t end, uint32_t step) {
    return report(end - PatternLength(step), step);
  };
  return automaton_.Scan(data, size, seen, at_start);
}

template <class Report>
bool CQuotedMatcher::ScanQuoteFree(const char* data, size_t size, Report& report) const {
  if (quoteFreeLongest_ == 0) return true;
  scanned_ += size;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  size_t open = 0;
  while (open < size && !IsQuote(bytes[open])) ++open;
  while (open < size) {
    size_t close = open + 1;
    while (close < size && !IsQuote(bytes[close])) ++close;
    if (close == size) break;
    const int32_t pair = bytes[close] == bytes[open]
                             ? QuoteFreePair(std::string_view(data + open + 1, close - open - 1))
                             : -1;
    if (pair >= 0 && !report(open, 2 * static_cast<uint32_t>(pair) + (bytes[open] == '"'))) {
      return false;
    }
    open = close;
  }
  return true;
}

inline int32_t CQuotedMatcher::QuoteFreePair(std::string_view stretch) const {
  if (stretch.size() < quoteFreeShortest_ || stretch.size() > quoteFreeLongest_) return -1;
  const unsigned char first = static_cast<unsigned char>(stretch[0]);
  if ((quoteFreeFirstBytes_[first / 64] >> (first % 64) & 1) == 0) return -1;
  const TFirstPair* found = firstPair_.Find(stretch);
  return found != nullptr ? found->pair : -1;
}

template <class Report>
bool CQuotedMatcher::QuoteFreeAcross(uint32_t step, Report& report) const {
  // Such a form across the sentence put between the kept quotes Q starts at a
  // quote byte of Q S Q and ends at the next one.
  const String& sentence = pairs_[step / 2]->first;
  const char quote = step % 2 ? '"' : '\'';
  char open = quote;
  size_t begin = 0;  // Of the stretch after `open`.
  for (size_t close = 0; close <= sentence.size(); ++close) {
    const char here = close < sentence.size() ? sentence[close] : quote;
    if (!IsQuote(static_cast<unsigned char>(here))) continue;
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
  if (automaton_.Empty()) return after;
  const String& sentence = pairs_[step / 2]->first;
  if (sentence.find_first_of("'\"") != std::string::npos || manyInnerQuotes_) {
    return after | kLookAround;
  }
  uint32_t state = automaton_.Child(0, step % 2 ? '"' : '\'');
  for (size_t i = 0; i < sentence.size() && state != 0; ++i) {
    state = automaton_.Child(state, static_cast<unsigned char>(sentence[i]));
  }
  if (state != 0) return after | kLookAround;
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

void CQuotedMatcher::Apply(String* text, TWay way, std::vector<TTextChange>* changes) const {
  // Every occurrence, of every pair of its form, while they take less room
  // than the text (a TMatch is 16 bytes); after that, the forms that occur,
  // each passed once.
  TWork work;
  work.budget = liveSteps_ * text->size() / 100 * budgetPercent_;
  std::vector<uint32_t> steps;
  if (text->empty() || liveSteps_ == 0) return;
  if (work.budget < kScanPasses * text->size()) {
    // Too few steps for a scan to pay: the plain algorithm from the start.
    work.spent = work.budget;
    ApplyStepByStep(text, steps, &work, changes);
    return;
  }
  const size_t limit = way == TWay::kStepByStep ? 0 : text->size() / 16 + 16;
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
  Scan(text->data(), text->size(), &seen_, record);
  work.spent += scanned_ - scanned_before;
  if (complete && matches.empty()) return;
  if (complete && !matches.empty()) {
    std::sort(matches.begin(), matches.end(), [](const TMatch& a, const TMatch& b) {
      return a.step < b.step || (a.step == b.step && a.start < b.start);
    });
    // A step costs the step by step way a pass over the text; the recorded
    // way pays for each occurrence about what a pass pays for 256 bytes.
    size_t steps = 0;
    for (size_t i = 0; i < matches.size(); ++i) {
      steps += i == 0 || matches[i].step != matches[i - 1].step;
    }
    const bool few_steps = steps * text->size() <= 256 * matches.size();
    if ((way == TWay::kRecorded || !few_steps) && ApplyRecorded(text, matches, &work, changes)) {
      return;
    }
  }
  for (const TMatch& match : matches) steps.push_back(match.step);
  ApplyStepByStep(text, steps, &work, changes);
}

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
    if (!ScanWithQuotes(window.data(), window.size(), nullptr, across)) return true;
  }
  return false;
}

void CQuotedMatcher::ApplyStepByStep(String* text, const std::vector<uint32_t>& steps, TWork* work,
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
    const uint32_t step = *pending.begin();
    pending.erase(pending.begin());
    if (work->spent >= work->budget) {
      for (uint32_t rest = step; rest < 2 * pairs_.size(); ++rest) {
        const Pair& pair = *pairs_[rest / 2];
        if (pair.second.empty() || pair.second == pair.first) continue;
        inserted.clear();
        const String pattern = Pattern(rest);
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
      work->spent += window_end - window_start;
      ScanWithQuotes(text->data() + window_start, window_end - window_start, &seen_, issue);
    }
  }
  if (tracker) tracker->Changes(text->size(), changes);
}
