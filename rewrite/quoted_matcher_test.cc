#include "rewrite/quoted_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "rewrite/substitution.h"
#include "testing/plain_forms_testutil.h"
#include "testing/stop_query_testutil.h"
#include "testing/substitution_cases_testutil.h"

namespace {

String Quoted(const String& text) {  // For readable failures.
  return "[" + text + "]";
}

// Runs the matcher, each of its ways, and the plain algorithm on three texts
// for each seed of `Case`'s pairs; fails at the first difference, also when
// the places a way gives do not make its result. The count of texts that the
// pairs changed.
template <class Case>
int ChangedTextsWhereBothAgree(uint32_t seeds) {
  using Way = CQuotedMatcher::TWay;
  int changed = 0;
  for (uint32_t seed = 1; seed <= seeds; ++seed) {
    Case random(seed);
    const Pairs pairs = random.MakePairs();
    // Also with budgets that never run out, that run out on the way, and
    // that leave everything to the plain algorithm.
    static const size_t kBudgets[] = {CQuotedMatcher::kBudgetPercent, 100000, 35, 0};
    std::vector<std::unique_ptr<CQuotedMatcher>> matchers;
    for (const size_t budget : kBudgets)
      matchers.push_back(std::make_unique<CQuotedMatcher>(pairs, budget));
    for (int round = 0; round < 3; ++round) {
      const String text = random.Text(pairs);
      const String expected = PlainSubstitute(text, pairs);
      for (const Way way : {Way::kChoose, Way::kRecorded, Way::kStepByStep}) {
        for (size_t tried_index = 0; tried_index < matchers.size(); ++tried_index) {
          const CQuotedMatcher* tried = matchers[tried_index].get();
          String result = text;
          tried->Apply(&result, way);
          String tracked = text;
          std::vector<TTextChange> changes;
          tried->Apply(&tracked, way, &changes);
          const std::string wrong = tracked != result ? "tracked " + Quoted(tracked)
                                                      : WrongPlaces(text, tracked, changes);
          if (result == expected && wrong.empty()) continue;
          std::string list;
          for (const auto& pair : pairs) list += "(" + pair.first + " <- " + pair.second + ") ";
          ADD_FAILURE() << "seed " << seed << " way " << static_cast<int>(way) << " budget "
                        << kBudgets[tried_index] << " pairs " << list << " text " << Quoted(text)
                        << " expected " << Quoted(expected) << " got " << Quoted(result) << " "
                        << wrong;
          return changed;
        }
      }
      changed += text != expected;
    }
  }
  return changed;
}

TEST(QuotedMatcherTest, EqualsThePlainAlgorithmOnRandomInputs) {
  // The inputs do exercise replacements.
  EXPECT_GT(ChangedTextsWhereBothAgree<RandomCase>(30000), 10000);
}

TEST(QuotedMatcherTest, EqualsThePlainAlgorithmOnHostileShapes) {
  EXPECT_GT(ChangedTextsWhereBothAgree<HostileCase>(4000), 4000);
}

// The largest the text grows while the plain algorithm runs, and the count of
// its ReplaceAll calls.
std::pair<size_t, size_t> PlainWork(String text, const Pairs& pairs) {
  size_t largest = text.size();
  size_t steps = 0;
  for (const auto& pair : pairs) {
    if (pair.second.empty()) continue;
    for (const char* quote : {"'", "\""}) {
      PlainReplaceAll(&text, quote + pair.second + quote, quote + pair.first + quote);
      largest = std::max(largest, text.size());
      ++steps;
    }
  }
  return {largest, steps};
}

TEST(QuotedMatcherTest, ReadsTheTextAtMostTwiceAStep) {
  // The plain algorithm reads the whole text once per step; whatever the
  // shape, the matcher's scans stay within two such passes a step and one
  // more for the first scan.
  const String kLong = std::string(5000, 'b');
  String kLongQuotes;
  for (int i = 0; i < 1000; ++i) kLongQuotes += "y' 'x";
  String many;  // 5000 times 'a'
  for (int i = 0; i < 5000; ++i) many += "'a' ";
  static const struct {
    const char* name;
    Pairs pairs;
    String text;
  } kCases[] = {
      // A sentence with a quote put back 5,000 times, a long translation in
      // the table.
      {"long translation", {{"x'y", "a"}, {"S", kLong}}, many},
      {"long translation first", {{"S", kLong}, {"x'y", "a"}}, many},
      // The long translation's repeats follow each inserted sentence.
      {"long translation with quotes", {{"x'y", "a"}, {"S", kLongQuotes}}, many},
      // A chain: what the first pair puts back, the second takes.
      {"chain", {{"x'y", "a"}, {"b", "x'y"}, {"S", kLongQuotes}}, many},
      {"many quotes", {{"'", "a"}, {"S", "x"}}, many},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CQuotedMatcher matcher(c.pairs);
    String result = c.text;
    matcher.Apply(&result);
    ASSERT_EQ(PlainSubstitute(c.text, c.pairs), result);
    const auto plain = PlainWork(c.text, c.pairs);
    EXPECT_LE(matcher.ScannedBytes(), (2 * plain.second + 1) * plain.first);
  }
}

TEST(QuotedMatcherTest, GivesUpAtTheFirstStopRequestAndOtherwiseEqualsThePlainAlgorithm) {
  // A chain, which every way takes step by step, and a form with a quote.
  Pairs pairs;
  for (int i = 0; i < 20; ++i)
    pairs.push_back({"w" + std::to_string(i + 1), "w" + std::to_string(i)});
  pairs.push_back({"S", "x'y"});
  const String text = "a='w0' b=\"w3\" c='x'y' d='w7' e='w0'";
  const String expected = PlainSubstitute(text, pairs);
  using Way = CQuotedMatcher::TWay;
  for (const Way way : {Way::kChoose, Way::kRecorded, Way::kStepByStep}) {
    for (const size_t budget : {CQuotedMatcher::kBudgetPercent, size_t{0}}) {
      SCOPED_TRACE(testing::Message() << "way " << static_cast<int>(way) << " budget " << budget);
      const CQuotedMatcher matcher(pairs, budget);
      // The query says so at its n-th question, once the work is under way.
      const int n = RunsUntilNotStopped(
          [&](const std::function<bool()>& stop) {
            String result = text;
            if (!matcher.Apply(&result, way, nullptr, stop)) return false;
            EXPECT_EQ(expected, result);
            return true;
          },
          999);
      EXPECT_GT(n, 20);
    }
  }
}

TEST(QuotedMatcherTest, HeaderExample) {
  // The worked example of quoted_matcher.h: a chain, then the hand-over.
  const Pairs pairs = {{"b", "a"}, {"c", "b"}, {"Y", "d'e"}};
  const String text = "x='a' y=\"d'e\"";
  const CQuotedMatcher matcher(pairs);
  String result = text;
  matcher.Apply(&result);
  EXPECT_EQ("x='c' y=\"Y\"", result);
  EXPECT_EQ(PlainSubstitute(text, pairs), result);
}

TEST(QuotedMatcherTest, ReadsNoMoreThanItsBudgetAndThePlainAlgorithm) {
  // Whatever the shape, the fast ways read at most their budget and the
  // step under way when it ran out (three passes), and the plain algorithm
  // at most what it reads alone.
  String quote_runs;
  for (int i = 0; i < 200; ++i) quote_runs += std::string(100, '\'') + " ";
  String periodic;
  for (int i = 0; i < 5000; ++i) periodic += "'a";
  String alternating;
  for (int i = 0; i < 5000; ++i) alternating += "'\"";
  String many;
  for (int i = 0; i < 5000; ++i) many += "'a' ";
  Pairs runs, prefixes, alternations, chain;
  for (int k = 1; k <= 100; ++k) runs.emplace_back("R" + std::to_string(k), std::string(k, '\''));
  for (int k = 20; k < 60; ++k) {
    String translation;
    for (int i = 0; i < k; ++i) translation += "a'";
    prefixes.emplace_back("P" + std::to_string(k), translation + "b");
  }
  for (int k = 1; k <= 60; ++k) {
    alternations.emplace_back("A" + std::to_string(k), alternating.substr(0, k));
  }
  chain = {{"x'y", "a"}, {"b", "x'y"}, {"c", "b"}, {"'a'", "c"}, {"S", "x"}};
  static const struct {
    const char* name;
    const Pairs* pairs;
    const String* text;
  } kCases[] = {
      {"quote runs", &runs, &quote_runs},
      {"periodic prefixes", &prefixes, &periodic},
      {"alternating quotes", &alternations, &alternating},
      {"chain", &chain, &many},
      {"chain over quote runs", &chain, &quote_runs},
  };
  for (const auto& c : kCases) {
    for (const size_t budget :
         {CQuotedMatcher::kBudgetPercent, size_t{0}, size_t{10}, size_t{200}}) {
      SCOPED_TRACE(std::string(c.name) + ", budget " + std::to_string(budget));
      const CQuotedMatcher matcher(*c.pairs, budget);
      String result = *c.text;
      matcher.Apply(&result);
      ASSERT_EQ(PlainSubstitute(*c.text, *c.pairs), result);
      const auto plain = PlainWork(*c.text, *c.pairs);
      const size_t plain_read = plain.second * plain.first;
      EXPECT_LE(matcher.LastRead(), plain_read + plain_read * budget / 100 + 3 * plain.first);
    }
  }
}

TEST(QuotedMatcherTest, ManyPairsSharingPrefixesAndSuffixes) {
  // Translations that are prefixes, suffixes and repeats of one another, with
  // duplicates: every key ends on its own state or a suffix state.
  Pairs pairs;
  const char* kWords[] = {"a", "aa", "ab", "ba", "aab", "b'a", "a\"b", "aa", "bab", "abab"};
  int n = 0;
  for (const char* word : kWords) pairs.emplace_back("<" + std::to_string(n++) + ">", word);
  const CQuotedMatcher matcher(pairs);
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    String text;
    const int pieces = random() % 20;
    for (int i = 0; i < pieces; ++i) {
      const int pick = random() % 12;
      text += pick < 10 ? String(kWords[pick]) : String(pick == 10 ? "'" : "\"");
    }
    String result = text;
    matcher.Apply(&result);
    ASSERT_EQ(Quoted(PlainSubstitute(text, pairs)), Quoted(result)) << Quoted(text);
  }
}

