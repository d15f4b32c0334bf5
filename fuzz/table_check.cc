// The table reader on any bytes, and Format then Parse on what it accepts.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "table/table_contents_testutil.h"
#include "table/tr_factory.h"

namespace {

// The cell Format writes for a sentence in one language: its translation,
// empty when there is none or it repeats the sentence.
String CellOf(const TTableContents::TColumn& language, const String& sentence) {
  for (const TTrLanguage::Pair& pair : language.pairs) {
    if (pair.first == sentence) return pair.second == sentence ? String() : pair.second;
  }
  return String();
}

bool HasPair(const TTableContents& contents, const String& sentence) {
  for (const TTableContents::TColumn& language : contents.languages) {
    for (const TTrLanguage::Pair& pair : language.pairs) {
      if (pair.first == sentence) return true;
    }
  }
  return false;
}

// What the format cannot carry: the empty sentence, and text with a line
// feed, a double quote or a backslash (a quote it escapes). A warning about
// text without any of them is wrong.
bool Awkward(const String& text) { return text.find_first_of("\n\"\\") != String::npos; }

const TTableWarning* WarningFor(const std::vector<TTableWarning>& warnings,
                                const String& sentence) {
  for (const TTableWarning& warning : warnings) {
    if (warning.sentence == sentence) return &warning;
  }
  return nullptr;
}

// Holds what Format wrote, and its warnings, to the table it wrote: `table`
// read back from `written`.
std::string Compare(const TTableContents& before, const std::vector<TTableWarning>& warnings,
                    const TTableContents& after) {
  if (after.languages.size() != before.languages.size()) return "languages differ";
  for (size_t k = 0; k < before.languages.size(); ++k) {
    const TTableContents::TColumn& a = before.languages[k];
    const TTableContents::TColumn& b = after.languages[k];
    if (a.name != b.name || a.caption != b.caption || a.isDefault != b.isDefault) {
      return "language " + Printable(a.name) + " read back as " + Printable(b.name);
    }
  }
  for (const TTableWarning& warning : warnings) {
    bool awkward = warning.sentence.empty() || Awkward(warning.sentence);
    if (warning.kind == TTableWarning::kTranslationsNotKept) {
      for (const TTableContents::TColumn& language : before.languages) {
        awkward = awkward || Awkward(CellOf(language, warning.sentence));
      }
    } else if (warning.kind != TTableWarning::kSentenceNotKept) {
      return "Format gave a reader's warning";
    }
    if (!awkward) return "Format warned about plain text: " + Printable(warning.sentence);
  }
  // Every sentence kept, in the order of the file: the translated ones, the
  // others, then those written without their cells (which read back without
  // pairs), translated first.
  std::vector<String> kept;
  for (const String& sentence : before.sentences) {
    const TTableWarning* warning = WarningFor(warnings, sentence);
    if (warning == nullptr || warning->kind != TTableWarning::kSentenceNotKept) {
      kept.push_back(sentence);
    }
  }
  const auto rank = [&](const String& sentence) {
    return (HasPair(after, sentence) ? 0 : 2) + (HasPair(before, sentence) ? 0 : 1);
  };
  std::stable_sort(kept.begin(), kept.end(),
                   [&](const String& a, const String& b) { return rank(a) < rank(b); });
  if (kept != after.sentences) {
    return "the sentences read back differ: " + Printable(Dump(after));
  }
  // A cell reads back as written; one of a sentence that lost translations
  // may read back empty.
  for (const String& sentence : kept) {
    const bool cellsLost = WarningFor(warnings, sentence) != nullptr;
    for (size_t k = 0; k < before.languages.size(); ++k) {
      const String expected = CellOf(before.languages[k], sentence);
      const String read = CellOf(after.languages[k], sentence);
      if (read != expected && !(cellsLost && read.empty())) {
        return "the cell of " + Printable(sentence) + " in " + Printable(before.languages[k].name) +
               " read back as " + Printable(read) + ", written " + Printable(expected);
      }
    }
  }
  return "";
}

}  // namespace

std::string CheckTable(const uint8_t* data, size_t size) {
  CTrFactory* table = CTrFactory::Instance();
  table->ClearForTest();
  const String text(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<TTableWarning> readWarnings;
  const size_t lines = std::count(text.begin(), text.end(), '\n') + 1;
  if (!table->Load(text, &readWarnings)) {
    // Only the header or caption row out of balance is named.
    bool clean = table->empty() && table->defaultLanguage == nullptr;
    for (const TTableWarning& warning : readWarnings) {
      clean = clean && warning.kind == TTableWarning::kUnbalanced && warning.line >= 1 &&
              warning.line <= lines;
    }
    table->ClearForTest();
    return clean ? "" : "table: a rejected text left languages or warnings behind";
  }
  for (const TTableWarning& warning : readWarnings) {
    if (warning.line < 1 || warning.line > lines) return "table: a warning names no line";
  }

  // Whatever it read, written and read back it gives the same rows, but for
  // what Format warned about; written again, the same text.
  const TTableContents before = ContentsOf(*table);
  String written;
  std::vector<TTableWarning> warnings;
  std::string error;
  if (!table->Format(&written, &warnings)) {
    error = "Format failed";
  } else {
    table->ClearForTest();
    std::vector<TTableWarning> again;
    const bool reread = table->Load(written, &again);
    // A name in quotes is written as it is, and warned about again.
    again.erase(std::remove_if(again.begin(), again.end(),
                               [](const TTableWarning& warning) {
                                 return warning.kind == TTableWarning::kQuotedName;
                               }),
                again.end());
    if (!reread) {
      error = "Parse refused what Format wrote: " + Printable(written);
    } else if (!again.empty()) {
      error = "reading what Format wrote warns: " + Printable(TableWarningText(again[0], "tr.csv"));
    } else {
      error = Compare(before, warnings, ContentsOf(*table));
      String rewritten;
      again.clear();
      if (error.empty() && (!table->Format(&rewritten, &again) || rewritten != written)) {
        error = "written again, the text differs";
      } else if (error.empty() && !again.empty()) {
        error = "written again, Format warns";
      }
    }
    if (!error.empty()) error += "\nwritten " + Printable(written);
  }
  table->ClearForTest();
  return error.empty() ? "" : "table: " + error;
}
