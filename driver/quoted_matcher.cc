#include "driver/quoted_matcher.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>

// How the matcher works.
//
// Every quoted form is Q T Q with Q a quote byte. When T holds no quote byte,
// its two quotes are quote bytes that follow each other in the text, so every
// stretch between two such quotes is looked up in a hash of those
// translations. The other translations go into an automaton (Aho-Corasick)
// that reads the text with both quote bytes folded into one symbol, so one key
// stands for both quoted forms of a translation; a key's match is then checked
// against the real bytes, which also tells which of the pair's two steps
// (single then double quotes) it belongs to. Steps are numbered in the order
// the plain algorithm runs them.
//
// ApplyWithoutChains works in the coordinates of the original text, and as a
// replacement keeps the quotes around T, it counts only T's bytes as replaced.
// Before a step runs, its quoted form occurs either wholly inside bytes no
// earlier step replaced (so the first scan found it there, and it survives
// unless it overlaps a replaced stretch) or across a sentence an earlier step
// inserted. After each step it looks for a later step's form across every
// inserted sentence. A form without inner quotes can only start at a quote
// byte of the sentence or at its opening quote, and ends at the next quote
// byte, the closing quote at the latest: whether one stands there is known
// once per step (WhatMayFollow). One with inner quotes, which a quick test
// there cannot rule out, is looked for in the text: it may start as far
// before the sentence as its last inner quote and end as far after it as it
// is long (reachBefore_, reachAfter_). When those windows around the step's
// sentences add up to more than the text, the text as it stands is scanned
// whole instead, so a step never costs more than a pass over the text, which
// is what the plain algorithm pays for every step. While none shows up, the
// occurrences of each step are the first scan's ones that overlap nothing
// replaced, and ReplaceAll takes them left to right, skipping overlaps. The
// whole text is then rebuilt once.
//
// When a later form does show up across inserted text (a chain: S1 == T2 and
// the like), ApplyStepByStep starts again from the original text and runs the
// steps one by one with ReplaceAll, but only those that may occur: the first
// scan's steps, plus any found again in the same windows around what each
// step inserted, merged where they touch. A step outside that set does not
// occur in the text as it stands, so skipping it changes nothing.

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
  std::unordered_map<std::string_view, int32_t> quoteFreeLast;  // Ends of the chains.
  for (const Pair& pair : pairs) {
    const String& translation = pair.second;
    const uint32_t index = static_cast<uint32_t>(pairs_.size());
    pairs_.push_back(&pair);
    nextSameKey_.push_back(-1);
    const bool has_quote = translation.find_first_of("'\"") != std::string::npos;
    shape_.push_back(static_cast<uint32_t>(translation.size()) * 2 + (has_quote ? 1 : 0));
    if (translation.empty() || translation == pair.first) {
      keys.emplace_back();
      continue;
    }
    std::string key;
    key.reserve(translation.size() + 2);
    key.push_back(kQuoteSymbol);
    for (char c : translation) key.push_back(static_cast<char>(Fold(c)));
    key.push_back(kQuoteSymbol);
    if (!has_quote) {
      const std::string_view view(translation);
      const auto found = quoteFreeLast.try_emplace(view, static_cast<int32_t>(index));
      if (found.second) {
        quoteFree_.emplace(view, static_cast<int32_t>(index));
      } else {
        nextSameKey_[found.first->second] = static_cast<int32_t>(index);
        found.first->second = static_cast<int32_t>(index);
      }
      quoteFreeShortest_ = std::min(quoteFreeShortest_, view.size());
      quoteFreeLongest_ = std::max(quoteFreeLongest_, view.size());
      const unsigned char first = static_cast<unsigned char>(view[0]);
      quoteFreeFirstBytes_[first / 64] |= uint64_t{1} << (first % 64);
      keys.emplace_back();
      continue;
    }
    // Such a form may run across an inserted sentence from as far before it
    // as its last inner quote (which then stands on the sentence's opening
    // quote), and end up to its length, less one, after the sentence's end.
    reachBefore_ = std::max(reachBefore_, 1 + key.find_last_of(kQuoteSymbol, key.size() - 2));
    reachAfter_ = std::max(reachAfter_, key.size() - 1);
    for (size_t at = 1; has_quote && at + 1 < key.size() && !manyInnerQuotes_; ++at) {
      if (key[at] != static_cast<char>(kQuoteSymbol)) continue;
      afterInnerQuote_.push_back(key.substr(at + 1));
      manyInnerQuotes_ = afterInnerQuote_.size() > 256;
    }
    keys.push_back(std::move(key));
    order.push_back(index);
  }
  if (manyInnerQuotes_) afterInnerQuote_.clear();
  std::sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) {
    const int c = keys[a].compare(keys[b]);
    return c < 0 || (c == 0 && a < b);
  });

  // The trie, depth first over the sorted keys: the keys below a state are a
  // run of `order`, split by their next byte into the state's children. A
  // state's edges are laid out when it is numbered; each edge learns its
  // state when that child is numbered in turn.
  struct TRun {
    uint32_t begin, end, depth, edge;
  };
  constexpr uint32_t kNoEdge = UINT32_MAX;
  std::vector<TRun> stack = {{0, static_cast<uint32_t>(order.size()), 0, kNoEdge}};
  std::vector<TRun> children;
  while (!stack.empty()) {
    const TRun run = stack.back();
    stack.pop_back();
    const uint32_t state = static_cast<uint32_t>(states_.size());
    if (run.edge != kNoEdge) edgeState_[run.edge] = state;
    // Keys that end here sort first in the run; link them in list order.
    uint32_t begin = run.begin;
    while (begin < run.end && keys[order[begin]].size() == run.depth) ++begin;
    int32_t first = -1;
    for (uint32_t k = begin; k > run.begin; --k) {
      nextSameKey_[order[k - 1]] = first;
      first = static_cast<int32_t>(order[k - 1]);
    }
    states_.push_back({static_cast<uint32_t>(edgeSymbol_.size()), 0, first, 0});
    children.clear();
    while (begin < run.end) {
      const unsigned char symbol = static_cast<unsigned char>(keys[order[begin]][run.depth]);
      uint32_t group = begin;
      while (group < run.end &&
             static_cast<unsigned char>(keys[order[group]][run.depth]) == symbol) {
        ++group;
      }
      children.push_back({begin, group, run.depth + 1, static_cast<uint32_t>(edgeSymbol_.size())});
      edgeSymbol_.push_back(symbol);
      edgeState_.push_back(0);
      begin = group;
    }
    stack.insert(stack.end(), children.rbegin(), children.rend());  // First child next.
  }
  states_.push_back({static_cast<uint32_t>(edgeSymbol_.size()), 0, -1, 0});  // Ends the edges.

  // Failure and output links, breadth first: a suffix is never deeper than its
  // state, so its links are known by the time they are needed.
  std::vector<uint32_t> queue = {0};
  queue.reserve(states_.size());
  for (size_t next = 0; next < queue.size(); ++next) {
    const uint32_t state = queue[next];
    for (uint32_t edge = states_[state].edgeBegin; edge < states_[state + 1].edgeBegin; ++edge) {
      const uint32_t child = edgeState_[edge];
      uint32_t link = 0;
      if (state != 0) {
        for (uint32_t back = states_[state].fail;; back = states_[back].fail) {
          link = Child(back, edgeSymbol_[edge]);
          if (link != 0 || back == 0) break;
        }
      }
      states_[child].fail = link;
      states_[child].suffix = states_[link].output >= 0 ? link : states_[link].suffix;
      queue.push_back(child);
    }
  }
  // Chains: a state with one child is followed by that child, and so on, so
  // the chain's symbols are consecutive edges.
  const uint32_t count = static_cast<uint32_t>(states_.size() - 1);
  silentRun_.assign(count, 0);
  for (uint32_t state = count; state-- > 0;) {
    if (states_[state + 1].edgeBegin - states_[state].edgeBegin != 1 || state + 1 >= count)
      continue;
    const TState& child = states_[state + 1];
    if (child.output >= 0 || child.suffix != 0) continue;
    silentRun_[state] = static_cast<uint8_t>(std::min(255, 1 + silentRun_[state + 1]));
  }
  if (states_.size() > 2) {
    for (unsigned symbol = 0; symbol < 256; ++symbol) {
      const uint32_t child = Child(1, static_cast<unsigned char>(symbol));
      afterQuote_[symbol] = child != 0 ? child : symbol == kQuoteSymbol ? 1 : 0;
    }
  }

  afterStep_.reserve(2 * pairs_.size());
  for (uint32_t step = 0; step < 2 * pairs_.size(); ++step)
    afterStep_.push_back(WhatMayFollow(step));
}