TEST(QuotedMatcherTest, LargeTableEqualsThePlainAlgorithm) {
  // Enough translations with quotes that many share their heads.
  std::mt19937 random(11);
  auto word = [&random](size_t min_length, size_t spread) {
    static const char kAlphabet[] = "abcdef'";
    String text;
    const size_t length = min_length + random() % spread;
    for (size_t i = 0; i < length; ++i) text.push_back(kAlphabet[random() % 7]);
    return text;
  };
  Pairs pairs;
  for (int i = 0; i < 3000; ++i) pairs.emplace_back(word(0, 6), word(3, 10));
  std::vector<const String*> translations;
  for (const auto& pair : pairs) translations.push_back(&pair.second);
  const CQuotedMatcher matcher(pairs);
  ASSERT_GT(matcher.QuotedCount(), 1000u);
  for (int round = 0; round < 15; ++round) {
    String text;
    while (text.size() < 1000) {
      const char* quote = random() % 2 ? "'" : "\"";
      text +=
          random() % 3 ? quote + *translations[random() % translations.size()] + quote : word(0, 5);
    }
    String result = text;
    matcher.Apply(&result);
    ASSERT_EQ(Quoted(PlainSubstitute(text, pairs)), Quoted(result)) << Quoted(text);
    ASSERT_NE(text, result);
  }
}
}  // namespace
