// The table file writer: CTrFactory::Format and CTrFactory::Save.
//
// A row is the sentence and each cell between double quotes, separated by
// commas. Every row is read back as it is written, and where it would not
// read as written it takes a form that readers of the format, older ones
// too, already read:
// - a row whose "(" and ")" do not balance (so that the line would run on
//   into the next rows) ends with one more cell, past the last column, that
//   holds the missing brackets: "Thanks :)","","Спасибо :)",((
//   The reader ignores cells past the header's count.
// - a cell whose quotes would carry the cut past its comma ("C:\" ends in
//   an escaped quote) is written without them when the reader then takes it
//   whole: C:\,
// - the last cell of a row, a sentence written alone say, is written without
//   quotes when only so it reads whole: Choose 5", 7" or 10"
// - a row whose last cells cannot be cut from each other ends after its last
//   non-empty cell; the reader leaves the languages after it without a pair,
//   which is written as an empty cell again.
// - the caption row repeats a language's name where it has no caption of
//   its own, unless the name would keep the row from reading back (a line
//   feed within its brackets beside a caption that closes a bracket before
//   opening it, or the other way round): then those captions are left
//   empty, which the reader takes for the names.
// Up to its last value, a row holds nothing but its values, commas, white
// space and a pair of quotes around each cell. So a line feed where the
// values before it balance their parentheses always ends the line (brackets
// put around a cell's quotes would be read into its value), and a sentence
// with an odd double quote that no backslash escapes leaves every later
// comma quoted.
// Where no form reads back (a line feed outside brackets, an odd double
// quote in the sentence), the row is written with the cells it cannot carry
// left empty, or with the sentence alone as the only cell of its row after
// all other rows, or not at all; each time with a warning when something is
// lost.
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "files/whole_file.h"
#include "table/table_reader.h"
#include "table/tr_factory.h"
#include "text/text_scan.h"

namespace {

// Appends rows to the table's text, each in a form that the reader takes for
// exactly the values it was given: the sentence, then one cell per language.
class CRowWriter {
 public:
  CRowWriter(size_t columns, String* output) : columns_(columns), output_(output) {}

  // Appends "\n" and the row of `values`; false, with nothing appended, when
  // no form of it reads back.
  bool Append(const std::vector<const String*>& values) {
    const size_t mark = output_->size();
    *output_ += '\n';
    const size_t rowStart = output_->size();
    // Quoted; plain where quotes would not cut; the last cell plain too.
    for (int form = 0; form < 3; ++form) {
      for (size_t k = 0; k < values.size(); ++k) {
        if (k != 0) *output_ += ',';
        if (form == 2 && k + 1 == values.size()) {
          *output_ += *values[k];
        } else {
          AppendCell(*values[k], form != 0);
        }
      }
      if (values.size() == columns_) AppendTail(rowStart);
      if (ReadsBack(rowStart, values)) return true;
      output_->resize(rowStart);
    }
    output_->resize(mark);
    return false;
  }

 private:
  // Quoted, unless `plainWhereNeeded` and the quoted cell would not be cut
  // at the comma after it while the plain one would.
  void AppendCell(const String& value, bool plainWhereNeeded) {
    if (plainWhereNeeded && !CutsAfter('"' + value + "\",", value) &&
        CutsAfter(value + ',', value)) {
      *output_ += value;
      return;
    }
    *output_ += '"';
    *output_ += value;
    *output_ += '"';
  }

  // Whether `cell`, a cell and its comma, is cut at that comma and read as
  // `value`.
  bool CutsAfter(const String& cell, const String& value) {
    const char* begin = cell.data();
    const char* end = begin + cell.size();
    return FindClosing(',', begin, end) == end - 1 && ReadRowCells(begin, end, 1, &values_) == 1 &&
           values_[0] == value;
  }

  // The cell past the last column that balances the row's parentheses.
  void AppendTail(size_t rowStart) {
    int64_t depth = 0;
    for (size_t i = rowStart; i < output_->size(); ++i) {
      const char c = (*output_)[i];
      depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    }
    if (depth == 0) return;
    *output_ += ',';
    output_->append(static_cast<size_t>(depth > 0 ? depth : -depth), depth > 0 ? ')' : '(');
  }