inline uint32_t CQuotedMatcher::Child(uint32_t state, unsigned char symbol) const {
  const uint32_t begin = states_[state].edgeBegin;
  const uint32_t end = states_[state + 1].edgeBegin;
  const uint8_t* symbols = edgeSymbol_.data();
  // Numbered depth first, the first child comes right after its parent.
  if (begin != end && symbols[begin] == symbol) return state + 1;
  if (end - begin <= 8) {
    for (uint32_t edge = begin; edge < end; ++edge) {
      if (symbols[edge] == symbol) return edgeState_[edge];
    }
    return 0;
  }
  const uint8_t* found = std::lower_bound(symbols + begin, symbols + end, symbol);
  return found != symbols + end && *found == symbol ? edgeState_[found - symbols] : 0;
}

inline uint32_t CQuotedMatcher::Next(uint32_t state, unsigned char symbol) const {
  for (;;) {
    if (state <= 1) return state == 1 ? afterQuote_[symbol] : symbol == kQuoteSymbol ? 1 : 0;
    const uint32_t child = Child(state, symbol);
    if (child != 0) return child;
    state = states_[state].fail;
  }
}

void CQuotedMatcher::Scan(const char* data, size_t size, std::vector<TMatch>* matches) const {
  if (!quoteFree_.empty()) ScanQuoteFree(data, size, matches);
  ScanWithQuotes(data, size, matches);
}

