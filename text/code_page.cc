#include "text/code_page.h"

#include <cstdint>

namespace {

// Characters of the bytes 0x80..0xBF of windows-1251, from the published
// mapping; 0xC0..0xFF are U+0410..U+044F in order. The mapping leaves 0x98
// undefined; like the system's own conversion it stands for U+0098 here, so
// every byte converts and converts back unchanged.
const uint16_t kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

uint32_t ByteToChar(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return kHighHalf[byte - 0x80];
}

// The code page byte of a character, or '?' when the code page lacks it.
char CharToByte(uint32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<char>(0xC0 + (c - 0x0410));
  for (int i = 0; i < 64; ++i) {
    if (kHighHalf[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

bool DecodeUtf8(const unsigned char** text, uint32_t* c, bool surrogates) {
  const unsigned char* p = *text;
  unsigned char lead = *p++;
  int more;
  // Bounds of the first continuation byte, which rule out overlong forms,
  // surrogates (unless asked for) and characters past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead < 0x80) {
    *text = p;
    *c = lead;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    *c = lead & 0x1F;
    more = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    *c = lead & 0x0F;
    more = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED && !surrogates) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    *c = lead & 0x07;
    more = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    *text = p;
    return false;
  }
  for (int i = 0; i < more; ++i, ++p) {
    if (*p < low || *p > high) {  // The NUL ends a sequence here too.
      *text = p;
      return false;
    }
    *c = (*c << 6) | (*p & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  *text = p;
  return true;
}

int Cp1251ToUtf8(const char* text, char* output) {
  // Each byte takes one UTF-16 code unit and at least one output byte, so the
  // output's limit is the only one that binds.
  int size = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text);; ++p) {
    uint32_t c = ByteToChar(*p);
    int length = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    if (size + length > kCodePageBufferSize) break;
    if (length == 1) {
      output[size] = static_cast<char>(c);
    } else if (length == 2) {
      output[size] = static_cast<char>(0xC0 | (c >> 6));
      output[size + 1] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      output[size] = static_cast<char>(0xE0 | (c >> 12));
      output[size + 1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      output[size + 2] = static_cast<char>(0x80 | (c & 0x3F));
    }
    size += length;
    if (c == 0) return size;
  }
  output[0] = '\0';
  return 0;
}

int Utf8ToCp1251(const char* text, char* output) {
  int units = 0;
  int size = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  for (;;) {
    // An invalid sequence is taken as U+FFFD.
    uint32_t c = 0;
    if (*p != 0 && !DecodeUtf8(&p, &c, false)) c = 0xFFFD;
    // A character past the basic plane takes two code units, and each of
    // them becomes "?", as in the system's own conversion. One byte per code
    // unit: the output never outgrows the units.
    units += c > 0xFFFF ? 2 : 1;
    if (units > kCodePageBufferSize) break;
    if (c > 0xFFFF) output[size++] = '?';
    output[size++] = CharToByte(c);
    if (c == 0) return size;
  }
  output[0] = '\0';
  return 0;
}
