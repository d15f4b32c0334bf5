#ifndef XMLTR_REWRITE_QUOTED_MATCHER_H_
#define XMLTR_REWRITE_QUOTED_MATCHER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "rewrite/quoted_heads.h"
#include "rewrite/substitution.h"
#include "table/string_index.h"
#include "text/string_helpers.h"

// Puts sentences back in place of their quoted translations: for each
// (sentence S, translation T) pair in list order, every 'T' becomes 'S' and
// then every "T" becomes "S", each as one ReplaceAll call (a step: 2i for the
// single quotes of pair i, 2i + 1 for its double quotes), so a later pair sees
// the text as the earlier ones left it. Apply() gives exactly that result,
// byte for byte, by multi-pattern search: one hash lookup per stretch between
// two quote bytes finds the translations without a quote, and those with one
// by their bytes before it (quoted_heads.h), each then compared in full.
//
// The bound. The plain algorithm reads the text once per step of a pair with
// a translation: P = steps * text bytes. Apply() sets a budget of
// budgetPercent of P up front, and charges every byte its fast ways read: the
// scan, each translation compared where its head stands, each ReplaceAll,
// each look at the text around inserted sentences, and kBytesPerMatch per
// recorded occurrence; a scan stops within a translation's length of the
// budget's end. The fast ways take the steps in
// order and skip only steps shown to change nothing, so between two steps
// the text is the plain algorithm's after the same steps; once the budget is
// spent, the plain algorithm goes on from there with every step left. So on
// any table and text, Apply() reads at most (1 + budgetPercent / 100) * P
// bytes, plus the step under way when the budget ran out (a ReplaceAll, a
// search for its form, and, begun within the budget, the windows around what
// it put in, with one translation compared past the budget: at most three
// passes). A budget of less than kScanPasses passes (a table of one pair)
// runs the plain algorithm alone. Memory: the text, at most one recorded
// occurrence (16 bytes) per 16 bytes of text, and scratch sized once, with
// the matcher, by the table: a few words per pair, whatever the lengths of
// the translations.
//
// Example: pairs (b <- a), (c <- b), (Y <- d'e) in that order; the text
//   x='a' y="d'e"                                          (13 bytes)
// P = 6 steps * 13 = 78 bytes, so the budget is 39. The scan (2 passes, 26
// bytes) finds 'a' (step 0, by lookup) and "d'e" (step 5, by its head d).
// Two steps are cheaper run one by one than recorded, so step by step:
//   step 0: ReplaceAll 'a' -> 'b' (13 bytes, 39 spent)  x='b' y="d'e"
//           b between the quotes it kept is the translation of pair 1: a
//           chain, step 2 is added (1 more byte read).
//   step 2: 40 bytes spent, over the budget: the plain algorithm goes on
//           with steps 2 to 5: x='c' y="Y"
// which is what the six ReplaceAll calls of the plain algorithm give.
//
// Apply() is not thread-safe: its scratch lives in the matcher. The matcher
// keeps pointers into `pairs`: the list must outlive it, and neither the
// list nor its strings may change while it is in use.
//
// Tested by quoted_matcher_test.cc (every way and budget against the plain
// algorithm on random and hostile inputs, with the places of the listing;
// the bound) and fuzz/substitution_check.cc; the constants were measured
// with bench/substitution_bench.cc and bench/shapes_bench.sh.
class CQuotedMatcher {
 public:
  using Pair = std::pair<String, String>;  // (sentence, translation)

  // How Apply() puts the steps into effect; tests hold each way to the plain
  // algorithm.
  enum class TWay : uint8_t {
    kChoose,      // The cheaper of the two for the text at hand.
    kRecorded,    // From the recorded occurrences while they stay few.
    kStepByStep,  // One ReplaceAll per step that occurs.
  };

  // The share of the plain algorithm's reading, in percent, that the fast
  // ways may spend on a text before the plain algorithm takes over; tests
  // lower it to reach the hand-over with small inputs.
  static constexpr size_t kBudgetPercent = 50;
  explicit CQuotedMatcher(const std::list<Pair>& pairs, size_t budgetPercent = kBudgetPercent);
  CQuotedMatcher(const CQuotedMatcher&) = delete;
  CQuotedMatcher& operator=(const CQuotedMatcher&) = delete;

