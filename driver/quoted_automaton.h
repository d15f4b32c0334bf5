#ifndef XMLTR_DRIVER_QUOTED_AUTOMATON_H_
#define XMLTR_DRIVER_QUOTED_AUTOMATON_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// An Aho-Corasick automaton over quoted forms Q T Q (Q a quote byte, T a
// translation): it finds, in one pass over a text, where each form ends,
// whatever the number of forms. The forms are given as views of the
// translations, never copied.
//
// The trie is numbered depth first over the sorted keys, so the bytes of
// one key walk forward through memory and a state's first child is the next
// state; a state's edges sit side by side, sorted by symbol. Failure links
// and output links (the nearest suffix state that ends a key) are worked out
// breadth first. The shallowest states, which a scan passes most, get full
// rows of 256 transitions (a row per kDenseRowsPerState states, and
// kMinDenseRows at least, so that a small automaton is all rows). A chain of
// single children that end no key is walked by comparing bytes (silentRun_).
//
// Example, keys 'ab' (output 0) and 'b' (output 1): states root, ', 'a,
// 'ab, 'ab' and 'b, 'b'. Scanning x'ab'b' passes ' 'a 'ab 'ab' (reports
// output 0 ending at 5), then from the failure of 'ab' (the state ') goes
// on with b to 'b and ' to 'b' (reports output 1 ending at 7).
//
// Build once, then Scan from any number of threads: Scan changes only the
// TSeen it is given. Tested by substitution_test.cc
// (ManyPairsSharingPrefixesAndSuffixes, LargeTableEqualsThePlainAlgorithm)
// and, through the matcher, by every test of the substitution.
class CQuotedAutomaton {
 public:
  struct TKey {
    char quote;             // Before and after the body.
    std::string_view body;  // The translation; must outlive the automaton.
    uint32_t output;        // What Scan reports for it.
  };
  // Per state, the round in which a scan last passed it: within a round, a
  // state and its output links are reported once.
  struct TSeen {
    std::vector<uint32_t> round;  // Sized StateCount() + 1 by its owner.
    uint32_t now = 0;             // The current round, or 0: report every occurrence.
    uint32_t last = 0;            // The latest round begun.
    void NewRound();
  };

  // The keys must be distinct.
  void Build(std::vector<TKey> keys);

  bool Empty() const { return states_.size() <= 2; }
  size_t StateCount() const { return states_.size() - 1; }

  // The state reached from `state` by `symbol` along the trie, or 0 (the
  // root) when there is no such edge.
  uint32_t Child(uint32_t state, unsigned char symbol) const;

  // Passes report(end, output) each key that ends in the text (its bytes
  // [end - length, end)), in order of `end`; stops when report returns false,
  // and so returns false. With a `seen` round under way, a state passed
  // earlier in the round is not reported again.
  template <class Report>
  bool Scan(const char* data, size_t size, TSeen* seen, Report& report) const;

 private:
  struct TState {
    uint32_t edgeBegin;  // Edges: edgeBegin up to the next state's edgeBegin.
    uint32_t fail;       // Longest proper suffix that is a state.
    int32_t output;      // The key that ends here, or -1.
    uint32_t suffix;     // Nearest suffix state with an output, or 0.
  };
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr size_t kMinDenseRows = 256;
  static constexpr size_t kDenseRowsPerState = 1024;
  static constexpr int kLongestSilentRun = 255;

  static size_t KeyLength(const TKey& key) { return key.body.size() + 2; }
  static unsigned char KeyByte(const TKey& key, size_t at) {
    return static_cast<unsigned char>(at == 0 || at > key.body.size() ? key.quote
                                                                      : key.body[at - 1]);
  }
  static bool KeyLess(const TKey& a, const TKey& b);
  uint32_t Next(uint32_t state, unsigned char symbol) const;

  std::vector<TState> states_;       // One more at the end, for edgeBegin.
  std::vector<uint8_t> edgeSymbol_;  // Per edge.
  std::vector<uint32_t> edgeState_;  // Per edge: the state it leads to.
  // Per state: its row in dense_ (256 next states), or kNone.
  std::vector<uint32_t> denseRow_;
  std::vector<uint32_t> dense_;
  // Per state: how many states follow it in a chain of single children that
  // report nothing (up to kLongestSilentRun). Their symbols are the state's
  // next edges.
  std::vector<uint8_t> silentRun_;
};

inline uint32_t CQuotedAutomaton::Child(uint32_t state, unsigned char symbol) const {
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

inline uint32_t CQuotedAutomaton::Next(uint32_t state, unsigned char symbol) const {
  for (;;) {
    // The root has a row: the loop ends there at the latest.
    const uint32_t row = denseRow_[state];
    if (row != kNone) return dense_[size_t{row} * 256 + symbol];
    const uint32_t child = Child(state, symbol);
    if (child != 0) return child;
    state = states_[state].fail;
  }
}

template <class Report>
bool CQuotedAutomaton::Scan(const char* data, size_t size, TSeen* seen, Report& report) const {
  if (states_.size() <= 2) return true;  // No keys in the automaton.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  const uint8_t* symbols = edgeSymbol_.data();
  uint32_t state = 0;
  for (size_t i = 0; i < size; ++i) {
    if (state == 0) {
      // Every key starts with a quote.
      while (i < size && bytes[i] != '\'' && bytes[i] != '"') ++i;
      if (i == size) break;
    } else if (silentRun_[state] != 0) {
      // Along a chain that reports nothing, compare bytes straight away.
      const uint8_t* chain = symbols + states_[state].edgeBegin;
      const size_t limit = std::min<size_t>(silentRun_[state], size - i);
      size_t matched = 0;
      while (matched < limit && bytes[i + matched] == chain[matched]) ++matched;
      state += static_cast<uint32_t>(matched);
      i += matched;
      if (i == size) break;
    }
    state = Next(state, bytes[i]);
    const TState& here = states_[state];
    if (here.output < 0 && here.suffix == 0) continue;
    for (uint32_t at = here.output >= 0 ? state : here.suffix; at != 0; at = states_[at].suffix) {
      if (seen != nullptr && seen->now != 0) {
        // The suffixes of a state passed before in this round were passed then.
        if (seen->round[at] == seen->now) break;
        seen->round[at] = seen->now;
      }
      if (!report(i + 1, static_cast<uint32_t>(states_[at].output))) return false;
    }
  }
  return true;
}

#endif  // XMLTR_DRIVER_QUOTED_AUTOMATON_H_
