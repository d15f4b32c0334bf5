#include "check/rewrite_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewrite/quoted_matcher.h"
#include "rewrite/substitution.h"
#include "table/tr_factory.h"
#include "testing/places_testutil.h"
#include "testing/plain_forms_testutil.h"
#include "testing/substitution_cases_testutil.h"

namespace {

// The text with the listed places replaced, or a note on the first place that
// does not hold its `text`.
String Applied(const String& text, const std::vector<TFinding>& places) {
  String result;
  size_t done = 0;
  for (const TFinding& place : places) {
    const size_t at = OffsetOf(text, place.line, place.column);
    if (at < done || text.compare(at, place.text.size(), place.text) != 0) {
      return "<no " + place.text + " at " + std::to_string(place.line) + ":" +
             std::to_string(place.column) + ">";
    }
    if (place.text == place.replacement) {
      return "<a place that does not change: " + place.text + " at " + std::to_string(place.line) +
             ":" + std::to_string(place.column) + ">";
    }
    result.append(text, done, at - done);
    result.append(place.replacement);
    done = at + place.text.size();
  }
  return result + text.substr(done);
}

// Letters of the random cases spread over lines and code points: 'b' becomes
// a line feed and a Cyrillic letter, so places have lines and columns that
// differ from byte offsets. Quotes stay, so the substitution does alike.
String Spread(const String& text) {
  String out;
  for (char c : text) {
    if (c == 'b') {
      out += "\n\xD0\xB6";
    } else {
      out += c;
    }
  }
  return out;
}

class RewriteListingTest : public testing::Test {
 protected:
  void TearDown() override {
    rewriteLanguage = nullptr;
    ForgetSubstitutionMatcher();
  }

  // For each seed, the listing of three texts applied gives what the plain
  // pair-by-pair substitution makes of them. The count of changed texts.
  template <class Case>
  int ListingsThatMakeTheRewrite(uint32_t seeds) {
    int changed = 0;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
      Case random(seed);
      const Pairs raw = random.MakePairs();
      Pairs pairs;
      for (const auto& pair : raw) {
        pairs.emplace_back(Spread(pair.first), Spread(pair.second));
      }
      language.translations = pairs;
      rewriteLanguage = &language;
      ForgetSubstitutionMatcher();
      for (int round = 0; round < 3; ++round) {
        const String text = Spread(random.Text(raw));
        const String expected = PlainSubstitute(text, pairs);
        std::vector<TFinding> places;
        FindRewrites("a.xml", text, &places);
        const String applied = Applied(text, places);
        if (applied != expected) {
          std::string list;
          for (const auto& pair : pairs) list += "(" + pair.first + " <- " + pair.second + ") ";
          ADD_FAILURE() << "seed " << seed << " pairs " << list << " text [" << text
                        << "] expected [" << expected << "] listing gives [" << applied << "]";
          return changed;
        }
        changed += !places.empty();
      }
    }
    return changed;
  }

  TTrLanguage language;
};

TEST_F(RewriteListingTest, AppliedListingGivesTheRewrittenTextOnRandomCases) {
  EXPECT_GT(ListingsThatMakeTheRewrite<RandomCase>(5000), 1000);
  EXPECT_GT(ListingsThatMakeTheRewrite<HostileCase>(1000), 500);
}

TEST_F(RewriteListingTest, ChainShowsTheNetChangeAtItsQuote) {
  language.translations = Pairs{{"B", "A"}, {"C", "B"}, {"Same", "Same"}};
  rewriteLanguage = &language;
  std::vector<TFinding> places;
  FindRewrites("a.xml", "\xD0\xB6 x='A' y=\"B\"\nz='Same'", &places);
  ASSERT_EQ(2u, places.size());
  EXPECT_EQ(1u, places[0].line);
  EXPECT_EQ(5u, places[0].column);
  EXPECT_EQ("'A'", places[0].text);
  EXPECT_EQ("'C'", places[0].replacement);
  EXPECT_EQ(11u, places[1].column);
  EXPECT_EQ("\"B\"", places[1].text);
  EXPECT_EQ("\"C\"", places[1].replacement);
}

}  // namespace
