// The table reader on any bytes, and Save then Parse on what it accepts.
#include <algorithm>
#include <string>

#include "files/testutil.h"
#include "fuzz/fuzz_checks.h"
#include "table/table_contents_testutil.h"
#include "table/tr_factory.h"

namespace {

bool BracketsEven(const String& text) {
  return std::count(text.begin(), text.end(), '(') == std::count(text.begin(), text.end(), ')');
}

// Whether the table file format carries a sentence or translation unchanged:
// written between double quotes, it must hold no line feed or double quote,
// no backslash before the closing quote, and as many "(" as ")" so that the
// line ends where it should. A sentence must not be empty: an empty first
// cell is passed over.
bool CellFits(const String& text, bool isSentence) {
  if (text.empty()) return !isSentence;
  return text.find_first_of("\n\"") == String::npos && text.back() != '\\' && BracketsEven(text);
}

// Names and captions are written unquoted, between commas.
bool HeaderCellFits(const String& text) {
  return text.find_first_of("\n,") == String::npos && BracketsEven(text);
}

bool FormatHolds(CTrFactory& table) {
  for (const String& sentence : table.sentences) {
    if (!CellFits(sentence, true)) return false;
  }
  for (const TTrLanguage& language : table) {
    if (!HeaderCellFits(language.name) || !HeaderCellFits(language.caption)) return false;
    for (const auto& pair : language.translations) {
      if (!CellFits(pair.second, false)) return false;
    }
  }
  return true;
}

}  // namespace

std::string CheckTable(const uint8_t* data, size_t size) {
  CTrFactory* table = CTrFactory::Instance();
  table->ClearForTest();
  const String text(std::string(reinterpret_cast<const char*>(data), size));
  if (!table->Load(text)) {
    const bool clean = table->empty() && table->defaultLanguage == nullptr;
    table->ClearForTest();
    return clean ? "" : "table: a rejected text left languages behind";
  }

  const bool holds = FormatHolds(*table);
  const TTableContents expected = WrittenContentsOf(*table);
  std::string error;
  {
    ScopedTempDir dir;
    dir.CreateAndEnter("xmltr-fuzz-table");
    const bool saved = table->Save("tr.tr.csv");
    // Where the format cannot hold the table, Save may refuse it or write
    // what it can: no result is wrong.
    if (holds && !saved) error = "Save failed";
    if (holds && saved) {
      const std::string written = ReadTestFile("tr.tr.csv");
      table->ClearForTest();
      if (!table->Load(written)) {
        error = "Parse refused what Save wrote: " + Printable(written);
      } else if (!(ContentsOf(*table) == expected)) {
        error = "read back " + Printable(Dump(*table)) + "\nexpected " + Printable(Dump(expected));
      } else if (!table->Save("tr.tr.csv") || ReadTestFile("tr.tr.csv") != written) {
        error = "written again, the file differs";
      }
    }
  }
  table->ClearForTest();
  return error.empty() ? "" : "table: " + error;
}
