#include "driver/tr_scanner.h"

#include <cstddef>

#include "files/text_scan.h"
#include "log/ko_log.h"
#include "table/tr_factory.h"

int32_t addedCount = 0;

namespace {

bool IsIdentifierByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

void ScanTrCalls(const String& text) {
  const char* data = text.data();
  const size_t n = text.size();
  // A call needs six bytes from its start: tr('')
  for (size_t i = 0; i + 5 < n;) {
    if (data[i] != 't' || data[i + 1] != 'r' || data[i + 2] != '(' ||
        (i > 0 && IsIdentifierByte(static_cast<unsigned char>(data[i - 1])))) {
      ++i;
      continue;
    }
    size_t j = i + 3;
    while (j < n && static_cast<unsigned char>(data[j]) <= 0x20) ++j;
    if (j < n && (data[j] == '"' || data[j] == '\'')) {
      // The literal must be the only argument, its closing quote right before
      // the bracket that ends the call.
      const char* closing = FindClosing(')', data + j, data + n);
      if (closing != nullptr && closing[-1] == data[j] && closing - 1 > data + j) {
        AddMessage(String(data + j + 1, static_cast<int32_t>(closing - 1 - (data + j + 1))));
      }
    }
    // Calls inside the literal are found as well.
    i = j + 1;
  }
}

void AddMessage(const String& sentence) {
  if (CTrFactory::Instance()->AddSentence(sentence).second) ++addedCount;
  LogPrint(trLog, kLogMessage, "New message: \"%s\"", sentence.c_str());
}
