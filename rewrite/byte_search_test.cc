#include "rewrite/byte_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

size_t ByteByByte(const std::string& text, const std::string& pattern, size_t from) {
  if (pattern.empty()) return CByteSearcher::npos;
  for (size_t at = from; at + pattern.size() <= text.size(); ++at) {
    if (text.compare(at, pattern.size(), pattern) == 0) return at;
  }
  return CByteSearcher::npos;
}

TEST(ByteSearchTest, FindsTheFirstPlaceFromWhereItStarts) {
  static const struct {
    const char* text;
    const char* pattern;
    size_t from;
    size_t expected;
  } kCases[] = {
      // Nothing to find.
      {"", "a", 0, CByteSearcher::npos},
      {"abc", "", 0, CByteSearcher::npos},
      {"ab", "abc", 0, CByteSearcher::npos},
      {"abc", "c", 4, CByteSearcher::npos},
      // At the ends of the text, and from a later start.
      {"abc", "abc", 0, 0},
      {"xabc", "bc", 0, 2},
      {"abab", "ab", 1, 2},
      {"abab", "ab", 3, CByteSearcher::npos},
      // Overlapping candidates: the first full one wins.
      {"aaab", "aab", 0, 1},
      {"'''x'''", "''x", 0, 1},
      // A pattern that is all quotes, in a run of quotes.
      {"''''''", "'''", 2, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
    const CByteSearcher searcher(c.pattern);
    EXPECT_EQ(c.expected, searcher.Find(c.text, c.from));
    EXPECT_EQ(c.expected, FindBytes(c.text, c.pattern, c.from));
  }
}

// Texts of runs over a tiny alphabet, where first bytes match everywhere and
// comparisons run long, so both ways of searching are taken.
TEST(ByteSearchTest, BothEqualAByteByByteSearch) {
  std::mt19937 random(5);
  int found = 0;
  for (int round = 0; round < 20000; ++round) {
    const char* alphabet = round % 2 ? "'a" : "'\"x";
    const size_t letters = round % 2 ? 2 : 3;
    auto word = [&](size_t length, int bias) {
      std::string text;
      for (size_t i = 0; i < length; ++i) {
        text.push_back(static_cast<int>(random() % 8) < bias ? '\'' : alphabet[random() % letters]);
      }
      return text;
    };
    const int bias = random() % 9;
    const std::string pattern = word(1 + random() % 12, bias);
    const std::string text = word(random() % 80, bias);
    const size_t from = random() % (text.size() + 2);
    const CByteSearcher searcher(pattern);
    const size_t expected = ByteByByte(text, pattern, from);
    ASSERT_EQ(expected, searcher.Find(text, from)) << text << " / " << pattern << " from " << from;
    ASSERT_EQ(expected, FindBytes(text, pattern, from)) << text << " / " << pattern;
    // Again, with the searcher's table already built.
    ASSERT_EQ(expected, searcher.Find(text, from));
    found += expected != CByteSearcher::npos;
  }
  EXPECT_GT(found, 5000);
}

TEST(ByteSearchTest, ComparesAtMostAFewBytesPerBytePassed) {
  // Each shape would cost a comparison per place times the pattern's length
  // done by first byte, then compare.
  const std::string kRun(20000, '\'');
  static const struct {
    const char* name;
    std::string text;
    std::string pattern;
  } kCases[] = {
      {"quote run found nowhere", kRun, std::string(500, '\'') + "x"},
      {"quote run found at the end", kRun + "x", std::string(500, '\'') + "x"},
      {"periodic",
       [] {
         std::string text;
         while (text.size() < 20000) text += "'a";
         return text;
       }(),
       [] {
         std::string pattern;
         while (pattern.size() < 600) pattern += "'a";
         return pattern + "'b";
       }()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CByteSearcher searcher(c.pattern);
    const size_t at = searcher.Find(c.text, 0);
    ASSERT_EQ(ByteByByte(c.text, c.pattern, 0), at);
    const size_t passed = at == CByteSearcher::npos ? c.text.size() : at + c.pattern.size();
    EXPECT_LE(searcher.Compared(),
              (CByteSearcher::kComparedPerByte + 2) * passed + 2 * c.pattern.size());
  }
}

}  // namespace
