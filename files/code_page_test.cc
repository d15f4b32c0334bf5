#include "files/code_page.h"

#include <iconv.h>

#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace {

// The C library's own conversion, as an independent opinion. False when it
// refuses the text (a character the target lacks, an invalid sequence).
bool IconvConvert(const char* to, const char* from, const std::string& text, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char buffer[64];
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  bool ok = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  out->assign(buffer, outPtr - buffer);
  return ok;
}

std::string EncodeUtf8(uint32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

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

TEST(CodePageTest, EveryByteMatchesIconvAndConvertsBack) {
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char text[2] = {static_cast<char>(byte), '\0'};
    char utf8[kCodePageBufferSize];
    int size = Cp1251ToUtf8(text, utf8);
    ASSERT_GT(size, 1);
    std::string expected;
    if (byte == 0x98) {
      expected = "\xC2\x98";  // Refused by iconv: see the table above.
    } else {
      ASSERT_TRUE(IconvConvert("UTF-8", "WINDOWS-1251", text, &expected));
    }
    EXPECT_EQ(expected, std::string(utf8, size - 1));
    char back[kCodePageBufferSize];
    ASSERT_EQ(2, Utf8ToCp1251(utf8, back));
    EXPECT_EQ(text[0], back[0]);
  }
}

TEST(CodePageTest, EveryBasicPlaneCharacterMatchesIconv) {
  for (uint32_t c = 1; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // Surrogates have no UTF-8 form.
    std::string utf8 = EncodeUtf8(c);
    std::string expected;
    if (c == 0x98) {
      expected = "\x98";
    } else if (!IconvConvert("WINDOWS-1251", "UTF-8", utf8, &expected)) {
      expected = "?";  // The code page lacks it.
    }
    char out[kCodePageBufferSize];
    ASSERT_EQ(2, Utf8ToCp1251(utf8.c_str(), out)) << std::hex << c;
    ASSERT_EQ(expected, std::string(out, 1)) << std::hex << c;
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
      // Characters the code page lacks: a Chinese letter, one past the basic plane.
      {"a\xE4\xB8\xAD"
       "b",
       "a?b"},
      {"\xF0\x9F\x98\x80", "?"},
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
      {Utf8ToCp1251, Repeat("\xF0\x9F\x98\x80", 2047) + "a", 2049},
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