  // Whether the text from rowStart on is one line of the table file whose
  // cells read as `values`.
  bool ReadsBack(size_t rowStart, const std::vector<const String*>& values) {
    const char* begin = output_->data() + rowStart;
    const char* end = output_->data() + output_->size();
    if (std::memchr(begin, '\0', end - begin) != nullptr) return false;
    CTableLines lines(begin, end);
    lines.SetColumns(columns_);
    const char* lineBegin;
    const char* lineEnd;
    size_t number;
    if (!lines.Next(&lineBegin, &lineEnd, &number) || lines.CutShort() || lineBegin != begin ||
        lineEnd != end) {
      return false;
    }
    if (ReadRowCells(begin, end, columns_, &values_) != values.size()) return false;
    for (size_t k = 0; k < values.size(); ++k) {
      if (values_[k] != *values[k]) return false;
    }
    return true;
  }

  const size_t columns_;
  String* const output_;
  std::vector<String> values_;
};

// Whether `head`, the header row and the caption row, reads back as the
// names and captions of `table`'s languages (a caption read empty is the
// language's name).
bool HeadReadsBack(const String& head, const CTrFactory& table) {
  const char* const begin = head.data();
  const char* const end = begin + head.size();
  if (std::memchr(begin, '\0', head.size()) != nullptr) return false;
  CTableLines lines(begin, end);
  const char* rowBegin;
  const char* rowEnd;
  size_t number;
  std::vector<String> header;
  std::vector<String> captions;
  if (!lines.Next(&rowBegin, &rowEnd, &number, false) || lines.CutShort()) return false;
  SplitText(String(rowBegin, static_cast<int32_t>(rowEnd - rowBegin)).c_str(), ',', true, true,
            &header);
  lines.SetColumns(header.size());
  if (!lines.Next(&rowBegin, &rowEnd, &number, false) || lines.CutShort() || rowEnd != end) {
    return false;
  }
  SplitText(String(rowBegin, static_cast<int32_t>(rowEnd - rowBegin)).c_str(), ',', true, true,
            &captions);
  if (header.size() != table.size() + 1 || captions.size() != header.size()) return false;
  size_t k = 1;
  for (const TTrLanguage& language : table) {
    if (header[k] != language.name ||
        (captions[k].empty() ? header[k] : captions[k]) != language.caption) {
      return false;
    }
    ++k;
  }
  return true;
}

}  // namespace