void CQuotedMatcher::ScanWithQuotes(const char* data, size_t size,
                                    std::vector<TMatch>* matches) const {
  if (states_.size() <= 2) return;  // No keys in the automaton.
  scanned_ += size;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  const uint8_t* symbols = edgeSymbol_.data();
  uint32_t state = 0;
  for (size_t i = 0; i < size; ++i) {
    if (state == 0) {
      // Every key starts with a quote, and the root's only child takes it.
      while (i < size && !IsQuote(bytes[i])) ++i;
      if (i == size) break;
      state = 1;  // Numbered right after the root.
      continue;
    }
    if (silentRun_[state] != 0) {
      // Along a chain that reports nothing, compare bytes straight away.
      const uint8_t* chain = symbols + states_[state].edgeBegin;
      const size_t limit = std::min<size_t>(silentRun_[state], size - i);
      size_t matched = 0;
      while (matched < limit && Fold(bytes[i + matched]) == chain[matched]) ++matched;
      state += static_cast<uint32_t>(matched);
      i += matched;
      if (i == size) break;
    }
    state = Next(state, Fold(bytes[i]));
    const TState& here = states_[state];
    if (here.output < 0 && here.suffix == 0) continue;
    for (uint32_t at = here.output >= 0 ? state : here.suffix; at != 0; at = states_[at].suffix) {
      for (int32_t pair = states_[at].output; pair >= 0; pair = nextSameKey_[pair]) {
        const size_t start = i + 1 - (shape_[pair] / 2 + 2);
        const unsigned char quote = bytes[start];
        if (bytes[i] != quote) continue;
        if (shape_[pair] % 2 != 0) {  // Folding hid which quotes the translation holds.
          const String& translation = pairs_[pair]->second;
          if (std::memcmp(bytes + start + 1, translation.data(), translation.size()) != 0) continue;
        }
        matches->push_back({start, 2 * static_cast<uint32_t>(pair) + (quote == '"' ? 1 : 0)});
      }
    }
  }
}

void CQuotedMatcher::ScanQuoteFree(const char* data, size_t size,
                                   std::vector<TMatch>* matches) const {
  scanned_ += size;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  size_t open = 0;
  while (open < size && !IsQuote(bytes[open])) ++open;
  while (open < size) {
    size_t close = open + 1;
    while (close < size && !IsQuote(bytes[close])) ++close;
    if (close == size) break;
    const size_t length = close - open - 1;
    const unsigned char first = bytes[open + 1];
    if (bytes[close] == bytes[open] && length >= quoteFreeShortest_ &&
        length <= quoteFreeLongest_ && (quoteFreeFirstBytes_[first / 64] >> (first % 64) & 1)) {
      const auto found = quoteFree_.find(std::string_view(data + open + 1, length));
      if (found != quoteFree_.end()) {
        const uint32_t quote = bytes[open] == '"' ? 1 : 0;
        for (int32_t pair = found->second; pair >= 0; pair = nextSameKey_[pair]) {
          matches->push_back({open, 2 * static_cast<uint32_t>(pair) + quote});
        }
      }
    }
    open = close;
  }
}

