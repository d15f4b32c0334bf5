#ifndef XMLTR_CHECK_CHECK_FINDINGS_H_
#define XMLTR_CHECK_CHECK_FINDINGS_H_

// What xmltr-check reports, and where: the untranslated literals and the tr()
// sentences missing from the table that collect mode would report or add,
// each at its place in its file.

#include <cstddef>
#include <functional>
#include <vector>

#include "table/tr_factory.h"
#include "text/string_helpers.h"

enum class TFindingKind {
  kUntranslated,    // A literal collect mode reports as an error line.
  kNewSentence,     // A tr() sentence that tr.csv does not hold.
  kTable,           // What the table reader says about a line of tr.csv.
  kRewrite,         // A place rewrite mode would change.
  kUntranslatable,  // A tr() sentence no row of tr.csv can hold.
  kUnused,          // A row of tr.csv whose sentence no *.xml file calls.
};

// "untranslated", "new sentence", "table", "rewrite", "untranslatable" or
// "unused".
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
// ends after each line feed. The column counts what stands before the offset
// on its line: one for each valid UTF-8 sequence (a code point), and one for
// each byte that is not part of one (a stray 0xBF, each byte of a sequence cut
// short or overlong); a tab or a carriage return counts one too. Asking for
// offsets in increasing order costs one pass over the text. An offset inside
// a valid sequence is taken as the sequence's start.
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

// Hands over the findings of one *.xml file, in the order of their places,
// each as soon as it is known: every literal ReportUntranslated reports (at
// its opening quote, its text cut at the first NUL, as the report prints it),
// and every sentence ForEachTrCall finds that `table` does not hold (at the
// call's opening quote), once per place: kUntranslatable when no row of the
// table file can carry it (SentenceFitsTable, for the table's languages),
// else kNewSentence. A finding lives only for the call. Beyond `text`, it
// holds the file's literals and one finding at a time, however many
// sentences the calls hold.
// `used`, when given, is called with the table's own element of each sentence
// of the table that a call holds. `stopRequested`, when given, is asked
// before each finding is handed over; once it says so, no more are (a file of
// nested calls can hold findings far larger than itself, not worth making
// once nobody reads them).
void FindInFile(const String& file, const String& text, const CTrFactory& table,
                const std::function<void(const TFinding&)>& found,
                const std::function<void(const String& sentence)>& used = nullptr,
                const std::function<bool()>& stopRequested = {});
// The same, keeping the findings in *findings.
void FindInFile(const String& file, const String& text, const CTrFactory& table,
                std::vector<TFinding>* findings);

// Adds a kTable finding at column 1 of its line of `file` for each warning
// of the table reader, with the reader's own text (TableWarningText) less the
// place it starts with.
void AddTableFindings(const String& file, const std::vector<TTableWarning>& warnings,
                      std::vector<TFinding>* findings);

#endif  // XMLTR_CHECK_CHECK_FINDINGS_H_
