// The table file reader: CTrFactory::Parse and SplitText.
#include "table/table_reader.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "files/text_scan.h"
#include "log/ko_log.h"
#include "table/tr_factory.h"

namespace {

bool IsSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }

void Trim(const char** begin, const char** end) {
  while (*begin < *end && IsSpace(**begin)) ++*begin;
  while (*end > *begin && IsSpace((*end)[-1])) --*end;
}

// Hands out the pieces of [begin, end) one at a time, untrimmed, as SplitText
// cuts them: at a separator met while the parentheses counted since the start
// of the text balance.
class CPieceCursor {
 public:
  CPieceCursor(const char* begin, const char* end, char separator)
      : position_(begin), end_(end), separator_(separator) {}

  // False when the text is used up, or when the rest of it is out of balance
  // (then Unbalanced() is true and the unfinished piece is dropped).
  bool Next(const char** pieceBegin, const char** pieceEnd) {
    if (done_) return false;
    const char* start = position_;
    const char* p = start;
    for (; p < end_; ++p) {
      const char c = *p;
      if (c == separator_ && depth_ == 0) break;
      if (c == '(') {
        ++depth_;
      } else if (c == ')') {
        --depth_;  // May go below 0: a later "(" restores the balance.
      }
    }
    if (p == end_) {
      done_ = true;
      if (depth_ != 0) {
        unbalanced_ = true;
        return false;
      }
    } else {
      position_ = p + 1;  // A separator as the last byte leaves one empty piece.
    }
    *pieceBegin = start;
    *pieceEnd = p;
    return true;
  }

  bool Unbalanced() const { return unbalanced_; }

 private:
  const char* position_;
  const char* end_;
  char separator_;
  long depth_ = 0;
  bool done_ = false;
  bool unbalanced_ = false;
};

}  // namespace

int SplitText(const char* text, char separator, bool trim, bool keepEmpty,
              std::vector<String>* pieces) {
  pieces->clear();
  if (text == nullptr) return 0;
  CPieceCursor cursor(text, text + std::strlen(text), separator);
  const char* begin;
  const char* end;
  while (cursor.Next(&begin, &end)) {
    if (trim) Trim(&begin, &end);
    if (begin == end && !keepEmpty) continue;
    pieces->emplace_back();
    pieces->back().assign(begin, end);
  }
  return cursor.Unbalanced() ? -1 : static_cast<int>(pieces->size());
}

namespace {

// A data cell's value: between the first and the last quote when the trimmed
// cell starts and ends with a double quote, else the whole cell untrimmed.
void CellValue(const char* begin, const char* end, String* value) {
  const char* trimmedBegin = begin;
  const char* trimmedEnd = end;
  Trim(&trimmedBegin, &trimmedEnd);
  if (trimmedBegin < trimmedEnd && *trimmedBegin == '"' && trimmedEnd[-1] == '"') {
    if (trimmedEnd - trimmedBegin < 2) {
      value->clear();  // A lone quote.
    } else {
      value->assign(trimmedBegin + 1, trimmedEnd - 1);
    }
  } else {
    value->assign(begin, end);
  }
}

// Remembers which characters below 0x10000 one column already put into its
// language's set, so the common ones cost a bit test instead of a tree walk.
class CCharsetCollector {
 public:
  void Collect(const String& value, std::set<uint32_t>* charset) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(value.data());
    const size_t size = value.size();
    size_t i = 0;
    while (i < size) {
      const unsigned lead = bytes[i];
      if (lead < 0x80) {
        ++i;
        continue;
      }
      size_t followers = 0;
      if (lead >= 0xC0) {
        while (lead & (0x40u >> followers)) {
          if (++followers == 7) break;  // 0xFF: seven more bytes.
        }
      }
      if (followers >= size - i) return;  // The value ends inside the character.
      uint32_t character = lead;
      for (size_t k = 1; k <= followers; ++k) character = (character << 8) | bytes[i + k];
      Add(character, charset);
      i += followers + 1;
    }
  }

 private:
  void Add(uint32_t character, std::set<uint32_t>* charset) {
    if (character < 0x10000) {
      if (seen_.empty()) seen_.resize(0x10000);
      if (seen_[character]) return;
      seen_[character] = true;
    }
    charset->insert(character);
  }

  std::vector<bool> seen_;
};

}  // namespace

bool CTrFactory::Parse(const String& text) {
  const char* begin = text.data();
  const void* nul = std::memchr(begin, '\0', text.size());
  const char* end = nul != nullptr ? static_cast<const char*>(nul) : begin + text.size();

  // Lines are cut lazily, the same way SplitText cuts them; empty ones drop.
  CPieceCursor lines(begin, end, '\n');
  const char* lineBegin;
  const char* lineEnd;
  String rows[2];
  int rowCount = 0;
  while (rowCount < 2 && lines.Next(&lineBegin, &lineEnd)) {
    if (lineBegin != lineEnd) rows[rowCount++].assign(lineBegin, lineEnd);
  }
  if (rowCount < 2) return false;

  std::vector<String> header;
  std::vector<String> captions;
  SplitText(rows[0].c_str(), ',', true, true, &header);
  SplitText(rows[1].c_str(), ',', true, true, &captions);
  const size_t columnCount = header.size();
  if (columnCount < 2 || captions.size() != columnCount) return false;

  // Column 0 is the sentence's label; a name given twice maps both columns to
  // one language.
  std::vector<TTrLanguage*> columns(columnCount, nullptr);
  for (size_t k = 1; k < columnCount; ++k) {
    TTrLanguage* language = GetLanguage(header[k]);
    columns[k] = language;
    if (defaultLanguage == nullptr && header[k] == "en") defaultLanguage = language;
    language->caption = captions[k];
  }
  for (TTrLanguage& language : *this) {
    if (language.caption.empty()) language.caption = language.name;
  }

  std::vector<CCharsetCollector> collectors(columnCount);
  String value;
  while (lines.Next(&lineBegin, &lineEnd)) {
    while (lineEnd > lineBegin && IsSpace(lineEnd[-1])) --lineEnd;
    if (lineBegin == lineEnd) continue;
    const String* sentence = nullptr;
    const char* cell = lineBegin;
    for (size_t column = 0; column < columnCount && cell < lineEnd; ++column) {
      const char* cellEnd = FindClosing(',', cell, lineEnd);
      if (cellEnd == nullptr) cellEnd = lineEnd;
      CellValue(cell, cellEnd, &value);
      if (sentence != nullptr) {
        columns[column]->SetTranslation(*sentence, value);
        collectors[column].Collect(value, &columns[column]->charset);
      } else if (!value.empty()) {
        auto added = AddSentence(value);
        sentence = &*added.first;
        if (!added.second) {
          LogPrint(trLog, kLogWarning, "Duplicated item: \"%s\"", sentence->c_str());
        }
      }
      if (cellEnd == lineEnd) break;
      cell = cellEnd + 1;
    }
  }

  for (TTrLanguage& language : *this) {
    const TTrLanguage::Pair* pair = language.FindTranslation("_CHARSET");
    if (pair != nullptr && pair->second == "ALL") language.charset.clear();
  }
  return true;
}