  // With `changes`, also gives what changed, as places of the original text
  // and what stands there in the result (TTextChange), whichever way it takes.
  // `stopRequested`, when given, is asked before each step and each stretch
  // of the recorded way's looking around: each costs at most a few passes
  // over the text. Once it says so, Apply() gives up and returns false, with
  // *text and *changes unspecified; else it returns true.
  bool Apply(String* text, TWay way = TWay::kChoose, std::vector<TTextChange>* changes = nullptr,
             const std::function<bool()>& stopRequested = {}) const;

  // Bytes the last Apply() read, the plain algorithm's share included, for
  // tests of the bound.
  size_t LastRead() const { return lastRead_; }
  // Translations with a quote that the matcher finds by their heads.
  size_t QuotedCount() const { return heads_.Count(); }
  // Bytes read by the scans, comparisons included, since the matcher
  // was built, for measuring how the work grows with the input.
  size_t ScannedBytes() const { return scanned_; }

 private:
  struct TMatch {
    size_t start;
    uint32_t step;  // 2 * pair index, plus 1 for double quotes.
  };
  // A replaced translation, by its start in the original text.
  struct TSpan {
    size_t end;  // In the original text.
    uint32_t step;
  };

  using TSeen = CQuotedHeads::TSeen;
  // Takes (start, step) of an occurrence; false stops the scan.
  using TReport = std::function<bool(size_t, uint32_t)>;
  // Bytes read so far on one text, and how many the fast ways may read; and
  // whether the caller asked to stop.
  struct TWork {
    size_t spent = 0;
    size_t budget = 0;
    const std::function<bool()>* stopRequested = nullptr;
    bool stopped = false;
    // Asks the caller's stop query, until it says so once.
    bool Stop() {
      if (!stopped && stopRequested != nullptr && *stopRequested) stopped = (*stopRequested)();
      return stopped;
    }
  };
  // A scan costs this many passes over the text (the quote-free one and the
  // one by heads), comparisons aside; with a budget below that, the plain
  // algorithm runs alone.
  static constexpr size_t kScanPasses = 2;
  // Sorting and placing one recorded occurrence costs about what reading
  // this many bytes does.
  static constexpr size_t kBytesPerMatch = 64;
  // In choosing a way: the recorded way pays for each occurrence about what a
  // pass over this many bytes costs (substitution_bench's dense shapes).
  static constexpr size_t kChoiceBytesPerMatch = 256;
  // Occurrences are recorded up to one per this many bytes of text (a TMatch
  // takes 16), and this many at least.
  static constexpr size_t kTextBytesPerMatch = 16;
  // Scans pass each occurrence of a form to report(start, step), as the
  // form's first step, and stop when it returns false; so does Scan. In a
  // round of `seen`, a form with a quote is passed once. The comparisons of
  // forms with a quote may read `allowance` bytes: past that, the scan stops
  // (false) with some occurrences not passed.
  bool Scan(const char* data, size_t size, TSeen* seen, size_t allowance,
            const TReport& report) const;
  bool ScanQuoteFree(const char* data, size_t size, const TReport& report) const;
  bool ScanWithQuotes(const char* data, size_t size, TSeen* seen, size_t allowance,
                      const TReport& report) const;
  // After a step put its sentences back, what a later step's form may do
  // (bits of WhatMayFollow).
  static constexpr uint8_t kQuoteFreeAcross = 1;  // One without inner quotes stands across each.
  static constexpr uint8_t kLookAround = 2;  // One with inner quotes may: look at the text around.
  uint8_t WhatMayFollow(uint32_t step) const;
  // Passes report(offset, step) the forms without inner quotes across the
  // sentences of `step`, as their first steps, when a step of them follows.
  bool QuoteFreeAcross(uint32_t step, const TReport& report) const;
  // The first pair whose translation, without a quote, is `stretch`, or -1.
  int32_t QuoteFreePair(std::string_view stretch) const;
  // The step of the same form after `step`, or -1.
  int64_t NextSameForm(uint32_t step) const;
  uint32_t LastSameForm(uint32_t step) const;
  size_t PatternLength(uint32_t step) const;
  String Pattern(uint32_t step) const;
  String Replacement(uint32_t step) const;
  // Gives up (false) on a chain, or when looking for one would spend more
  // than the budget left, or on a request to stop; charges what it reads to
  // *work.
  bool ApplyRecorded(String* text, const std::vector<TMatch>& matches, TWork* work,
                     std::vector<TTextChange>* changes) const;
  // Whether a later step's form runs across one of the sentences that `step`
  // just put at `inserted` (starts in the original text), or may, when
  // looking would spend more than the budget left, or on a request to stop;
  // charges what it reads to *work.
  bool LaterStepAcross(const std::map<size_t, TSpan>& spans, const String& original, uint32_t step,
                       const std::vector<size_t>& inserted, TWork* work) const;
  // Runs `steps` and the steps that they bring about, one by one, then,
  // once the budget is spent, every step left as the plain algorithm does;
  // false when it gave up on a request to stop.
  bool ApplyStepByStep(String* text, const std::vector<uint32_t>& steps, TWork* work,
                       std::vector<TTextChange>* changes) const;

