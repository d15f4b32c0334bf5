#include "check/check_table_rows.h"

#include <cstring>
#include <vector>

#include "table/table_reader.h"
#include "table/tr_factory.h"
#include "text/text_scan.h"

bool SentenceFitsTable(const String& sentence, size_t languages) {
  return TableHoldsSentence(sentence, languages);
}

void ForEachTableRow(const String& text,
                     const std::function<void(const String& sentence, size_t line)>& visit) {
  const char* begin = text.data();
  const void* nul = std::memchr(begin, '\0', text.size());
  const char* end = nul != nullptr ? static_cast<const char*>(nul) : begin + text.size();
  CTableLines lines(begin, end);
  const char* lineBegin;
  const char* lineEnd;
  size_t number;
  String rows[2];
  for (String& row : rows) {
    if (!lines.Next(&lineBegin, &lineEnd, &number, false)) return;
    row.assign(lineBegin, lineEnd);
  }
  std::vector<String> header;
  SplitText(rows[0].c_str(), ',', true, true, &header);
  const size_t columns = header.size();
  std::vector<String> values;
  while (lines.Next(&lineBegin, &lineEnd, &number)) {
    const size_t count = ReadRowCells(lineBegin, lineEnd, columns, &values);
    for (size_t k = 0; k < count; ++k) {
      if (values[k].empty()) continue;
      visit(values[k], number);
      break;
    }
  }
}
