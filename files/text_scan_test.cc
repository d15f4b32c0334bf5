#include "files/text_scan.h"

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
