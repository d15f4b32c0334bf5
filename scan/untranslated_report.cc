#include "scan/untranslated_report.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "log/ko_log.h"
#include "text/code_page.h"

int32_t notTrCount = 0;

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// The bytes the pass looks at: quotes, and Cyrillic lead bytes (0xD0, 0xD1),
// which matter only while a quote is open. All others are skipped.
struct TMarkedBytes {
  bool quote[256] = {};
  bool lead[256] = {};
  constexpr TMarkedBytes() {
    quote[static_cast<unsigned char>('\'')] = quote[static_cast<unsigned char>('"')] = true;
    lead[0xD0] = lead[0xD1] = true;
  }
};
constexpr TMarkedBytes kMarked;

// Bit masks of the quotes and lead bytes in the block of up to 16 bytes at
// `i`, bit b for byte i + b; returns the block's length. Quotes come every
// dozen bytes or so in these texts: the block is looked at all at once.
size_t MarkBlock(const char* data, size_t i, size_t limit, uint32_t* quotes, uint32_t* leads) {
#if defined(__SSE2__)
  if (i + 16 <= limit) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i single = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\''));
    const __m128i dbl = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    // 0xD0 and 0xD1 differ in the lowest bit only.
    const __m128i lead = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(1)),
                                        _mm_set1_epi8(static_cast<char>(0xD1)));
    *quotes = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(single, dbl)));
    *leads = static_cast<uint32_t>(_mm_movemask_epi8(lead));
    return 16;
  }
#endif
  const size_t width = limit - i < 16 ? limit - i : 16;
  *quotes = 0;
  *leads = 0;
  for (size_t b = 0; b < width; ++b) {
    const unsigned char c = static_cast<unsigned char>(data[i + b]);
    *quotes |= static_cast<uint32_t>(kMarked.quote[c]) << b;
    *leads |= static_cast<uint32_t>(kMarked.lead[c]) << b;
  }
  return width;
}

// The position of the lowest set bit of a mask that is not 0.
unsigned LowestBit(uint32_t mask) {
#if defined(__GNUC__)
  return static_cast<unsigned>(__builtin_ctz(mask));
#else
  unsigned bit = 0;
  for (; !(mask & 1); mask >>= 1) ++bit;
  return bit;
#endif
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
    uint32_t quotes;
    uint32_t leads;
    size_t next = i + MarkBlock(data, i, limit, &quotes, &leads);
    uint32_t marks = quotes | (single != kNone || dbl != kNone ? leads : 0);
    while (marks != 0) {
      const unsigned bit = LowestBit(marks);
      const size_t at = i + bit;
      const char c = data[at];
      if (c == '\'') {
        single = single == kNone ? at : kNone;
      } else if (c == '"') {
        single = kNone;
        dbl = dbl == kNone ? at : kNone;
      } else {
        // A Cyrillic lead byte inside an open quote.
        const size_t q = single != kNone ? single : dbl;
        if (!(q >= 3 && data[q - 3] == 't' && data[q - 2] == 'r' && data[q - 1] == '(')) {
          const void* close = std::memchr(data + at + 1, data[q], limit - at - 1);
          const size_t k = close != nullptr
                               ? static_cast<size_t>(static_cast<const char*>(close) - data)
                               : limit;
          visit(q, String(data + q + 1, static_cast<int32_t>(k - q - 1)));
          // The byte at k, normally the closing quote, closes the stretch.
          next = k;
          break;
        }
      }
      // The marks after this one, lead bytes among them while a quote is open.
      marks = (quotes | (single != kNone || dbl != kNone ? leads : 0)) & ~((2u << bit) - 1);
    }
    i = next;
  }
}

}  // namespace

void ReportUntranslated(const String& text) {
  std::vector<String> lines;
  FindUntranslated(text, &lines);
  for (const String& line : lines) PrintUntranslated(line.c_str());
}

bool FindUntranslated(const String& text, std::vector<String>* lines,
                      const std::function<bool()>& stopRequested) {
  lines->clear();
  char converted[kCodePageBufferSize];
  bool stopped = false;
  auto keep = [&](size_t, const String& literal) {
    if (stopped || (stopRequested && (stopped = stopRequested()))) return;
    ConvertForLog(literal, converted);
    lines->emplace_back(converted);
  };
  VisitUntranslated(text, keep);
  return !stopped;
}

void PrintUntranslated(const char* line) {
  LogPrint(trLog, kLogError | kLogCp1251, "%s", line);
  ++notTrCount;
}

void ForEachUntranslated(const String& text,
                         const std::function<void(size_t quote, const String& literal)>& visit) {
  VisitUntranslated(text, visit);
}
