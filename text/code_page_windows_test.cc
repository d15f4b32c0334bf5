// The table conversions checked against the system's own,
// MultiByteToWideChar and WideCharToMultiByte with code pages 1251 and 65001.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "text/code_page.h"

namespace {

// Decodes `text` from code page `from` and encodes it in code page `to`, as
// the system does; `flags` go to the encoding. "<refused>" when it fails.
std::string SystemConvert(UINT from, UINT to, const std::string& text, DWORD flags = 0) {
  wchar_t wide[kCodePageBufferSize] = {};
  const int units = MultiByteToWideChar(from, 0, text.c_str(), -1, wide, kCodePageBufferSize);
  char out[kCodePageBufferSize];
  const int size =
      WideCharToMultiByte(to, flags, wide, units, out, kCodePageBufferSize, nullptr, nullptr);
  return size > 0 ? std::string(out, size - 1) : "<refused>";
}

std::string TableConvert(int (*convert)(const char*, char*), const std::string& text) {
  char out[kCodePageBufferSize];
  const int size = convert(text.c_str(), out);
  return size > 0 ? std::string(out, size - 1) : "<refused>";
}

std::string EncodeUtf8(uint32_t c) {
  wchar_t wide[3] = {};
  if (c > 0xFFFF) {
    wide[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    wide[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    wide[0] = static_cast<wchar_t>(c);
  }
  char out[8];
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, sizeof out, nullptr, nullptr);
  return std::string(out, size > 0 ? size - 1 : 0);
}

TEST(CodePageWindowsTest, EveryByteConvertsAsTheSystemConvertsIt) {
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string text(1, static_cast<char>(byte));
    EXPECT_EQ(SystemConvert(1251, CP_UTF8, text), TableConvert(Cp1251ToUtf8, text));
  }
}

// The system puts look-alikes for some characters that the code page lacks
// (an accented letter for the plain one); the table puts "?" for all of them.
// Without that substitution, both give the same for every character.
TEST(CodePageWindowsTest, EveryCharacterConvertsAsTheSystemConvertsItWithoutLookAlikes) {
  int lookAlikes = 0;
  for (uint32_t c = 1; c <= 0x10FFFF; c += c < 0xFFFF ? 1 : 0x1111) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // Surrogates have no UTF-8 form.
    SCOPED_TRACE(c);
    const std::string utf8 = EncodeUtf8(c);
    const std::string table = TableConvert(Utf8ToCp1251, utf8);
    EXPECT_EQ(SystemConvert(CP_UTF8, 1251, utf8, WC_NO_BEST_FIT_CHARS), table);
    const std::string bestFit = SystemConvert(CP_UTF8, 1251, utf8);
    if (bestFit != table) {
      EXPECT_EQ("?", table);
      ++lookAlikes;
    }
  }
  EXPECT_GT(lookAlikes, 0);  // The comparison above has a case to check.
}

// Each invalid UTF-8 sequence becomes "?", around the same characters. How
// many bytes one "?" stands for is where the two may differ: the table takes
// the longest start of a character as one sequence, as Unicode recommends,
// and Wine's conversion takes some overlong forms, encoded surrogates and
// forms past U+10FFFF a byte longer.
TEST(CodePageWindowsTest, InvalidUtf8GivesQuestionMarksWhereTheSystemGivesThem) {
  static const char* const kCases[] = {
      "a\x80z",   "a\xFFz",       "\xE2\x82",     "\xE2\x82z",        "\xF0\x9F\x98\xD0\x90",
      "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "x\xE0\x80\xAFy\xED\xA0\x80z",
  };
  // Runs of "?" made one.
  auto runsJoined = [](std::string text) {
    text.erase(
        std::unique(text.begin(), text.end(), [](char a, char b) { return a == '?' && b == '?'; }),
        text.end());
    return text;
  };
  for (const char* text : kCases) {
    SCOPED_TRACE(text);
    const std::string system = SystemConvert(CP_UTF8, 1251, text, WC_NO_BEST_FIT_CHARS);
    const std::string table = TableConvert(Utf8ToCp1251, text);
    EXPECT_EQ(runsJoined(system), runsJoined(table));
    EXPECT_NE(std::string::npos, table.find('?'));
  }
}

TEST(CodePageWindowsTest, TextThatDoesNotFitIsRefusedAsByTheSystem) {
  static const struct {
    UINT from, to;
    int (*convert)(const char*, char*);
    std::string text;
  } kCases[] = {
      {1251, CP_UTF8, Cp1251ToUtf8, std::string(4095, 'a')},
      {1251, CP_UTF8, Cp1251ToUtf8, std::string(4096, 'a')},
      {1251, CP_UTF8, Cp1251ToUtf8, std::string(2047, '\xC0')},
      {1251, CP_UTF8, Cp1251ToUtf8, std::string(2048, '\xC0')},
      {CP_UTF8, 1251, Utf8ToCp1251, std::string(4095, 'a')},
      {CP_UTF8, 1251, Utf8ToCp1251, std::string(4096, 'a')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(SystemConvert(c.from, c.to, c.text), TableConvert(c.convert, c.text));
  }
}

// The conversions above do not depend on the system's ANSI code page, and
// neither do names; a test run that means to prove it under a given one (CI
// runs under 1251, from a Russian locale) names it in XMLTR_ANSI_CODE_PAGE.
TEST(CodePageWindowsTest, AnsiCodePageIsTheOneTheRunNames) {
  const char* expected = std::getenv("XMLTR_ANSI_CODE_PAGE");
  if (expected == nullptr) GTEST_SKIP() << "XMLTR_ANSI_CODE_PAGE is not set";
  EXPECT_EQ(std::atoi(expected), static_cast<int>(GetACP()));
}

}  // namespace
