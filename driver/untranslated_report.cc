#include "driver/untranslated_report.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/code_page.h"
#include "log/ko_log.h"

int32_t notTrCount = 0;

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// The bytes the pass stops at: a quote of either kind always, and a Cyrillic
// lead byte (0xD0, 0xD1) while a quote is open. All others are skipped.
struct TStopBytes {
  bool quote[256] = {};
  bool quoteOrLead[256] = {};
  constexpr TStopBytes() {
    quote['\''] = quote['"'] = true;
    quoteOrLead['\''] = quoteOrLead['"'] = quoteOrLead[0xD0] = quoteOrLead[0xD1] = true;
  }
};
constexpr TStopBytes kStop;

// The first position in [i, limit) holding a stop byte, or limit. Quotes come
// every dozen bytes or so in these texts, so the search looks at 16 bytes at
// a time where it can and then at the first hit only.
size_t NextStop(const char* data, size_t i, size_t limit, bool leads) {
#if defined(__SSE2__)
  const __m128i single = _mm_set1_epi8('\'');
  const __m128i dbl = _mm_set1_epi8('"');
  // 0xD0 and 0xD1 differ in the lowest bit only.
  const __m128i lowBit = _mm_set1_epi8(1);
  const __m128i lead = _mm_set1_epi8(static_cast<char>(0xD1));
  for (; i + 16 <= limit; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, single), _mm_cmpeq_epi8(bytes, dbl));
    if (leads) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_or_si128(bytes, lowBit), lead));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  const bool* stop = leads ? kStop.quoteOrLead : kStop.quote;
  while (i < limit && !stop[static_cast<unsigned char>(data[i])]) ++i;
  return i;
}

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

}  // namespace

void ReportUntranslated(const String& text) {
  const char* data = text.data();
  const size_t n = text.size();
  if (n <= 5) return;
  // The last five bytes of a text are never looked at.
  const size_t limit = n - 5;
  size_t single = kNone;
  size_t dbl = kNone;
  char converted[kCodePageBufferSize];
  for (size_t i = NextStop(data, 0, limit, false); i < limit;
       i = NextStop(data, i, limit, single != kNone || dbl != kNone)) {
    const char c = data[i];
    if (c == '\'') {
      single = single == kNone ? i : kNone;
    } else if (c == '"') {
      single = kNone;
      dbl = dbl == kNone ? i : kNone;
    } else {
      // A Cyrillic lead byte inside an open quote.
      const size_t q = single != kNone ? single : dbl;
      if (!(q >= 3 && data[q - 3] == 't' && data[q - 2] == 'r' && data[q - 1] == '(')) {
        const void* close = std::memchr(data + i + 1, data[q], limit - i - 1);
        const size_t k =
            close != nullptr ? static_cast<size_t>(static_cast<const char*>(close) - data) : limit;
        String literal(data + q + 1, static_cast<int32_t>(k - q - 1));
        ConvertForLog(literal, converted);
        LogPrint(trLog, kLogError, "%s", converted);
        ++notTrCount;
        // The byte at k, normally the closing quote, closes the stretch.
        i = k;
        continue;
      }
    }
    ++i;
  }
}
