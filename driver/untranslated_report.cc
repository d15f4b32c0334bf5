#include "driver/untranslated_report.h"

#include <cstddef>

#include "files/code_page.h"
#include "log/ko_log.h"

int32_t notTrCount = 0;

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

bool IsCyrillicLead(unsigned char c) { return c == 0xD0 || c == 0xD1; }

// Converts a literal to code page 1251 into `output` (kCodePageBufferSize
// bytes) and leaves a terminated text there in every case: a literal too long
// for the buffer is cut after the last whole character that fits, and one
// that still does not convert gives an empty text.
void ConvertForLog(const String& literal, char* output) {
  if (Utf8ToCp1251(literal.c_str(), output) > 0) return;
  // Each character takes one UTF-16 unit on the way (two beyond the basic
  // plane) and one byte of output; continuation bytes belong to their lead.
  size_t cut = 0;
  int units = 0;
  for (; cut < literal.size(); ++cut) {
    const unsigned char c = static_cast<unsigned char>(literal[cut]);
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
    if (units > kCodePageBufferSize - 1) break;
  }
  const String piece(literal.data(), static_cast<int32_t>(cut));
  if (Utf8ToCp1251(piece.c_str(), output) > 0) return;
  output[0] = '\0';
}

// Passes visit(quote, literal) each literal ForEachUntranslated gives.
template <class Visit>
void VisitUntranslated(const String& text, Visit& visit) {
  const char* data = text.data();
  const size_t n = text.size();
  if (n <= 5) return;
  // The last five bytes of a text are never looked at.
  const size_t limit = n - 5;
  size_t single = kNone;
  size_t dbl = kNone;
  for (size_t i = 0; i < limit;) {
    const char c = data[i];
    if (c == '\'') {
      single = single == kNone ? i : kNone;
    } else if (c == '"') {
      single = kNone;
      dbl = dbl == kNone ? i : kNone;
    } else if (IsCyrillicLead(static_cast<unsigned char>(c)) && (single != kNone || dbl != kNone)) {
      const size_t q = single != kNone ? single : dbl;
      if (!(q >= 3 && data[q - 3] == 't' && data[q - 2] == 'r' && data[q - 1] == '(')) {
        size_t k = i + 1;
        while (k < limit && data[k] != data[q]) ++k;
        visit(q, String(data + q + 1, static_cast<int32_t>(k - q - 1)));
        // The byte at k, normally the closing quote, closes the stretch.
        i = k;
        continue;
      }
    }
    ++i;
  }
}

}  // namespace

void ReportUntranslated(const String& text) {
  char converted[kCodePageBufferSize];
  auto report = [&converted](size_t, const String& literal) {
    ConvertForLog(literal, converted);
    LogPrint(trLog, kLogError, "%s", converted);
    ++notTrCount;
  };
  VisitUntranslated(text, report);
}

void ForEachUntranslated(const String& text,
                         const std::function<void(size_t quote, const String& literal)>& visit) {
  VisitUntranslated(text, visit);
}
