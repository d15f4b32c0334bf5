#include "rewrite/substitution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rewrite/quoted_matcher.h"
#include "table/tr_factory.h"
#include "testing/plain_forms_testutil.h"
#include "testing/substitution_cases_testutil.h"

namespace {

String Quoted(const String& text) {  // For readable failures.
  return "[" + text + "]";
}

TEST(SubstitutionTest, ReplaceAll) {
  static const struct {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* expected;
  } kCases[] = {
      // Empty text or pattern: nothing happens.
      {"", "a", "b", ""},
      {"abc", "", "x", "abc"},
      // A text shorter than the pattern is left alone.
      {"ab", "abc", "x", "ab"},
      // Every occurrence, left to right, the text growing, shrinking or not.
      {"a-a-a", "a", "xyz", "xyz-xyz-xyz"},
      {"abcabc", "abc", "", ""},
      {"abcXabc", "abc", "Y", "YXY"},
      {"aXa", "a", "b", "bXb"},
      // No overlap: 'T'T' gives one replacement, of the first.
      {"aaa", "aa", "b", "ba"},
      {"'T'T'", "'T'", "'S'", "'S'T'"},
      // Inserted text is not searched again.
      {"aa", "a", "aa", "aaaa"},
      {"ab", "ab", "aab", "aab"},
      {"aab", "ab", "b", "ab"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    String text(c.text);
    ReplaceAll(&text, c.pattern, c.replacement);
    EXPECT_EQ(c.expected, text);
  }
  // NUL is a byte like any other.
  String text(std::string("a\0b\0", 4));
  ReplaceAll(&text, std::string("\0", 1), "<>");
  EXPECT_EQ("a<>b<>", text);
}

class SubstituteTranslationsTest : public testing::Test {
 protected:
  void SetUp() override { ForgetSubstitutionMatcher(); }
  void TearDown() override {
    rewriteLanguage = nullptr;
    ForgetSubstitutionMatcher();
  }

  String Substitute(const Pairs& pairs, const String& text) {
    language.translations = pairs;
    rewriteLanguage = &language;
    ForgetSubstitutionMatcher();
    String result = text;
    SubstituteTranslations(&result);
    return result;
  }

  TTrLanguage language;
};

TEST_F(SubstituteTranslationsTest, EdgeCases) {
  static const struct {
    Pairs pairs;
    const char* text;
    const char* expected;
  } kCases[] = {
      // Both quote kinds, inside a tr() call or not.
      {{{"S", "T"}}, "caption='T'", "caption='S'"},
      {{{"S", "T"}}, "caption=\"T\"", "caption=\"S\""},
      {{{"Open", "Открыть"}}, "tr('Открыть')", "tr('Open')"},
      // Unquoted, or between two different quote bytes: unchanged.
      {{{"S", "T"}}, "T 'T\" \"T'", "T 'T\" \"T'"},
      // Inside a longer literal only where quotes stand right around T.
      {{{"S", "T"}}, "'xT' 'T x' 'Tx'", "'xT' 'T x' 'Tx'"},
      {{{"S", "T"}}, "'a 'T' b'", "'a 'S' b'"},
      // A translation equal to its sentence, or empty, changes nothing.
      {{{"T", "T"}}, "'T' \"T\"", "'T' \"T\""},
      {{{"S", ""}}, "'' \"\" x", "'' \"\" x"},
      // Adjacent occurrences sharing a quote: the first one only.
      {{{"S", "T"}}, "'T'T'", "'S'T'"},
      {{{"S", "T"}}, "\"T\"T\"", "\"S\"T\""},
      // Pairs run in list order on the text as the earlier ones left it.
      {{{"B", "A"}, {"C", "B"}}, "'A' \"B\"", "'C' \"C\""},
      {{{"C", "B"}, {"B", "A"}}, "'A' \"B\"", "'B' \"C\""},
      // The double-quoted step sees what the single-quoted one inserted.
      {{{"\"T\"", "T"}}, "'T'", "'\"\"T\"\"'"},
      {{{"T\"", "T"}}, "'T'\"", "'T\"'\""},
      // A translation holding quotes, and a sentence longer or shorter.
      {{{"it's", "it\"s"}}, "'it\"s' \"it\"s\"", "'it's' \"it's\""},
      {{{"", "long text"}}, "x='long text'", "x=''"},
      // A text shorter than a pattern.
      {{{"S", "TTTT"}}, "'T'", "'T'"},
      // No pairs.
      {{}, "'T'", "'T'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const String expected = PlainSubstitute(c.text, c.pairs);
    // The rows are those of the plain algorithm, and the substitution agrees.
    EXPECT_EQ(c.expected, expected);
    EXPECT_EQ(Quoted(expected), Quoted(Substitute(c.pairs, c.text)));
  }
}

TEST_F(SubstituteTranslationsTest, NoLanguageOrNoPairsLeavesTextAlone) {
  String text = "tr('T')";
  SubstituteTranslations(&text);  // rewriteLanguage is null.
  EXPECT_EQ("tr('T')", text);
  EXPECT_EQ("tr('T')", Substitute({}, text));
}

TEST_F(SubstituteTranslationsTest, FollowsChangesOfTheLanguage) {
  TTrLanguage other;
  other.translations = {{"One", "Один"}};
  language.translations = {{"Two", "Один"}};
  String text = "'Один'";
  rewriteLanguage = &language;
  SubstituteTranslations(&text);
  EXPECT_EQ("'Two'", text);
  // Another language.
  text = "'Один'";
  rewriteLanguage = &other;
  SubstituteTranslations(&text);
  EXPECT_EQ("'One'", text);
  // A pair added to it.
  other.translations.push_back({"Three", "Три"});
  text = "'Три'";
  SubstituteTranslations(&text);
  EXPECT_EQ("'Three'", text);
}

}  // namespace
