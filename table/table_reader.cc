// The table file reader: CTrFactory::Parse, its lines and cells, and
// SplitText.
#include "table/table_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <unordered_set>
#include <vector>

#include "table/tr_factory.h"
#include "text/text_scan.h"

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

// Follows a line's cells as FindClosing cuts them at commas, to tell a line
// feed inside a cell (within its quotes or brackets) from one between cells.
class CCellTracker {
 public:
  void Step(char c) {
    if (broken_) return;
    switch (grammar_.Step(c)) {
      case CClosingGrammar::kGoesOn:
        break;
      case CClosingGrammar::kCloses:
        *this = CCellTracker();  // The next cell.
        return;
      case CClosingGrammar::kBreaks:
        broken_ = true;
        return;
    }
    if (c == '(' || c == ')') {
      bracketsOnly_ = bracketsOnly_ != kNot ? kYes : kNot;
    } else if (static_cast<unsigned char>(c) > 0x20) {
      bracketsOnly_ = kNot;
    }
  }

  // Whether a line feed here stands outside every cell's quotes and
  // brackets: between cells, or in a cell that runs to the line's end
  // because a closing bracket in it has no opening one, or after a cell of
  // brackets alone, such as the writer puts past the last column to balance
  // a row (one of its brackets lost, it no longer does).
  bool Loose() const { return broken_ || grammar_.Level() || bracketsOnly_ == kYes; }

 private:
  CClosingGrammar grammar_{','};
  bool broken_ = false;
  // Whether the cell so far holds brackets, and nothing else but white space.
  enum { kEmpty, kYes, kNot } bracketsOnly_ = kEmpty;
};

}  // namespace

bool CTableLines::BalancesAgain(const char* start) {
  if (!mapped_) {
    mapped_ = true;
    std::vector<int64_t> depths;  // From the text's start, at each line feed.
    int64_t depth = 0;
    for (const char* p = begin_; p < end_; ++p) {
      if (*p == '(') {
        ++depth;
      } else if (*p == ')') {
        --depth;
      } else if (*p == '\n') {
        feeds_.push_back(p);
        depths.push_back(depth);
      }
    }
    std::unordered_set<int64_t> later{depth};  // The depths at the end and at later feeds.
    balances_.resize(feeds_.size() + 1);
    for (size_t i = feeds_.size() + 1; i-- > 0;) {
      if (i < feeds_.size()) later.insert(depths[i]);
      balances_[i] = later.count(i == 0 ? 0 : depths[i - 1]) != 0;
    }
  }
  return balances_[std::lower_bound(feeds_.begin(), feeds_.end(), start) - feeds_.begin()];
}

bool CTableLines::ReadsWhole(const char* start, bool dataRow, const char** lineEnd, size_t* feeds) {
  if (dataRow && columns_ == 0) return false;
  int64_t depth = 0;
  size_t count = 0;
  const char* p = start;
  for (; p < end_; ++p) {
    if (wholeBudget_ == 0) return false;
    --wholeBudget_;
    const char c = *p;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) return false;
    } else if (c == '\n') {
      if (depth == 0) break;
      ++count;
    }
  }
  if (depth != 0) return false;
  if (dataRow) {
    std::vector<String> values;
    bool ignored = false;
    ReadRowCells(start, p, columns_, &values, &ignored);
    if (ignored) return false;
  } else if (columns_ != 0) {
    // A caption row: as many cells as the header has, not those of the data
    // rows it would swallow.
    const String row(start, static_cast<int32_t>(p - start));
    std::vector<String> cells;
    if (SplitText(row.c_str(), ',', true, true, &cells) != static_cast<int>(columns_)) return false;
  }
  *lineEnd = p;
  *feeds = count;
  return true;
}

