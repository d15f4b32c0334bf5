#include "driver/quoted_matcher.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>

// How the matcher works.
//
// Every quoted form is Q T Q with Q a quote byte. The automaton (Aho-Corasick)
// reads the text with both quote bytes folded into one symbol, so one key
// stands for both quoted forms of a translation; a key's match is then checked
// against the real bytes, which also tells which of the pair's two steps
// (single then double quotes) it belongs to. Steps are numbered in the order
// the plain algorithm runs them.
//
// ApplyWithoutChains works in the coordinates of the original text. Before a
// step runs, its quoted form occurs either wholly inside bytes no earlier step
// replaced (so the first scan found it there, and it survives unless it
// overlaps a replaced stretch) or across text an earlier step inserted. After
// each step it scans a margin of one pattern length around every inserted
// stretch; while no later step's form shows up across inserted text, the
// occurrences of each step are the first scan's ones that overlap nothing
// replaced, and ReplaceAll takes them left to right, skipping overlaps. The
// whole text is then rebuilt once.
//
// When a later form does show up across inserted text (a chain: S1 == T2 and
// the like), ApplyStepByStep starts again from the original text and runs the
// steps one by one with ReplaceAll, but only those that may occur: the first
// scan's steps, plus any found again in the margins around what each step
// inserted. A step outside that set does not occur in the text as it stands,
// so skipping it changes nothing.

namespace {

constexpr unsigned char kQuoteSymbol = '\'';

inline unsigned char Fold(unsigned char c) { return c == '"' ? kQuoteSymbol : c; }

inline bool IsQuote(unsigned char c) { return c == '\'' || c == '"'; }

}  // namespace

struct CQuotedMatcher::TSpan {
  size_t end;  // In the original text.
  uint32_t step;
};

CQuotedMatcher::CQuotedMatcher(const std::list<Pair>& pairs) {
  // Keys: the quoted translations with folded quotes. A pair whose translation
  // is empty, or equal to its sentence, never changes the text: it gets none.
  std::vector<std::string> keys;
  std::vector<uint32_t> order;
  for (const Pair& pair : pairs) {
    const String& translation = pair.second;
    const uint32_t index = static_cast<uint32_t>(pairs_.size());
    pairs_.push_back(&pair);
    nextSameKey_.push_back(-1);
    hasQuote_.push_back(translation.find_first_of("'\"") != std::string::npos);
    if (translation.empty() || translation == pair.first) {
      keys.emplace_back();
      continue;
    }
    std::string key;
    key.reserve(translation.size() + 2);
    key.push_back(kQuoteSymbol);
    for (char c : translation) key.push_back(static_cast<char>(Fold(c)));
    key.push_back(kQuoteSymbol);
    longest_ = std::max(longest_, key.size());
    keys.push_back(std::move(key));
    order.push_back(index);
  }
  std::sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) {
    const int c = keys[a].compare(keys[b]);
    return c < 0 || (c == 0 && a < b);
  });

  // Breadth first over the sorted keys: the keys below a state are a run of
  // `order`, and a state's children are made together, so they sit side by
  // side in the state arrays. A suffix is never deeper than its state, so every
  // state a failure link can lead to exists, with its outputs, by the time the
  // link is computed.
  struct TRun {
    uint32_t begin, end, depth;
  };
  std::vector<TRun> runs;
  runs.push_back({0, static_cast<uint32_t>(order.size()), 0});
  label_.push_back(0);
  fail_.push_back(0);
  output_.push_back(-1);
  suffix_.push_back(0);
  for (uint32_t state = 0; state < runs.size(); ++state) {
    childBegin_.push_back(static_cast<uint32_t>(runs.size()));
    uint32_t begin = runs[state].begin;
    const uint32_t end = runs[state].end;
    const uint32_t depth = runs[state].depth;
    while (begin < end && keys[order[begin]].size() == depth) ++begin;  // Ended here.
    while (begin < end) {
      const unsigned char symbol = static_cast<unsigned char>(keys[order[begin]][depth]);
      uint32_t group = begin;
      while (group < end && static_cast<unsigned char>(keys[order[group]][depth]) == symbol)
        ++group;
      runs.push_back({begin, group, depth + 1});
      label_.push_back(symbol);
      // Keys that end at the child sort first in the run; link them in list order.
      uint32_t ending = begin;
      while (ending < group && keys[order[ending]].size() == depth + 1) ++ending;
      int32_t first = -1;
      for (uint32_t k = ending; k > begin; --k) {
        nextSameKey_[order[k - 1]] = first;
        first = static_cast<int32_t>(order[k - 1]);
      }
      output_.push_back(first);
      uint32_t link = 0;
      if (state != 0) {
        for (uint32_t back = fail_[state];; back = fail_[back]) {
          link = Child(back, symbol);
          if (link != 0 || back == 0) break;
        }
      }
      fail_.push_back(link);
      suffix_.push_back(output_[link] >= 0 ? link : suffix_[link]);
      begin = group;
    }
  }
  childBegin_.push_back(static_cast<uint32_t>(runs.size()));
}

