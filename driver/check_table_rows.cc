#include "driver/check_table_rows.h"

#include <cstring>
#include <vector>

#include "files/text_scan.h"
#include "table/table_reader.h"

namespace {

// Whether `row`, one line of a table file of `columns` columns, reads as
// `cells` cells: `sentence`, then empty ones.
bool ReadsBackAs(const String& row, size_t columns, size_t cells, const String& sentence,
                 std::vector<String>* values) {
  const char* begin = row.data();
  const char* end = begin + row.size();
  if (std::memchr(begin, '\0', row.size()) != nullptr) return false;
  CTableLines lines(begin, end);
  const char* lineBegin;
  const char* lineEnd;
  size_t number;
  if (!lines.Next(&lineBegin, &lineEnd, &number) || lines.CutShort() || lineBegin != begin ||
      lineEnd != end) {
    return false;
  }
  const size_t count = ReadRowCells(begin, end, columns, values);
  if (count != cells || (*values)[0] != sentence) return false;
  for (size_t k = 1; k < count; ++k) {
    if (!(*values)[k].empty()) return false;
  }
  return true;
}

// Whether a cell and its comma is cut at that comma and read as `value`.
bool CutsAfter(const String& cell, const String& value, std::vector<String>* values) {
  const char* begin = cell.data();
  const char* end = begin + cell.size();
  return FindClosing(',', begin, end) == end - 1 && ReadRowCells(begin, end, 1, values) == 1 &&
         (*values)[0] == value;
}

}  // namespace

bool SentenceFitsTable(const String& sentence, size_t languages) {
  if (sentence.empty()) return false;
  // Without a line feed, a double quote or a backslash, the first form always
  // reads back: the row is one line, its brackets balanced by the cell after
  // the last column, and the quotes around the sentence are the cell's first
  // and last with nothing inside them that ends or escapes a quoted stretch.
  if (sentence.find_first_of("\n\"\\") == String::npos) return true;
  const size_t columns = languages + 1;
  std::vector<String> values;
  // The writer's forms, in its order: the sentence quoted, or plain where
  // quotes would carry the cut past its comma; with an empty cell for every
  // language (and the brackets that balance the row after them), then alone.
  for (size_t cells : {columns, size_t{1}}) {
    for (bool plainWhereNeeded : {false, true}) {
      String row;
      if (plainWhereNeeded && !CutsAfter('"' + sentence + "\",", sentence, &values) &&
          CutsAfter(sentence + ',', sentence, &values)) {
        row = sentence;
      } else {
        row = '"' + sentence + '"';
      }
      for (size_t k = 1; k < cells; ++k) row += ",\"\"";
      if (cells == columns) {
        long depth = 0;
        for (char c : row) depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth != 0) {
          row += ',';
          row.append(static_cast<size_t>(depth > 0 ? depth : -depth), depth > 0 ? ')' : '(');
        }
      }
      if (ReadsBackAs(row, columns, cells, sentence, &values)) return true;
    }
  }
  return false;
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