CQuotedMatcher::TAfter CQuotedMatcher::WhatMayFollow(uint32_t step) const {
  const String& sentence = pairs_[step / 2]->first;
  // A form without inner quotes across the sentence put between the kept
  // quotes Q starts at a quote byte of Q S Q and ends at the next one: which
  // ones stand there is known now.
  const char quote = step % 2 ? '"' : '\'';
  const String around = quote + sentence + quote;
  size_t open = 0;
  for (size_t close = 1; close < around.size(); ++close) {
    if (!IsQuote(static_cast<unsigned char>(around[close]))) continue;
    if (around[close] == around[open] && close > open + 1) {
      const auto found =
          quoteFree_.find(std::string_view(around).substr(open + 1, close - open - 1));
      const uint32_t kind = around[open] == '"' ? 1 : 0;
      if (found != quoteFree_.end()) {
        for (int32_t pair = found->second; pair >= 0; pair = nextSameKey_[pair]) {
          if (2 * static_cast<uint32_t>(pair) + kind > step) return TAfter::kChain;
        }
      }
    }
    open = close;
  }
  // A form with inner quotes either starts inside the sentence (at a quote
  // byte of it), or starts at the opening quote and goes on with the
  // sentence's bytes, or runs through that quote as one of its own inner
  // quotes and goes on with the sentence's bytes.
  if (states_.size() <= 2) return TAfter::kNothing;
  if (sentence.find_first_of("'\"") != std::string::npos || manyInnerQuotes_) return TAfter::kLook;
  uint32_t state = 1;
  for (size_t i = 0; i < sentence.size() && state != 0; ++i) {
    state = Child(state, static_cast<unsigned char>(sentence[i]));
  }
  if (state != 0) return TAfter::kLook;
  for (const std::string& rest : afterInnerQuote_) {
    if (sentence.compare(0, rest.size(), rest, 0, sentence.size()) == 0) return TAfter::kLook;
  }
  return TAfter::kNothing;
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

void CQuotedMatcher::Apply(String* text, std::vector<TTextChange>* changes) const {
  std::vector<TMatch> matches;
  Scan(text->data(), text->size(), &matches);
  if (matches.empty()) return;
  std::sort(matches.begin(), matches.end(), [](const TMatch& a, const TMatch& b) {
    return a.step < b.step || (a.step == b.step && a.start < b.start);
  });
  if (!ApplyWithoutChains(text, matches, changes)) ApplyStepByStep(text, matches, changes);
}

bool CQuotedMatcher::ApplyWithoutChains(String* text, const std::vector<TMatch>& matches,
                                        std::vector<TTextChange>* changes) const {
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
    if (inserted.empty() || afterStep_[step] == TAfter::kNothing) continue;
    if (afterStep_[step] == TAfter::kChain) return false;
    if (LaterStepAcross(spans, *text, step, inserted, size)) return false;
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
  Assemble(*text, spans, UINT32_MAX, &result, nullptr);
  text->swap(result);
  return true;
}

void CQuotedMatcher::Assemble(const String& original, const std::map<size_t, TSpan>& spans,
                              uint32_t step, String* out,
                              std::vector<std::pair<size_t, size_t>>* sentences) const {
  size_t position = 0;
  for (const auto& span : spans) {
    out->append(original, position, span.first - position);
    const String& sentence = pairs_[span.second.step / 2]->first;
    if (sentences != nullptr && span.second.step == step) {
      sentences->emplace_back(out->size(), out->size() + sentence.size());
    }
    out->append(sentence);
    position = span.second.end;
  }
  out->append(original, position, std::string::npos);
}

bool CQuotedMatcher::LaterStepAcross(const std::map<size_t, TSpan>& spans, const String& original,
                                     uint32_t step, const std::vector<size_t>& inserted,
                                     size_t size) const {
  const String& sentence = pairs_[step / 2]->first;
  std::vector<TMatch> found;
  if (inserted.size() * (reachBefore_ + sentence.size() + reachAfter_) > size) {
    // The windows would cost more than the whole text: scan the text as it
    // stands, and find for each later form the first sentence that ends
    // after its start (sentences of one step are apart and in order).
    String current;
    current.reserve(size);
    std::vector<std::pair<size_t, size_t>> sentences;
    Assemble(original, spans, step, &current, &sentences);
    ScanWithQuotes(current.data(), current.size(), &found);
    for (const TMatch& match : found) {
      if (match.step <= step) continue;
      const auto across = std::upper_bound(
          sentences.begin(), sentences.end(), match.start,
          [](size_t start, const std::pair<size_t, size_t>& at) { return start < at.second; });
      if (across != sentences.end() && across->first < match.start + PatternLength(match.step)) {
        return true;
      }
    }
    return false;
  }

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
    found.clear();
    ScanWithQuotes(window.data(), window.size(), &found);
    for (const TMatch& match : found) {
      // A match across the sentence, or across the point where an empty
      // sentence stands.
      if (match.step > step && match.start < inserted_end &&
          match.start + PatternLength(match.step) > inserted_start) {
        return true;
      }
    }
  }
  return false;
}

