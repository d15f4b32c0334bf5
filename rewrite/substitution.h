#ifndef XMLTR_REWRITE_SUBSTITUTION_H_
#define XMLTR_REWRITE_SUBSTITUTION_H_

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "text/string_helpers.h"

struct TTrLanguage;

// One place where a substitution changed a text: the bytes [start, end) of
// the original text became the bytes [resultStart, resultEnd) of the result.
// The quotes around a replaced translation stay outside the place; where a
// later pair matched text an earlier one inserted, one place holds the net
// change. Places are apart and in order; a place may hold the same bytes
// before and after (a translation equal to its sentence).
struct TTextChange {
  size_t start;
  size_t end;
  size_t resultStart;
  size_t resultEnd;
};

// The language whose translations rewrite mode puts back to their sentences
// ("ru"); set by the program before the first file.
extern TTrLanguage* rewriteLanguage;

// Replaces, in place, every quoted translation of rewriteLanguage ('T' or
// "T") by the same quotes around its sentence, pair after pair in list order.
// With `changes`, the places that changed are added there. Call from one
// thread at a time: the matcher it keeps for rewriteLanguage has scratch of
// its own. `stopRequested`, when given, is asked between the steps of the
// work (CQuotedMatcher::Apply): false when it said so, with *text and
// *changes then unspecified; true otherwise.
bool SubstituteTranslations(String* text, std::vector<TTextChange>* changes = nullptr,
                            const std::function<bool()>& stopRequested = {});

// Replaces every occurrence of `pattern` in *text, left to right and without
// overlap, by `replacement`; inserted text is not searched again. Used by
// tests and the bench as the plain form of one step of SubstituteTranslations.
void ReplaceAll(String* text, const String& pattern, const String& replacement);

// ReplaceAll that also gives the inserted stretches, as [start, end) in the
// changed text, left to right. Returns the number of replacements. Each
// search is linear (FindBytes), so a call costs a pass over the text and the
// moves of its bytes.
size_t ReplaceAllRecording(String* text, const String& pattern, const String& replacement,
                           std::vector<std::pair<size_t, size_t>>* inserted);

#endif  // XMLTR_REWRITE_SUBSTITUTION_H_