uint32_t CQuotedMatcher::Child(uint32_t state, unsigned char symbol) const {
  const uint32_t begin = childBegin_[state];
  const uint32_t end = childBegin_[state + 1];
  if (end - begin <= 8) {
    for (uint32_t child = begin; child < end; ++child) {
      if (label_[child] == symbol) return child;
    }
    return 0;
  }
  const auto first = label_.begin() + begin;
  const auto last = label_.begin() + end;
  const auto found = std::lower_bound(first, last, symbol);
  return found != last && *found == symbol ? static_cast<uint32_t>(found - label_.begin()) : 0;
}

uint32_t CQuotedMatcher::Next(uint32_t state, unsigned char symbol) const {
  for (;;) {
    const uint32_t child = Child(state, symbol);
    if (child != 0 || state == 0) return child;
    state = fail_[state];
  }
}

void CQuotedMatcher::Scan(const char* data, size_t size, std::vector<TMatch>* matches) const {
  if (childBegin_[1] == childBegin_[0]) return;  // No keys: the root has no child.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  uint32_t state = 0;
  for (size_t i = 0; i < size; ++i) {
    if (state == 0) {
      // Every key starts with a quote, and the root's only child takes it.
      while (i < size && !IsQuote(bytes[i])) ++i;
      if (i == size) break;
      state = 1;
      continue;
    }
    state = Next(state, Fold(bytes[i]));
    for (uint32_t at = output_[state] >= 0 ? state : suffix_[state]; at != 0; at = suffix_[at]) {
      for (int32_t pair = output_[at]; pair >= 0; pair = nextSameKey_[pair]) {
        const String& translation = pairs_[pair]->second;
        const size_t start = i + 1 - (translation.size() + 2);
        const unsigned char quote = bytes[start];
        if (bytes[i] != quote) continue;
        if (hasQuote_[pair] &&
            std::memcmp(bytes + start + 1, translation.data(), translation.size()) != 0) {
          continue;
        }
        matches->push_back({start, 2 * static_cast<uint32_t>(pair) + (quote == '"' ? 1 : 0)});
      }
    }
  }
}

size_t CQuotedMatcher::PatternLength(uint32_t step) const {
  return pairs_[step / 2]->second.size() + 2;
}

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

void CQuotedMatcher::Apply(String* text) const {
  std::vector<TMatch> matches;
  Scan(text->data(), text->size(), &matches);
  if (matches.empty()) return;
  std::sort(matches.begin(), matches.end(), [](const TMatch& a, const TMatch& b) {
    return a.step < b.step || (a.step == b.step && a.start < b.start);
  });
  if (!ApplyWithoutChains(text, matches)) ApplyStepByStep(text, matches);
}

bool CQuotedMatcher::ApplyWithoutChains(String* text, const std::vector<TMatch>& matches) const {
  // Replaced stretches of the original text, by start; they never overlap.
  std::map<size_t, TSpan> spans;
  const char* const original = text->data();
  const size_t margin = longest_ - 1;
  std::vector<size_t> inserted;
  std::vector<TMatch> found;
  for (size_t first = 0; first < matches.size();) {
    const uint32_t step = matches[first].step;
    const size_t length = PatternLength(step);
    size_t last = first;
    inserted.clear();
    for (; last < matches.size() && matches[last].step == step; ++last) {
      const size_t start = matches[last].start;
      // Skip an occurrence overlapping anything replaced, this step's own
      // replacements included.
      auto after = spans.upper_bound(start);
      if (after != spans.end() && after->first < start + length) continue;
      if (after != spans.begin() && std::prev(after)->second.end > start) continue;
      spans.emplace_hint(after, start, TSpan{start + length, step});
      inserted.push_back(start);
    }
    first = last;

    // Look for a later step's form across each inserted stretch: the text as
    // it now stands, up to `margin` bytes on either side of the stretch.
    for (size_t start : inserted) {
      const auto here = spans.find(start);
      const String replacement = Replacement(step);
      std::vector<std::string> left;  // Pieces, nearest first.
      size_t need = margin;
      size_t position = start;
      for (auto piece = here; need > 0;) {
        const bool has_previous = piece != spans.begin();
        const size_t plain_start = has_previous ? std::prev(piece)->second.end : 0;
        const size_t take = std::min(need, position - plain_start);
        left.emplace_back(original + position - take, take);
        need -= take;
        position -= take;
        if (need == 0 || !has_previous) break;
        --piece;
        const String previous = Replacement(piece->second.step);
        const size_t tail = std::min(need, previous.size());
        left.emplace_back(previous.data() + previous.size() - tail, tail);
        need -= tail;
        position = piece->first;
      }
      std::string window;
      for (auto piece = left.rbegin(); piece != left.rend(); ++piece) window += *piece;
      const size_t inserted_start = window.size();
      window += replacement;
      const size_t inserted_end = window.size();
      need = margin;
      position = here->second.end;
      for (auto piece = std::next(here); need > 0;) {
        const size_t plain_end = piece != spans.end() ? piece->first : text->size();
        const size_t take = std::min(need, plain_end - position);
        window.append(original + position, take);
        need -= take;
        if (need == 0 || piece == spans.end()) break;
        const String next = Replacement(piece->second.step);
        const size_t head = std::min(need, next.size());
        window.append(next.data(), head);
        need -= head;
        position = piece->second.end;
        ++piece;
      }
      found.clear();
      Scan(window.data(), window.size(), &found);
      for (const TMatch& match : found) {
        if (match.step > step && match.start < inserted_end &&
            match.start + PatternLength(match.step) > inserted_start) {
          return false;
        }
      }
    }
  }

  String result;
  size_t size = text->size();
  for (const auto& span : spans) {
    size = size - (span.second.end - span.first) + pairs_[span.second.step / 2]->first.size() + 2;
  }
  result.reserve(size);
  size_t position = 0;
  for (const auto& span : spans) {
    result.append(original + position, span.first - position);
    const char quote = span.second.step % 2 ? '"' : '\'';
    result.push_back(quote);
    result.append(pairs_[span.second.step / 2]->first);
    result.push_back(quote);
    position = span.second.end;
  }
  result.append(original + position, text->size() - position);
  text->swap(result);
  return true;
}