  std::vector<const Pair*> pairs_;
  // Per pair: the next and the last pair with the same translation (-1 and
  // itself when none follows); the first one alone is looked for.
  std::vector<int32_t> nextDup_;
  std::vector<uint32_t> lastDup_;
  // Per pair: the translation's length, times two, plus one when it holds a
  // quote byte.
  std::vector<uint32_t> shape_;
  // How far a later form that runs across an inserted sentence may reach
  // before the sentence's first byte and after its last one.
  size_t reachBefore_ = 1;
  size_t reachAfter_ = 1;
  mutable size_t scanned_ = 0;
  mutable size_t lastRead_ = 0;
  // What follows a quote inside a translation, its closing quote aside
  // (empty when there are too many to list).
  std::vector<std::string_view> afterInnerQuote_;
  bool manyInnerQuotes_ = false;
  static constexpr size_t kMostInnerQuotesListed = 256;
  const size_t budgetPercent_;
  // Steps the plain algorithm runs: two per pair with a translation.
  size_t liveSteps_ = 0;
  // Scratch of Apply, sized by the table once: rounds
  // renew it, so a text pays only for what it passes.
  mutable TSeen seen_;                         // Per step.
  mutable std::vector<uint32_t> issuedRound_;  // Per step: the Apply that issued it.
  mutable std::vector<uint32_t> issuedLast_;   // Per form: the last step of it issued.
  mutable uint32_t issuedNow_ = 0;
  // Per step (two per pair): WhatMayFollow, worked out once.
  std::vector<uint8_t> afterStep_;

  // Translation to the first of its pairs. Those without a quote byte have
  // their quoted form exactly between two quote bytes that follow each other,
  // so they are found by one lookup per such stretch (QuoteFreePair).
  struct TFirstPair {
    const String* translation;
    int32_t pair;
  };
  struct TTranslationOf {
    std::string_view operator()(const TFirstPair& first) const { return *first.translation; }
  };
  using TFirstPairIndex = TStringIndex<TFirstPair, TTranslationOf>;
  TFirstPairIndex firstPair_;
  size_t quoteFreeShortest_ = SIZE_MAX;
  size_t quoteFreeLongest_ = 0;
  uint64_t quoteFreeFirstBytes_[4] = {};  // Bit set of the translations' first bytes.

  // The translations that hold a quote byte, by their heads.
  CQuotedHeads heads_;
};

// Drops the matcher that SubstituteTranslations keeps for rewriteLanguage. It
// is rebuilt on its own when rewriteLanguage or its pair count changes; call
// this after changing a pair in place.
void ForgetSubstitutionMatcher();

#endif  // XMLTR_REWRITE_QUOTED_MATCHER_H_
