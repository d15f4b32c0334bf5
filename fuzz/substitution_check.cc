// The substitution against pair-by-pair plain ReplaceAll.
//
// The input gives the pairs and the text: one byte whose low four bits are
// the number of pairs; per pair a control byte, then the sentence and the
// translation, each as a length byte and that many bytes (a length byte of
// 255 is followed by two more, little-endian, added to it, for long texts);
// the rest of the input is the text. Control bits: 1 makes the translation
// the previous pair's sentence (a chain), 2 makes it the sentence itself, 4
// puts single quotes and 8 double quotes around the sentence.
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "rewrite/quoted_matcher.h"
#include "rewrite/substitution.h"
#include "table/tr_factory.h"
#include "testing/plain_forms_testutil.h"

namespace {

class CInputReader {
 public:
  CInputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  String Piece() {
    size_t length = Byte();
    if (length == 255) {
      length += Byte();
      length += static_cast<size_t>(Byte()) << 8;
    }
    if (length > size_ - at_) length = size_ - at_;
    String piece(std::string(reinterpret_cast<const char*>(data_ + at_), length));
    at_ += length;
    return piece;
  }
  String Rest() {
    String rest(std::string(reinterpret_cast<const char*>(data_ + at_), size_ - at_));
    at_ = size_;
    return rest;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

String Quote(char quote, const String& text) { return quote + text + quote; }

}  // namespace

std::string CheckSubstitution(const uint8_t* data, size_t size) {
  CInputReader input(data, size);
  // The language holds one pair per sentence, as one read from a table does.
  TTrLanguage language;
  language.name = "ru";
  const int count = input.Byte() & 15;
  String previous;
  for (int k = 0; k < count; ++k) {
    const uint8_t control = input.Byte();
    String sentence = input.Piece();
    String translation = input.Piece();
    if (control & 1) translation = previous;
    if (control & 2) translation = sentence;
    if (control & 4) sentence = Quote('\'', sentence);
    if (control & 8) sentence = Quote('"', sentence);
    language.SetTranslation(sentence, translation);
    previous = sentence;
  }
  const String text = input.Rest();
  const std::list<TTrLanguage::Pair>& pairs = language.translations;
  const String expected = PlainSubstitute(text, pairs);

  // What rewrite mode does.
  String result = text;
  rewriteLanguage = &language;
  ForgetSubstitutionMatcher();
  SubstituteTranslations(&result);
  rewriteLanguage = nullptr;
  ForgetSubstitutionMatcher();
  if (result != expected) {
    return "substitution: got " + Printable(result) + ", expected " + Printable(expected);
  }
  // Each of the matcher's ways, whichever rewrite mode would take; also with
  // budgets that never run out, that run out on the way, and that leave
  // everything to the plain algorithm.
  for (const size_t budget :
       {CQuotedMatcher::kBudgetPercent, size_t{100000}, size_t{35}, size_t{0}}) {
    const CQuotedMatcher matcher(pairs, budget);
    for (const auto way : {CQuotedMatcher::TWay::kRecorded, CQuotedMatcher::TWay::kStepByStep}) {
      const std::string where = "matcher, budget " + std::to_string(budget) + "%, way " +
                                std::to_string(static_cast<int>(way));
      result = text;
      matcher.Apply(&result, way);
      if (result != expected) {
        return where + ": got " + Printable(result) + ", expected " + Printable(expected);
      }
      // The places it lists, as xmltr-check does, rebuild the result.
      String tracked = text;
      std::vector<TTextChange> changes;
      matcher.Apply(&tracked, way, &changes);
      if (tracked != expected) return where + ", listing its places: a different result";
      const std::string wrong = WrongPlaces(text, expected, changes);
      if (!wrong.empty()) return where + ": " + Printable(wrong);
    }
  }

  // ReplaceAll step by step, with the stretches it reports inserting.
  String stepwise = text;
  String plain = text;
  for (const auto& pair : pairs) {
    if (pair.second.empty()) continue;
    for (char quote : {'\'', '"'}) {
      const String pattern = Quote(quote, pair.second);
      const String replacement = Quote(quote, pair.first);
      PlainReplaceAll(&plain, pattern, replacement);
      std::vector<std::pair<size_t, size_t>> inserted;
      const size_t replaced = ReplaceAllRecording(&stepwise, pattern, replacement, &inserted);
      if (stepwise != plain) {
        return "ReplaceAll of " + Printable(pattern) + ": got " + Printable(stepwise) +
               ", expected " + Printable(plain);
      }
      if (replaced != inserted.size()) return "ReplaceAllRecording: count differs from stretches";
      size_t end = 0;
      for (const auto& stretch : inserted) {
        if (stretch.first < end || stretch.second - stretch.first != replacement.size() ||
            stepwise.compare(stretch.first, replacement.size(), replacement) != 0) {
          return "ReplaceAllRecording: a stretch that is not the replacement, in order";
        }
        end = stretch.second;
      }
    }
  }
  return "";
}
