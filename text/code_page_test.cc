#include "text/code_page.h"

#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace {

std::string Repeat(const std::string& piece, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += piece;
  return s;
}

TEST(CodePageTest, Cp1251ToUtf8) {
  static const struct {
    const char* cp1251;
    const char* utf8;
  } kCases[] = {
      // Text that needs no conversion.
      {"", ""},
      {"tr('Hello')", "tr('Hello')"},
      // Cyrillic letters take two bytes; Ё and ё sit outside the А..я run.
      {"\xC0\xE0\xFF", "\xD0\x90\xD0\xB0\xD1\x8F"},
      {"\xA8\xB8", "\xD0\x81\xD1\x91"},
      // A few symbols take three.
      {"\x88", "\xE2\x82\xAC"},
      // The one byte the published mapping leaves out stands for U+0098.
      {"\x98", "\xC2\x98"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    char out[kCodePageBufferSize];
    ASSERT_EQ(static_cast<int>(std::strlen(c.utf8)) + 1, Cp1251ToUtf8(c.cp1251, out));
    EXPECT_STREQ(c.utf8, out);
  }
}

TEST(CodePageTest, Utf8ToCp1251) {
  static const struct {
    const char* utf8;
    const char* cp1251;
  } kCases[] = {
      {"", ""},
      {"tr('Hello')", "tr('Hello')"},
      // The Russian alphabet's ends, Ё and ё.
      {"\xD0\x90\xD0\xAF\xD0\xB0\xD1\x8F\xD0\x81\xD1\x91", "\xC0\xDF\xE0\xFF\xA8\xB8"},
      // Characters the code page lacks: a Chinese letter, and one past the
      // basic plane, which gives one "?" for each of its two code units.
      {"a\xE4\xB8\xAD"
       "b",
       "a?b"},
      {"\xF0\x9F\x98\x80", "??"},
      // Each invalid sequence gives one "?": a lone continuation byte, a byte
      // that never starts a character, a character cut short (at the end, or
      // by another character), overlong forms, surrogates, past U+10FFFF.
      {"a\x80z", "a?z"},
      {"a\xFFz", "a?z"},
      {"\xE2\x82", "?"},
      {"\xE2\x82z", "?z"},
      {"\xF0\x9F\x98\xD0\x90", "?\xC0"},
      {"\xC0\xAF", "??"},
      {"\xE0\x80\xAF", "???"},
      {"\xED\xA0\x80", "???"},
      {"\xF4\x90\x80\x80", "????"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    char out[kCodePageBufferSize];
    ASSERT_EQ(static_cast<int>(std::strlen(c.cp1251)) + 1, Utf8ToCp1251(c.utf8, out));
    EXPECT_STREQ(c.cp1251, out);
  }
}

TEST(CodePageTest, RefusesTextThatDoesNotFit) {
  static const struct {
    int (*convert)(const char*, char*);
    std::string text;
    int result;  // Bytes written with the NUL, or 0.
  } kCases[] = {
      // Code page 1251: at most 4095 bytes, and a UTF-8 form of at most 4095.
      {Cp1251ToUtf8, Repeat("a", 4095), 4096},
      {Cp1251ToUtf8, Repeat("a", 4096), 0},
      {Cp1251ToUtf8, Repeat("\xC0", 2047), 4095},
      {Cp1251ToUtf8, Repeat("\xC0", 2048), 0},
      {Cp1251ToUtf8, Repeat("\x88", 1365), 4096},
      {Cp1251ToUtf8, Repeat("\x88", 1365) + "a", 0},
      // UTF-8: at most 4095 code units, two for a character past U+FFFF.
      {Utf8ToCp1251, Repeat("\xD1\x8F", 4095), 4096},
      {Utf8ToCp1251, Repeat("\xD1\x8F", 4096), 0},
      {Utf8ToCp1251, Repeat("\xF0\x9F\x98\x80", 2047) + "a", 4096},
      {Utf8ToCp1251, Repeat("\xF0\x9F\x98\x80", 2048), 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text.size());
    char out[kCodePageBufferSize];
    std::memset(out, 'x', sizeof out);
    ASSERT_EQ(c.result, c.convert(c.text.c_str(), out));
    if (c.result == 0) {
      EXPECT_EQ('\0', out[0]);  // An empty text, never an unterminated one.
    } else {
      EXPECT_EQ('\0', out[c.result - 1]);
      EXPECT_EQ(static_cast<size_t>(c.result - 1), std::strlen(out));
    }
  }
}

}  // namespace
