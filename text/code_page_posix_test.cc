// The conversions checked against the C library's own, iconv.

#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "text/code_page.h"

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

}  // namespace
