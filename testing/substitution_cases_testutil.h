#ifndef XMLTR_TESTING_SUBSTITUTION_CASES_TESTUTIL_H_
#define XMLTR_TESTING_SUBSTITUTION_CASES_TESTUTIL_H_

// Randomized tables and texts for the substitution, shared by its tests and
// those of the rewrite listing. Each case class makes pairs, then texts.

#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <random>
#include <utility>
#include <vector>

#include "text/string_helpers.h"

using Pairs = std::list<std::pair<String, String>>;

// Random texts and pairs over a small alphabet with both quote bytes, so that
// quoted forms overlap, touch, hold quotes and chain into one another.
class RandomCase {
 public:
  explicit RandomCase(uint32_t seed) : random_(seed) {}

  String Word(size_t max_length) {
    static const char kAlphabet[] = "ab'\"";
    const size_t length = Below(max_length + 1);
    String word;
    for (size_t i = 0; i < length; ++i) word.push_back(kAlphabet[Below(4)]);
    return word;
  }

  Pairs MakePairs() {
    Pairs pairs;
    const size_t count = Below(8);
    String previous = Word(3);
    for (size_t i = 0; i < count; ++i) {
      String sentence = Word(4);
      String translation = Word(3);
      switch (Below(6)) {
        case 0:  // Chained: this pair matches what the last one inserted.
          translation = previous;
          break;
        case 1:  // The sentence quotes around itself the next pair's form.
          sentence = "'" + Word(2) + "'";
          break;
        case 2:
          translation = sentence;
          break;
        case 3:
          translation.clear();
          break;
        default:
          break;
      }
      previous = sentence;
      pairs.emplace_back(sentence, translation);
    }
    return pairs;
  }

  String Text(const Pairs& pairs) {
    String text;
    const size_t pieces = Below(12);
    for (size_t i = 0; i < pieces; ++i) {
      if (!pairs.empty() && Below(2) == 0) {
        auto pair = pairs.begin();
        std::advance(pair, Below(pairs.size()));
        const char* quote = Below(2) ? "'" : "\"";
        text += quote + (Below(2) ? pair->second : pair->first) + (Below(4) ? quote : "");
      } else {
        text += Word(3);
      }
    }
    return text;
  }

 private:
  size_t Below(size_t limit) { return limit == 0 ? 0 : random_() % limit; }
  std::mt19937 random_;
};

// Shapes that once made the matcher slow: translations far longer than the
// rest, translations full of quote bytes, sentences with quotes that are put
// back many times, and chains where a sentence is a later translation.
class HostileCase {
 public:
  explicit HostileCase(uint32_t seed) : random_(seed) {}

  String Word(size_t max_length, const char* alphabet) {
    const size_t length = Below(max_length + 1);
    String word;
    for (size_t i = 0; i < length; ++i) word.push_back(alphabet[Below(strlen(alphabet))]);
    return word;
  }

  // A long translation: a short unit repeated, sometimes with another end, so
  // that the text's repeats of the unit follow it a long way without a match.
  String Long() {
    String unit = Word(3, "ab'\"");
    if (unit.empty()) unit = "a'";
    String word;
    const size_t repeats = 5 + Below(40);
    for (size_t i = 0; i < repeats; ++i) word += unit;
    if (Below(2)) word.back() = 'z';
    return word;
  }

  Pairs MakePairs() {
    Pairs pairs;
    const size_t count = 1 + Below(6);
    String previous = "a";
    for (size_t i = 0; i < count; ++i) {
      String sentence = Word(4, "ab'\"");
      String translation = Word(3, "ab'\"'\"");
      switch (Below(5)) {
        case 0:
          translation = Long();
          break;
        case 1:  // Chained: matches what the last pair inserted.
          translation = previous;
          break;
        case 2:  // A sentence with a quote, the kind that is checked after.
          sentence = Word(2, "ab") + "'" + Word(2, "ab");
          break;
        default:
          break;
      }
      if (translation.empty()) translation = "a";
      previous = sentence;
      pairs.emplace_back(sentence, translation);
    }
    return pairs;
  }

  String Text(const Pairs& pairs) {
    String text;
    const size_t pieces = Below(60);
    std::vector<const std::pair<String, String>*> list;
    for (const auto& pair : pairs) list.push_back(&pair);
    for (size_t i = 0; i < pieces; ++i) {
      const auto& pair = *list[Below(list.size())];
      const char* quote = Below(3) ? "'" : "\"";
      switch (Below(4)) {
        case 0:  // A prefix of a translation: its head is found, then the comparison fails.
          text += quote + pair.second.substr(0, Below(pair.second.size() + 1));
          break;
        case 1:
          text += quote + pair.first + quote;
          break;
        default:
          text += quote + pair.second + quote + Word(1, " '");
          break;
      }
    }
    return text;
  }

 private:
  size_t Below(size_t limit) { return limit == 0 ? 0 : random_() % limit; }
  std::mt19937 random_;
};

#endif  // XMLTR_TESTING_SUBSTITUTION_CASES_TESTUTIL_H_
