#include "testing/plain_forms_testutil.h"

#include <cctype>
#include <cstddef>
#include <cstdint>

#include "text/text_scan.h"

std::vector<std::string> PlainScan(const std::string& text) {
  std::vector<std::string> sentences;
  const char* data = text.data();
  const size_t n = text.size();
  for (size_t i = 0; i + 5 < n;) {
    if (text.compare(i, 3, "tr(") != 0 ||
        (i > 0 && (isalnum(static_cast<unsigned char>(data[i - 1])) || data[i - 1] == '_'))) {
      ++i;
      continue;
    }
    size_t j = i + 3;
    while (j < n && static_cast<unsigned char>(data[j]) <= 0x20) ++j;
    if (j < n && (data[j] == '"' || data[j] == '\'')) {
      const char* r = FindClosing(')', data + j, data + n);
      if (r != nullptr && r[-1] == data[j]) {
        sentences.push_back(String(data + j + 1, static_cast<int32_t>(r - 1 - (data + j + 1))));
      }
    }
    i = j + 1;
  }
  return sentences;
}

std::vector<std::string> PlainUntranslated(const std::string& text) {
  std::vector<std::string> literals;
  const size_t n = text.size();
  if (n <= 5) return literals;
  const size_t end = n - 5;  // The last five bytes are never examined.
  const size_t kNone = static_cast<size_t>(-1);
  size_t single = kNone;  // Opening quote of the open stretch, if any.
  size_t dbl = kNone;
  size_t i = 0;
  while (i < end) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\'') single = single == kNone ? i : kNone;
    if (c == '"') {
      single = kNone;
      dbl = dbl == kNone ? i : kNone;
    }
    if ((c == 0xD0 || c == 0xD1) && (single != kNone || dbl != kNone)) {
      const size_t q = single != kNone ? single : dbl;
      if (!(q >= 3 && text.compare(q - 3, 3, "tr(") == 0)) {
        size_t k = i + 1;
        while (k < end && text[k] != text[q]) ++k;
        const std::string literal = text.substr(q + 1, k - q - 1);
        literals.push_back(literal.substr(0, literal.find('\0')));
        i = k;  // The byte there closes the stretch.
        continue;
      }
    }
    ++i;
  }
  return literals;
}

void PlainReplaceAll(String* text, const String& pattern, const String& replacement) {
  if (text->empty() || pattern.empty()) return;
  size_t i = 0;
  while (i + pattern.size() <= text->size()) {
    if (text->compare(i, pattern.size(), pattern) == 0) {
      text->replace(i, pattern.size(), replacement);
      i += replacement.size();
    } else {
      ++i;
    }
  }
}

String PlainSubstitute(String text, const std::list<std::pair<String, String>>& pairs) {
  for (const auto& pair : pairs) {
    if (pair.second.empty()) continue;
    PlainReplaceAll(&text, "'" + pair.second + "'", "'" + pair.first + "'");
    PlainReplaceAll(&text, "\"" + pair.second + "\"", "\"" + pair.first + "\"");
  }
  return text;
}

std::string WrongPlaces(const String& text, const String& result,
                        const std::vector<TTextChange>& changes) {
  String rebuilt;
  size_t original = 0;
  for (const TTextChange& change : changes) {
    if (change.start < original || change.end < change.start || change.start == 0 ||
        change.end >= text.size() || change.resultStart == 0 || change.resultEnd >= result.size() ||
        change.resultEnd < change.resultStart) {
      return "a place out of order or bounds";
    }
    const char open = text[change.start - 1];
    if ((open != '\'' && open != '"') || result[change.resultStart - 1] != open ||
        text[change.end] != result[change.resultEnd] ||
        (text[change.end] != '\'' && text[change.end] != '"')) {
      return "a place not between quotes";
    }
    rebuilt.append(text, original, change.start - original);
    rebuilt.append(result, change.resultStart, change.resultEnd - change.resultStart);
    original = change.end;
  }
  rebuilt.append(text, original, std::string::npos);
  return rebuilt == result ? "" : "the places give [" + rebuilt + "]";
}