bool CTrFactory::Format(String* text, std::vector<TTableWarning>* warnings,
                        const std::function<bool()>& stopRequested) {
  // A row costs about its bytes, a few times over: a table of long
  // sentences heeds a request to stop between two of them.
  const auto stopped = [&stopRequested] { return stopRequested && stopRequested(); };
  String& output = *text;
  output = "origin";
  for (const TTrLanguage& language : *this) {
    output += ',';
    output += language.name;
  }
  output += '\n';
  // The captions as they are; those that repeat their names left empty where
  // only so the row reads back; as they are again where neither form does.
  const size_t captionRow = output.size();
  const auto appendCaptions = [&](bool emptyNames) {
    output.resize(captionRow);
    for (const TTrLanguage& language : *this) {
      output += ',';
      if (!emptyNames || language.caption != language.name) output += language.caption;
    }
  };
  appendCaptions(false);
  if (!empty() && !HeadReadsBack(output, *this)) {
    appendCaptions(true);
    if (!HeadReadsBack(output, *this)) appendCaptions(false);
  }

  // Each sentence's cells, found once: the text of a pair unless it repeats
  // the sentence, else empty. A sentence is translated when some language
  // has a pair for it, even an empty one.
  const size_t columns = size();
  static const String kEmpty;
  std::vector<const String*> cells(sentences.size() * columns, &kEmpty);
  std::vector<bool> translated(sentences.size());
  const auto holdsNul = [](const String& value) {
    return std::memchr(value.data(), '\0', value.size()) != nullptr;
  };
  size_t bytes = output.size();  // The plain rows' size, to reserve at once.
  size_t row = 0;
  for (const String& sentence : sentences) {
    if (stopped() || holdsNul(sentence)) return false;
    bytes += 3 + sentence.size() + 3 * columns;
    size_t column = 0;
    for (TTrLanguage& language : *this) {
      const TTrLanguage::Pair* pair = language.FindTranslation(sentence);
      if (pair != nullptr) {
        translated[row] = true;
        if (pair->second != sentence) {
          if (holdsNul(pair->second)) return false;
          cells[row * columns + column] = &pair->second;
          bytes += pair->second.size();
        }
      }
      ++column;
    }
    ++row;
  }

  // Translated sentences first, then the others, each in the order of
  // `sentences`; last the sentences written without their cells, which read
  // back as sentences without translations.
  output.reserve(bytes);
  CRowWriter writer(columns + 1, &output);
  std::vector<TTableWarning> found;
  std::vector<const String*> values;
  std::vector<const String*> alone;
  for (bool pass : {true, false}) {
    row = 0;
    for (const String& sentence : sentences) {
      const size_t thisRow = row++;
      if (translated[thisRow] != pass) continue;
      if (stopped()) return false;
      const auto first = cells.begin() + thisRow * columns;
      values.assign(1, &sentence);
      values.insert(values.end(), first, first + columns);
      if (!sentence.empty() && writer.Append(values)) continue;
      // The row ended after its last non-empty cell; then with empty cells.
      while (values.size() > 1 && values.back()->empty()) values.pop_back();
      if (!sentence.empty() && values.size() > 1 && writer.Append(values)) continue;
      const bool lost = values.size() > 1;
      // With empty cells, then with each cell back, from the left, that the
      // row can carry.
      values.assign(1 + columns, &kEmpty);
      values[0] = &sentence;
      const size_t mark = output.size();
      if (!sentence.empty() && pass && writer.Append(values)) {
        for (size_t k = 0; k < columns; ++k) {
          if (first[k]->empty()) continue;
          output.resize(mark);
          values[1 + k] = first[k];
          if (!writer.Append(values)) values[1 + k] = &kEmpty;
        }
        output.resize(mark);
        writer.Append(values);
        found.push_back({TTableWarning::kTranslationsNotKept, 0, sentence});
        continue;
      }
      values.resize(1);
      if (!sentence.empty() && writer.Append(values)) {
        output.resize(mark);
        alone.push_back(&sentence);
        if (lost) found.push_back({TTableWarning::kTranslationsNotKept, 0, sentence});
      } else {
        found.push_back({TTableWarning::kSentenceNotKept, 0, sentence});
      }
    }
  }
  for (const String* sentence : alone) {
    if (stopped()) return false;
    values.assign(1, sentence);
    writer.Append(values);
  }

  // A NUL in a name or a caption would end the file early for its reader;
  // the write takes a 32-bit size.
  if (std::memchr(output.data(), '\0', output.size()) != nullptr || output.size() > UINT32_MAX) {
    return false;
  }
  if (warnings != nullptr) warnings->insert(warnings->end(), found.begin(), found.end());
  return true;
}

bool TableHoldsSentence(const String& sentence, size_t languages) {
  if (sentence.empty() || std::memchr(sentence.data(), '\0', sentence.size()) != nullptr) {
    return false;
  }
  // As Format writes a sentence without translations: with an empty cell for
  // every language, else alone.
  String scratch;
  CRowWriter writer(languages + 1, &scratch);
  static const String kEmpty;
  std::vector<const String*> values(languages + 1, &kEmpty);
  values[0] = &sentence;
  if (writer.Append(values)) return true;
  values.resize(1);
  return writer.Append(values);
}

bool CTrFactory::Save(const String& path, std::vector<TTableWarning>* warnings) {
  String output;
  return Format(&output, warnings) && SaveText(path, output);
}

bool CTrFactory::SaveText(const String& path, const String& text) {
  return WriteWholeFile(path, text.data(), static_cast<uint32_t>(text.size()));
}