void CQuotedMatcher::ApplyStepByStep(String* text, const std::vector<TMatch>& matches) const {
  // Steps that may occur in the text as it stands.
  std::set<uint32_t> pending;
  for (const TMatch& match : matches) pending.insert(match.step);
  const size_t margin = longest_ - 1;
  std::vector<std::pair<size_t, size_t>> inserted;
  std::vector<TMatch> found;
  while (!pending.empty()) {
    const uint32_t step = *pending.begin();
    pending.erase(pending.begin());
    inserted.clear();
    if (ReplaceAllRecording(text, Pattern(step), Replacement(step), &inserted) == 0) continue;
    // Windows around the inserted stretches, merged where they touch.
    size_t index = 0;
    while (index < inserted.size()) {
      const size_t window_start =
          inserted[index].first > margin ? inserted[index].first - margin : 0;
      size_t window_end = std::min(text->size(), inserted[index].second + margin);
      for (++index; index < inserted.size(); ++index) {
        const size_t next_start =
            inserted[index].first > margin ? inserted[index].first - margin : 0;
        if (next_start > window_end) break;
        window_end = std::min(text->size(), inserted[index].second + margin);
      }
      found.clear();
      Scan(text->data() + window_start, window_end - window_start, &found);
      for (const TMatch& match : found) {
        if (match.step > step) pending.insert(match.step);
      }
    }
  }
}

size_t ReplaceAllRecording(String* text, const String& pattern, const String& replacement,
                           std::vector<std::pair<size_t, size_t>>* inserted) {
  if (text->empty() || pattern.empty()) return 0;
  // Matches of the text as it stands: each search goes on right after the
  // previous match, which is where the inserted text ends.
  std::vector<size_t> found;
  const std::string_view view(*text);
  for (size_t at = view.find(pattern); at != std::string_view::npos;
       at = view.find(pattern, at + pattern.size())) {
    found.push_back(at);
  }
  if (found.empty()) return 0;
  const size_t old_size = text->size();
  if (replacement.size() <= pattern.size()) {
    // Shrinks or keeps the length: one pass forward, in place.
    char* bytes = &(*text)[0];
    size_t write = found[0];
    size_t read = found[0];
    for (size_t i = 0; i < found.size(); ++i) {
      std::memmove(bytes + write, bytes + read, found[i] - read);
      write += found[i] - read;
      if (inserted) inserted->emplace_back(write, write + replacement.size());
      std::memcpy(bytes + write, replacement.data(), replacement.size());
      write += replacement.size();
      read = found[i] + pattern.size();
    }
    std::memmove(bytes + write, bytes + read, old_size - read);
    text->resize(write + old_size - read);
  } else {
    String result;
    result.reserve(old_size + found.size() * (replacement.size() - pattern.size()));
    size_t read = 0;
    for (size_t at : found) {
      result.append(*text, read, at - read);
      if (inserted) inserted->emplace_back(result.size(), result.size() + replacement.size());
      result.append(replacement);
      read = at + pattern.size();
    }
    result.append(*text, read, std::string::npos);
    text->swap(result);
  }
  return found.size();
}
