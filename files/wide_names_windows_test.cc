#include "files/wide_names_windows.h"

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(WideNamesTest, ConvertsBothWaysExactly) {
  static const struct {
    const char* utf8;
    std::wstring wide;
  } kCases[] = {
      {"", L""},
      {"a.xml", L"a.xml"},
      // Cyrillic, Chinese, and a character past the basic plane (a pair).
      {"\xD1\x84.xml", L"\x0444.xml"},
      {"\xE4\xB8\xAD", L"\x4E2D"},
      {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
      // Lone surrogates, which Windows names may hold, have a form too.
      {"\xED\xA0\x80z", std::wstring(L"\xD800z")},
      {"a\xED\xB0\x80", std::wstring(L"a\xDC00")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    std::wstring wide = L"old";
    ASSERT_TRUE(Utf8ToWide(c.utf8, &wide));
    EXPECT_EQ(c.wide, wide);
    EXPECT_EQ(c.utf8, WideToUtf8(c.wide.c_str()));
  }
}

TEST(WideNamesTest, RefusesWhatIsNotUtf8) {
  // A lone continuation byte, a byte that never starts a character, a
  // character cut short, an overlong form, past U+10FFFF, and a pair of
  // surrogates in the form of two lone ones (the pair has its own form).
  for (const char* text : {"a\x80", "\xFF.xml", "\xE2\x82", "\xC0\xAF", "\xF4\x90\x80\x80",
                           "\xED\xA0\xBD\xED\xB8\x80"}) {
    SCOPED_TRACE(text);
    std::wstring wide;
    EXPECT_FALSE(Utf8ToWide(text, &wide));
  }
}

}  // namespace