namespace {

// Where each byte of a text that replacements keep changing came from: runs
// of bytes of the original text, and runs of inserted bytes.
class CChangeTracker {
 public:
  explicit CChangeTracker(size_t size) : size_(size), original_size_(size) {
    if (size > 0) pieces_.push_back({0, size});
  }

  // After one ReplaceAll of a pattern of `pattern_size` bytes by one of
  // `replacement_size` bytes, both between the same quotes, which `inserted`
  // gives in the new text: the bytes between the quotes count as replaced,
  // the quotes keep where they came from.
  void Replaced(const std::vector<std::pair<size_t, size_t>>& inserted, size_t pattern_size,
                size_t replacement_size) {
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

  // The places where the text of `result_size` bytes now differs in origin
  // from the original text.
  void Changes(size_t result_size, std::vector<TTextChange>* changes) const {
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

 private:
  static constexpr size_t kInserted = SIZE_MAX;
  struct TPiece {
    size_t origin;  // Offset in the original text, or kInserted.
    size_t length;
  };

  static void Append(std::vector<TPiece>* pieces, TPiece piece) {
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

  std::vector<TPiece> pieces_;
  size_t size_;
  const size_t original_size_;
};

}  // namespace

void CQuotedMatcher::ApplyStepByStep(String* text, const std::vector<TMatch>& matches,
                                     std::vector<TTextChange>* changes) const {
  CChangeTracker tracker(text->size());
  // Steps that may occur in the text as it stands.
  std::set<uint32_t> pending;
  for (const TMatch& match : matches) pending.insert(match.step);
  std::vector<std::pair<size_t, size_t>> inserted;
  std::vector<TMatch> found;
  // The window around an inserted stretch, quotes included, as around the
  // sentence between them in ApplyWithoutChains.
  const auto window_of = [this, text](const std::pair<size_t, size_t>& stretch) {
    const size_t start = stretch.first + 1;
    return std::make_pair(start > reachBefore_ ? start - reachBefore_ : 0,
                          std::min(text->size(), stretch.second - 1 + reachAfter_));
  };
  while (!pending.empty()) {
    const uint32_t step = *pending.begin();
    pending.erase(pending.begin());
    inserted.clear();
    if (ReplaceAllRecording(text, Pattern(step), Replacement(step), &inserted) == 0) continue;
    if (changes != nullptr) {
      tracker.Replaced(inserted, PatternLength(step), pairs_[step / 2]->first.size() + 2);
    }
    // Windows around the inserted stretches, merged where they touch.
    size_t index = 0;
    while (index < inserted.size()) {
      const size_t window_start = window_of(inserted[index]).first;
      size_t window_end = window_of(inserted[index]).second;
      for (++index; index < inserted.size(); ++index) {
        const auto next = window_of(inserted[index]);
        if (next.first > window_end) break;
        window_end = next.second;
      }
      found.clear();
      Scan(text->data() + window_start, window_end - window_start, &found);
      for (const TMatch& match : found) {
        if (match.step > step) pending.insert(match.step);
      }
    }
  }
  if (changes != nullptr) tracker.Changes(text->size(), changes);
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
