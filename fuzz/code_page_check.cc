// Both code-page conversions on any text.
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "text/code_page.h"

namespace {

// Output buffers of exactly the promised size, on the heap, so that a byte
// written past one is caught.
std::unique_ptr<char[]> Buffer() { return std::unique_ptr<char[]>(new char[kCodePageBufferSize]); }

// "" when `result` keeps the conversions' promise for `output`: 0 with an
// empty text, or the length of a terminated text plus its NUL.
std::string ResultKept(int result, const char* output) {
  if (result < 0 || result > kCodePageBufferSize) return "result " + std::to_string(result);
  if (result == 0) return output[0] == '\0' ? "" : "result 0 without an empty text";
  if (std::memchr(output, '\0', kCodePageBufferSize) != output + result - 1) {
    return "result " + std::to_string(result) + " is not the text's length plus its NUL";
  }
  return "";
}

// 1251 to UTF-8 to 1251 gives back every byte of `text` (NUL-terminated),
// wherever its UTF-8 form fits.
std::string RoundTrip(const char* text) {
  const size_t length = std::strlen(text);
  auto utf8 = Buffer();
  const int size = Cp1251ToUtf8(text, utf8.get());
  std::string error = ResultKept(size, utf8.get());
  if (!error.empty()) return "Cp1251ToUtf8: " + error;
  // Each byte takes at most three in UTF-8.
  if (size == 0)
    return length * 3 < static_cast<size_t>(kCodePageBufferSize) ? "refused a text that fits" : "";
  if (static_cast<size_t>(size) < length + 1) return "Cp1251ToUtf8 lost bytes";
  auto back = Buffer();
  const int backSize = Utf8ToCp1251(utf8.get(), back.get());
  if (backSize != static_cast<int>(length) + 1 || std::memcmp(back.get(), text, length) != 0) {
    return "1251 to UTF-8 to 1251 gave " +
           Printable(std::string(back.get(), backSize > 0 ? backSize - 1 : 0)) + " for " +
           Printable(text);
  }
  return "";
}

}  // namespace

std::string CheckCodePages(const uint8_t* data, size_t size) {
  // The conversions take NUL-terminated text.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string text = input.substr(0, input.find('\0'));

  // The input as code page 1251.
  std::string error = RoundTrip(text.c_str());
  if (!error.empty()) return "code page 1251 input: " + error;

  // The input as UTF-8: at most one code unit per byte, so it fits unless
  // it is 4096 bytes or more; what comes out is code page 1251 that makes
  // the round trip.
  auto cp1251 = Buffer();
  const int converted = Utf8ToCp1251(text.c_str(), cp1251.get());
  error = ResultKept(converted, cp1251.get());
  if (!error.empty()) return "Utf8ToCp1251: " + error;
  if (converted == 0) {
    return text.size() < static_cast<size_t>(kCodePageBufferSize)
               ? "Utf8ToCp1251 refused a text that fits"
               : "";
  }
  if (static_cast<size_t>(converted) > text.size() + 1) return "Utf8ToCp1251 made characters up";
  error = RoundTrip(cp1251.get());
  return error.empty() ? "" : "UTF-8 input: " + error;
}
