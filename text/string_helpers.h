#ifndef XMLTR_TEXT_STRING_HELPERS_H_
#define XMLTR_TEXT_STRING_HELPERS_H_

#include <cstdint>
#include <string>

// The byte string every subsystem passes text in: the standard string with a
// few helpers. Any byte may occur, NUL included; text is UTF-8 by convention.
class String : public std::string {
 public:
  String() = default;
  // A null text gives an empty string.
  String(const char* text);  // NOLINT: implicit on purpose, like std::string.
  // As AssignBounded.
  String(const char* text, int32_t length);
  String(const std::string& text) : std::string(text) {}        // NOLINT
  String(std::string&& text) : std::string(std::move(text)) {}  // NOLINT

  // A null text empties the string.
  String& operator=(const char* text);

  // The first `length` bytes of text (none when length is negative), cut at
  // the first NUL among them. Reads no byte past `length`.
  String& AssignBounded(const char* text, int32_t length);

  // Appends printf-style output up to its first NUL (which only %c can put
  // inside it). A piece of any length is appended whole: nothing is cut at a
  // buffer's size and nothing is written past a buffer. A format the C
  // library fails on (a wide character it cannot convert, a piece over
  // INT_MAX bytes) appends nothing; a caller that must not lose a piece
  // checks the length it expected.
  String& AppendFormat(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
};

// Formatting buffer of AppendFormat: a piece of up to 8095 bytes is formatted
// on the stack, a longer one on the heap.
constexpr int kFormatBufferSize = 8096;

#endif  // XMLTR_TEXT_STRING_HELPERS_H_