bool CTableLines::Next(const char** lineBegin, const char** lineEnd, size_t* number, bool dataRow) {
  while (position_ < end_) {
    const char* const start = position_;
    const size_t startNumber = number_;
    int64_t depth = 0;
    bool closedMore = false;  // The parentheses closed more than they opened.
    bool whole = false;       // Read whole, as older versions did.
    CCellTracker cells;
    const char* firstFeed = nullptr;  // The first line feed kept inside the line.
    size_t feeds = 0;                 // Line feeds kept inside the line.
    bool cutShort = false;
    const char* p = start;
    // A row whose brackets never balance again ends at its own line's end;
    // one that only balances in a later row, at the first line feed between
    // cells.
    if (mapped_ && !BalancesAgain(start)) {
      const void* feed = std::memchr(start, '\n', end_ - start);
      p = feed != nullptr ? static_cast<const char*>(feed) : end_;
      cutShort = true;
    } else {
      for (; p < end_; ++p) {
        const char c = *p;
        if (c == '\n') {
          if (depth == 0) break;
          if (firstFeed == nullptr && !closedMore && ReadsWhole(start, dataRow, &p, &feeds)) {
            whole = true;
            break;
          }
          if (!dataRow || cells.Loose()) {
            cutShort = true;
            break;
          }
          if (firstFeed == nullptr) firstFeed = p;
          ++feeds;
        } else if (c == '(') {
          ++depth;
        } else if (c == ')') {
          // May go below 0: a later "(" restores the balance.
          if (--depth < 0) closedMore = true;
        }
        cells.Step(c);
      }
      // At the text's end out of balance the map is made too, so that the
      // lines after this one need not be followed to the end again.
      if (!whole && ((p == end_ && depth != 0 && !BalancesAgain(start)) ||
                     (cutShort && !BalancesAgain(start)))) {
        cutShort = true;
        if (firstFeed != nullptr) {
          p = firstFeed;
          feeds = 0;
        }
      }
    }
    number_ += feeds + 1;
    position_ = p < end_ ? p + 1 : end_;
    if (p == start) continue;  // An empty line.
    cutShort_ = cutShort;
    *lineBegin = start;
    *lineEnd = p;
    *number = startNumber;
    return true;
  }
  return false;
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

size_t ReadRowCells(const char* begin, const char* end, size_t columns, std::vector<String>* values,
                    bool* ignored) {
  while (end > begin && IsSpace(end[-1])) --end;
  size_t count = 0;
  const char* cell = begin;
  bool more = false;  // Text follows the last cell's comma.
  while (count < columns && cell < end) {
    more = false;
    const char* cellEnd = FindClosing(',', cell, end);
    if (cellEnd == nullptr) cellEnd = end;
    if (values->size() == count) values->emplace_back();
    CellValue(cell, cellEnd, &(*values)[count++]);
    if (cellEnd == end) break;
    cell = cellEnd + 1;
    more = true;
  }
  if (ignored != nullptr) {
    *ignored = false;
    if (more && count == columns) {
      for (const char* p = cell; p < end && !*ignored; ++p) {
        *ignored = !(*p == '(' || *p == ')' || *p == ',' || IsSpace(*p));
      }
    }
  }
  return count;
}

bool CTrFactory::Parse(const String& text, std::vector<TTableWarning>* warnings,
                       const char* onlyLanguage, TParts parts,
                       const std::function<bool()>& stopRequested) {
  const bool readSentences = parts != TParts::kTranslations;
  const bool readTranslations = parts != TParts::kSentences;
  const char* begin = text.data();
  const void* nul = std::memchr(begin, '\0', text.size());
  const char* end = nul != nullptr ? static_cast<const char*>(nul) : begin + text.size();

  // Warnings wait until the text is known to be a table.
  std::vector<TTableWarning> found;
  CTableLines lines(begin, end);
  const char* lineBegin;
  const char* lineEnd;
  size_t number;
  auto nextLine = [&](bool dataRow) {
    if (!lines.Next(&lineBegin, &lineEnd, &number, dataRow)) return false;
    if (lines.CutShort()) found.push_back({TTableWarning::kUnbalanced, number, String()});
    return true;
  };
  String rows[2];
  size_t rowNumbers[2];
  bool rowsCutShort[2];
  // Read whole over line feeds, as older versions read it: its own line does
  // not balance.
  bool headerSpansLines = false;
  // A refused text still names the line of a header or caption row out of
  // balance; a header read whole is named too, since what it took in may well
  // be what the table lacks.
  auto refuse = [&]() {
    if (warnings != nullptr && readSentences) {
      if (headerSpansLines)
        warnings->push_back({TTableWarning::kUnbalanced, rowNumbers[0], String()});
      warnings->insert(warnings->end(), found.begin(), found.end());
    }
    return false;
  };
  size_t afterHeader = 0;  // Where the header's own warnings go in `found`.
  std::vector<String> header;
  std::vector<String> captions;
  for (int k = 0; k < 2; ++k) {
    if (!nextLine(false)) return refuse();
    rows[k].assign(lineBegin, lineEnd);
    rowNumbers[k] = number;
    rowsCutShort[k] = lines.CutShort();
    if (k == 0) {
      headerSpansLines = rows[0].find('\n') != String::npos;
      afterHeader = found.size();
      SplitText(rows[0].c_str(), ',', true, true, &header);
      // The caption row, and the data rows, are read whole only as wide.
      lines.SetColumns(header.size());
    }
  }
  SplitText(rows[1].c_str(), ',', true, true, &captions);
  const size_t columnCount = header.size();
  // A caption row out of balance costs only the captions: each language
  // shows its name, and is written so.
  if (rowsCutShort[1] && columnCount >= 2 && captions.size() != columnCount) {
    captions.assign(columnCount, String());
  }
  if (columnCount < 2 || captions.size() != columnCount) return refuse();
  for (size_t k = columnCount; k-- > 1;) {
    const String& name = header[k];
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
      found.insert(found.begin() + static_cast<std::ptrdiff_t>(afterHeader),
                   {TTableWarning::kQuotedName, rowNumbers[0], name});
    }
  }

  // Column 0 is the sentence's label; a name given twice maps both columns to
  // one language.
  std::vector<TTrLanguage*> columns(columnCount, nullptr);
  std::vector<bool> read(columnCount, true);  // Whether the column's translations are read.
  for (size_t k = 1; k < columnCount; ++k) {
    read[k] = readTranslations && (onlyLanguage == nullptr || header[k] == onlyLanguage);
    if (!readSentences) {
      // The first half made them.
      columns[k] = FindLanguage(header[k]);
      if (columns[k] == nullptr) read[k] = false;
      continue;
    }
    TTrLanguage* language = GetLanguage(header[k]);
    columns[k] = language;
    if (defaultLanguage == nullptr && header[k] == "en") defaultLanguage = language;
    language->caption = captions[k];
  }
  if (readSentences) {
    for (TTrLanguage& language : *this) {
      if (language.caption.empty()) language.caption = language.name;
    }
  }

  // Room for a row per line, at most, so that the indexes grow at once.
  size_t lineCount = 0;
  for (const char* p = lineBegin;
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) !=
       nullptr;
       ++p) {
    ++lineCount;
  }
  if (readSentences) sentences.Reserve(sentences.size() + lineCount);
  for (size_t k = 1; k < columnCount; ++k) {
    if (read[k]) columns[k]->translations.Reserve(columns[k]->translations.size() + lineCount);
  }

  std::vector<CCharsetCollector> collectors(columnCount);
  std::vector<String> values;
  while (nextLine(true)) {
    if (stopRequested && stopRequested()) return false;
    bool ignored = false;
    const size_t count = ReadRowCells(lineBegin, lineEnd, columnCount, &values, &ignored);
    if (ignored) found.push_back({TTableWarning::kIgnoredCells, number, String()});
    const String* sentence = nullptr;
    uint64_t hash = 0;  // The sentence's, for every index it goes in.
    for (size_t column = 0; column < count; ++column) {
      const String& value = values[column];
      if (sentence != nullptr) {
        if (!read[column]) continue;
        columns[column]->SetTranslation(*sentence, value, hash);
        collectors[column].Collect(value, &columns[column]->charset);
      } else if (!value.empty()) {
        hash = SentenceHash(value);
        if (!readSentences) {
          // The first half added it; a row whose sentence is not there is
          // left alone.
          sentence = sentences.Find(value, hash);
          if (sentence == nullptr) break;
          continue;
        }
        auto added = AddSentence(value, hash);
        sentence = &*added.first;
        if (!added.second) found.push_back({TTableWarning::kDuplicated, number, *sentence});
      }
    }
  }

  if (readTranslations) {
    for (TTrLanguage& language : *this) {
      const TTrLanguage::Pair* pair = language.FindTranslation("_CHARSET");
      if (pair != nullptr && pair->second == "ALL") language.charset.clear();
    }
  }
  if (warnings != nullptr && readSentences) {
    warnings->insert(warnings->end(), found.begin(), found.end());
  }
  return true;
}
