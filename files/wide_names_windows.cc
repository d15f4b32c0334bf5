#include "files/wide_names_windows.h"

#include <cstdint>

#include "files/code_page.h"

bool Utf8ToWide(const char* utf8, std::wstring* wide) {
  wide->clear();
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0;) {
    uint32_t c;
    if (!DecodeUtf8(&p, &c, true)) return false;
    // A pair of surrogates has the four-byte form only, so each name has one.
    const bool highBefore = !wide->empty() && wide->back() >= 0xD800 && wide->back() <= 0xDBFF;
    if (c >= 0xDC00 && c <= 0xDFFF && highBefore) return false;
    if (c > 0xFFFF) {
      c -= 0x10000;
      wide->push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
      wide->push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
    } else {
      wide->push_back(static_cast<wchar_t>(c));
    }
  }
  return true;
}

std::string WideToUtf8(const wchar_t* wide) {
  std::string utf8;
  for (const wchar_t* p = wide; *p != 0; ++p) {
    uint32_t c = static_cast<uint16_t>(*p);
    const uint32_t next = static_cast<uint16_t>(p[1]);
    // A surrogate pair is one character; a lone surrogate stands for itself.
    if (c >= 0xD800 && c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
      ++p;
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}
