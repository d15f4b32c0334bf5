#ifndef XMLTR_FILES_TEXT_SCAN_H_
#define XMLTR_FILES_TEXT_SCAN_H_

// Finds the byte `target` that closes the range [start, end): the first one
// outside single- and double-quoted stretches and outside (), {} and []
// brackets. A backslash keeps the quote after it from opening or closing a
// stretch. A null `end` runs to the first NUL. Null when there is none, when
// a closing bracket outside quotes has no opening one, or when start is null.
const char* FindClosing(char target, const char* start, const char* end);

// The bytes that can change such a search's state: brackets, quotes, the
// backslash and NUL. Any other byte only clears a pending escape.
struct TClosingSearchBytes {
  bool special[256] = {};
  constexpr TClosingSearchBytes() {
    constexpr char kBytes[] = "(){}[]\"'\\";  // And the terminating NUL.
    for (char c : kBytes) special[static_cast<unsigned char>(c)] = true;
  }
};
inline constexpr TClosingSearchBytes kClosingSearchBytes;

#endif  // XMLTR_FILES_TEXT_SCAN_H_
