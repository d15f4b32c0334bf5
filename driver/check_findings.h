#ifndef XMLTR_DRIVER_CHECK_FINDINGS_H_
#define XMLTR_DRIVER_CHECK_FINDINGS_H_

// What xmltr-check reports, and where: the untranslated literals and the tr()
// sentences missing from the table that collect mode would report or add,
// each at its place in its file.

#include <cstddef>
#include <vector>

#include "files/string_helpers.h"
#include "table/tr_factory.h"

enum class TFindingKind {
  kUntranslated,  // A literal collect mode reports as an error line.
  kNewSentence,   // A tr() sentence that tr.csv does not hold.
  kTable,         // What the table reader says about a line of tr.csv.
  kRewrite,       // A place rewrite mode would change.
};

// "untranslated", "new sentence", "table" or "rewrite".
const char* FindingKindName(TFindingKind kind);

struct TFinding {
  String file;
  size_t line;    // From 1.
  size_t column;  // From 1, in characters (CTextPositions).
  TFindingKind kind;
  String text;         // For kRewrite, the quoted text as the file has it.
  String replacement;  // For kRewrite, what rewrite mode puts there.
};

// Lines and columns of byte offsets in a text, both counted from 1. A line
// ends after each line feed. The column counts the characters before the
// offset on its line as UTF-8 code points: each byte that does not continue a
// multibyte sequence (0x80 to 0xBF) starts one, so a byte of invalid UTF-8
// counts as a character of its own, and a tab or a carriage return as one.
// Asking for offsets in increasing order costs one pass over the text.
// Keeps a reference to `text`, which must outlive it.
class CTextPositions {
 public:
  explicit CTextPositions(const String& text) : text_(text) {}
  void At(size_t offset, size_t* line, size_t* column);

 private:
  const String& text_;
  size_t offset_ = 0;
  size_t line_ = 1;
  size_t column_ = 1;
};

// Adds the findings of one *.xml file, in the order of their places: every
// literal ReportUntranslated reports (at its opening quote, its text cut at
// the first NUL, as the report prints it), and every sentence ForEachTrCall
// finds that `table` does not hold (at the call's opening quote), once per
// place.
void FindInFile(const String& file, const String& text, const CTrFactory& table,
                std::vector<TFinding>* findings);

// Adds a kTable finding at column 1 of its line of `file` for each warning
// of the table reader, with the reader's own text (TableWarningText) less the
// place it starts with.
void AddTableFindings(const String& file, const std::vector<TTableWarning>& warnings,
                      std::vector<TFinding>* findings);

#endif  // XMLTR_DRIVER_CHECK_FINDINGS_H_
