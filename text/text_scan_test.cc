#include "text/text_scan.h"

#include <string>

#include "gtest/gtest.h"

using namespace std::string_literals;

TEST(TextScanTest, FindClosing) {
  static const struct {
    std::string text;  // The whole range; may hold NUL bytes.
    char target;
    bool toNul;    // Pass a null end: the range stops at the first NUL.
    int expected;  // Offset of the result, -1 for none.
  } kCases[] = {
      // The first target outside brackets and quotes.
      {"abc)", ')', false, 3},
      {"a(b)c)", ')', false, 5},
      {"[a,b]{c,d},e", ',', false, 10},
      {"a,b", ',', false, 1},
      {"abc", ')', false, -1},
      // Quoted stretches hide brackets and targets; the other quote is text.
      {"'a)')", ')', false, 4},
      {"\"a,b\",c", ',', false, 5},
      {"\"it's\")", ')', false, 6},
      {"'say \"hi,\"',x", ',', false, 11},
      // A backslash keeps a quote from opening or closing; two escape nothing.
      {"'a\\')')", ')', false, 6},
      {"'a\\\\')", ')', false, 5},
      {"\\'a,b", ',', false, 3},
      // An unbalanced closing bracket outside quotes ends the search.
      {"a]b)", ')', false, -1},
      {"{a)})", ')', false, -1},
      {"a},b", ',', false, -1},
      {"')'x)", ')', false, 4},
      // A NUL on the level, with an explicit end, is owed a target of its own.
      {"a\0b,c,d"s, ',', false, 5},
      {"a\0b,c"s, ',', false, -1},
      {"'\0',x"s, ',', false, 3},
      {"(\0),x"s, ',', false, 3},
      // With ")" the owed target still closes a bracket, below zero.
      {"a\0)b)"s, ')', false, -1},
      // A null end stops at the first NUL.
      {"ab\0,c"s, ',', true, -1},
      {"a,b\0,c"s, ',', true, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const char* start = c.text.c_str();
    const char* found = FindClosing(c.target, start, c.toNul ? nullptr : start + c.text.size());
    EXPECT_EQ(c.expected, found == nullptr ? -1 : static_cast<int>(found - start));
  }
}

TEST(TextScanTest, FindClosingStaysInItsRange) {
  const char text[] = "ab)c)";
  EXPECT_EQ(nullptr, FindClosing(')', text, text + 2));
  EXPECT_EQ(text + 2, FindClosing(')', text, text + 3));
  EXPECT_EQ(nullptr, FindClosing(')', nullptr, nullptr));
}

// Byte by byte, as the code that runs its own searches sees it: where a
// search breaks rather than runs out, and whether it stands on its level
// once the text is used up.
TEST(TextScanTest, ClosingGrammarStepsByteByByte) {
  static const struct {
    std::string text;
    char target;
    const char* steps;  // Per byte: '.' goes on, 'c' closes, 'b' breaks.
    bool level;         // After the text, when every step went on.
  } kCases[] = {
      {"a(b)c)", ')', ".....c", false},
      // Open quotes and brackets leave the level; closed ones come back to it.
      {"(a", ',', "..", false},
      {"'a", ',', "..", false},
      {"\"(\"", ',', "...", true},
      {"[{}]", ',', "....", true},
      // An escaped quote opens nothing; an escaped backslash escapes nothing.
      {"\\'", ',', "..", true},
      {"\\\\'", ',', "...", false},
      // A closing bracket with no opening one breaks, unless quoted.
      {"a]b", ',', ".b", false},
      {"'}'", ',', "...", true},
      // A NUL on the level takes the next target there; one inside brackets
      // or quotes does not. For a closing bracket it breaks the search at once.
      {"a\0,,"s, ',', "...c", false},
      {"(\0),"s, ',', "...c", false},
      {"'\0',"s, ',', "...c", false},
      {"a\0)"s, ')', ".b", false},
      {"(\0))"s, ')', "...c", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    CClosingGrammar grammar(c.target);
    std::string steps;
    for (char byte : c.text) {
      const CClosingGrammar::TResult result = grammar.Step(byte);
      steps += result == CClosingGrammar::kCloses   ? 'c'
               : result == CClosingGrammar::kBreaks ? 'b'
                                                    : '.';
      if (result != CClosingGrammar::kGoesOn) break;
    }
    EXPECT_EQ(c.steps, steps);
    if (steps.find_first_not_of('.') != std::string::npos) continue;
    EXPECT_EQ(c.level, grammar.Level());
  }
}
