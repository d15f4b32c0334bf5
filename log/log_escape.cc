#include "log/log_escape.h"

#include <cstring>

namespace {

// The escape of one control byte, NUL-terminated, into `out` (5 bytes).
void EscapeByte(unsigned char c, char* out) {
  static const char kCEscapes[] = "abtnvfr";  // 0x07 to 0x0D.
  static const char kHex[] = "0123456789abcdef";
  out[0] = '\\';
  if (c >= 0x07 && c <= 0x0D) {
    out[1] = kCEscapes[c - 0x07];
    out[2] = '\0';
    return;
  }
  out[1] = 'x';
  out[2] = kHex[c >> 4];
  out[3] = kHex[c & 0x0F];
  out[4] = '\0';
}

bool IsTextControl(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x1B;
}

// C2 80 to C2 9F: a C1 control in UTF-8.
bool IsUtf8C1(const unsigned char* p, const unsigned char* end) {
  return p + 1 < end && p[0] == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F;
}

// The length of the valid UTF-8 sequence at p, or 0. Only its form counts:
// a lead byte and as many continuation bytes as it announces.
size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = *p;
  size_t length = lead < 0x80                    ? 1
                  : lead >= 0xC2 && lead <= 0xDF ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0 || static_cast<size_t>(end - p) < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

bool HoldsTerminalControls(const char* text, size_t size, TLogEncoding encoding) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + size;
  for (; p < end; ++p) {
    if (IsTextControl(*p)) return true;
    if (encoding == TLogEncoding::kUtf8 && IsUtf8C1(p, end)) return true;
  }
  return false;
}

size_t EscapeTerminalControls(const char* text, size_t size, TLogEncoding encoding, char* out,
                              size_t outSize) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + size;
  size_t length = 0;
  auto put = [&](const char* piece, size_t count) {
    if (count > outSize - 1 - length) return false;
    std::memcpy(out + length, piece, count);
    length += count;
    return true;
  };
  char escape[10];
  while (p < end) {
    if (IsTextControl(*p)) {
      EscapeByte(*p, escape);
      if (!put(escape, std::strlen(escape))) break;
      ++p;
    } else if (encoding == TLogEncoding::kUtf8 && IsUtf8C1(p, end)) {
      EscapeByte(p[0], escape);
      EscapeByte(p[1], escape + 4);
      if (!put(escape, 8)) break;
      p += 2;
    } else {
      if (!put(reinterpret_cast<const char*>(p), 1)) break;
      ++p;
    }
  }
  out[length] = '\0';
  return length;
}

std::string LogName(const char* name) {
  std::string shown;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
  const unsigned char* const end = p + std::strlen(name);
  char escape[5];
  while (p < end) {
    const size_t length = Utf8SequenceLength(p, end);
    if (length > 1 && !IsUtf8C1(p, end)) {
      shown.append(reinterpret_cast<const char*>(p), length);
      p += length;
      continue;
    }
    // A byte of its own: ASCII, or one that starts no valid sequence.
    const size_t count = length == 2 ? 2 : 1;  // A C1 control: both its bytes.
    for (size_t i = 0; i < count; ++i, ++p) {
      const unsigned char c = *p;
      if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || count == 2) {
        EscapeByte(c, escape);
        shown += escape;
      } else {
        shown += static_cast<char>(c);
      }
    }
  }
  return shown;
}
