#include "driver/quoted_automaton.h"

#include <cstring>

void CQuotedAutomaton::TSeen::NewRound() {
  if (++last == 0) {
    std::fill(round.begin(), round.end(), 0);
    last = 1;
  }
  now = last;
}

bool CQuotedAutomaton::KeyLess(const TKey& a, const TKey& b) {
  const auto byte = [](char c) { return static_cast<unsigned char>(c); };
  if (a.quote != b.quote) return byte(a.quote) < byte(b.quote);
  const size_t common = std::min(a.body.size(), b.body.size());
  const int order = std::memcmp(a.body.data(), b.body.data(), common);
  if (order != 0 || a.body.size() == b.body.size()) return order < 0;
  // One body is a prefix of the other: its closing quote meets the other's
  // next byte, and on a tie the shorter key, a prefix, sorts first.
  if (a.body.size() < b.body.size()) return byte(a.quote) <= byte(b.body[common]);
  return byte(a.body[common]) < byte(b.quote);
}

void CQuotedAutomaton::Build(std::vector<TKey> keys) {
  std::sort(keys.begin(), keys.end(), KeyLess);

  // The trie, depth first over the sorted keys: the keys below a state are a
  // run of `keys`, split by their next byte into the state's children. A
  // state's edges are laid out when it is numbered; each edge learns its
  // state when that child is numbered in turn.
  struct TRun {
    uint32_t begin, end, depth, edge;
  };
  constexpr uint32_t kNoEdge = UINT32_MAX;
  std::vector<TRun> stack = {{0, static_cast<uint32_t>(keys.size()), 0, kNoEdge}};
  std::vector<TRun> children;
  while (!stack.empty()) {
    const TRun run = stack.back();
    stack.pop_back();
    const uint32_t state = static_cast<uint32_t>(states_.size());
    if (run.edge != kNoEdge) edgeState_[run.edge] = state;
    // A key that ends here sorts first in the run; keys are distinct.
    uint32_t begin = run.begin;
    int32_t output = -1;
    if (begin < run.end && KeyLength(keys[begin]) == run.depth) {
      output = static_cast<int32_t>(keys[begin++].output);
    }
    states_.push_back({static_cast<uint32_t>(edgeSymbol_.size()), 0, output, 0});
    children.clear();
    while (begin < run.end) {
      const unsigned char symbol = KeyByte(keys[begin], run.depth);
      uint32_t group = begin;
      while (group < run.end && KeyByte(keys[group], run.depth) == symbol) {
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
  // Full rows of transitions, failures included, for the states a scan
  // passes most, the shallow ones (the first bytes of every form): as many as
  // a byte per state allows, 256 at least, so that a small automaton is all
  // rows.
  const size_t rows = std::max<size_t>(kMinDenseRows, states_.size() / kDenseRowsPerState);
  denseRow_.assign(states_.size(), kNone);
  for (const uint32_t state : queue) {
    if (dense_.size() / 256 == rows) break;
    const size_t row = dense_.size();
    for (unsigned symbol = 0; symbol < 256; ++symbol) {
      const uint32_t child = Child(state, static_cast<unsigned char>(symbol));
      dense_.push_back(child != 0 || state == 0
                           ? child
                           : Next(states_[state].fail, static_cast<unsigned char>(symbol)));
    }
    denseRow_[state] = static_cast<uint32_t>(row / 256);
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
    silentRun_[state] =
        static_cast<uint8_t>(std::min<int>(kLongestSilentRun, 1 + silentRun_[state + 1]));
  }
}
