// xmltr-check's output of any bytes: the escaping of texts and names, and the
// columns of places.
#include <string>

#include "check/check_findings.h"
#include "check/check_output.h"
#include "fuzz/fuzz_checks.h"

namespace {

// The length of the valid UTF-8 sequence at `at` (a code point up to
// U+10FFFF, shortest form, no surrogate), or 0 when none starts there.
size_t ValidSequence(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0x100u;
  };
  const unsigned lead = byte(0);
  const auto tail = [&](size_t i, unsigned low, unsigned high) {
    return byte(i) >= low && byte(i) <= high;
  };
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return tail(1, 0x80, 0xBF) ? 2 : 0;
  unsigned low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead >= 0xE0 && lead <= 0xEF) {
    return tail(1, low, high) && tail(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (lead >= 0xF0 && lead <= 0xF4) {
    return tail(1, low, high) && tail(2, 0x80, 0xBF) && tail(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// "" when `line` holds only valid UTF-8 with no control character (C0, DEL,
// U+0080 to U+009F).
std::string RawControls(const std::string& line) {
  for (size_t i = 0; i < line.size();) {
    const size_t length = ValidSequence(line, i);
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (length == 0) return "invalid UTF-8 at byte " + std::to_string(i);
    if (c < 0x20 || c == 0x7F) return "control byte at " + std::to_string(i);
    if (c == 0xC2 && static_cast<unsigned char>(line[i + 1]) < 0xA0) {
      return "C1 control at " + std::to_string(i);
    }
    i += length;
  }
  return "";
}

// Appends to *bytes what an escaped line stands for; false where a
// backslash starts no escape.
bool Unescape(const std::string& line, std::string* bytes) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\') {
      *bytes += line[i];
      continue;
    }
    if (++i == line.size()) return false;
    switch (line[i]) {
      case '\\':
        *bytes += '\\';
        break;
      case '"':
        *bytes += '"';
        break;
      case 'n':
        *bytes += '\n';
        break;
      case 'r':
        *bytes += '\r';
        break;
      case 't':
        *bytes += '\t';
        break;
      case 'x': {
        int value = 0;
        for (int k = 0; k < 2; ++k) {
          const char c = ++i < line.size() ? line[i] : ' ';
          const int digit = c >= '0' && c <= '9'   ? c - '0'
                            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                   : -1;
          if (digit < 0) return false;
          value = value * 16 + digit;
        }
        *bytes += static_cast<char>(value);
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

std::string CheckCheckOutput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  const String line = EscapeForLine(input, true);
  std::string problem = RawControls(line);
  if (!problem.empty()) return "EscapeForLine left a " + problem + ": " + Printable(line);
  std::string back;
  if (!Unescape(line, &back) || back != input) {
    return "EscapeForLine does not read back: " + Printable(line);
  }
  const String name = LineName(input);
  problem = RawControls(name);
  if (!problem.empty()) return "LineName left a " + problem + ": " + Printable(name);
  if (name.compare(0, 2, "./") != 0 && !name.empty()) {
    const unsigned char first = static_cast<unsigned char>(name[0]);
    const bool safe = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') ||
                      (first >= '0' && first <= '9') || first == '_' || first >= 0x80 ||
                      first == '.' || first == '/' || first == '\\';
    if (!safe) return "LineName starts a line with " + Printable(name.substr(0, 1));
  }

  // Every place at the start of a character or stray byte, in order, against
  // the plain count: a line per line feed, a column per character or byte.
  const String text(input);  // CTextPositions keeps a reference.
  CTextPositions positions(text);
  size_t plainLine = 1, plainColumn = 1;
  for (size_t at = 0;;) {
    size_t gotLine = 0, gotColumn = 0;
    positions.At(at, &gotLine, &gotColumn);
    if (gotLine != plainLine || gotColumn != plainColumn) {
      return "offset " + std::to_string(at) + " is at " + std::to_string(gotLine) + ":" +
             std::to_string(gotColumn) + ", the plain count says " + std::to_string(plainLine) +
             ":" + std::to_string(plainColumn);
    }
    if (at == input.size()) break;
    if (input[at] == '\n') {
      ++plainLine;
      plainColumn = 1;
      ++at;
    } else {
      const size_t length = ValidSequence(input, at);
      ++plainColumn;
      at += length == 0 ? 1 : length;
    }
  }
  return "";
}
