#ifndef XMLTR_DRIVER_CHECK_OUTPUT_H_
#define XMLTR_DRIVER_CHECK_OUTPUT_H_

// How xmltr-check writes its findings: as lines for people, editors and CI
// annotators, or as one JSON document for scripts. Both are UTF-8.

#include <cstddef>
#include <string_view>
#include <vector>

#include "driver/check_findings.h"
#include "files/string_helpers.h"

// The bytes of a file's text as they appear in a finding line: a backslash
// becomes \\, a double quote \" (with `escapeDoubleQuote`), a line feed \n, a
// carriage return \r, a tab \t, any other control byte and every byte that is
// not part of valid UTF-8 \xHH (two upper-case hex digits). Everything else,
// Cyrillic included, stays as it is, so the line can be read back exactly.
String EscapeForLine(std::string_view bytes, bool escapeDoubleQuote);

// One finding as a line, line feed included:
//   FILE:LINE:COLUMN: KIND: "TEXT"
//   FILE:LINE:COLUMN: 'OLD' -> 'NEW'          (kRewrite, quotes from the file)
String FindingLine(const TFinding& finding);

// A JSON string: quotes around the text, with ", \ and the control bytes
// escaped; a byte that is not part of valid UTF-8 becomes U+FFFD.
String JsonString(std::string_view bytes);

// One finding as a JSON object: file, line, column, kind, text, and for
// kRewrite also replacement.
String FindingJson(const TFinding& finding);

// Counts of findings by kind, for the summary.
struct TFindingCounts {
  size_t untranslated = 0;
  size_t newSentences = 0;
  size_t table = 0;
  size_t rewrites = 0;
  size_t files = 0;  // Files with at least one finding.

  void Add(const std::vector<TFinding>& findingsOfOneFile);
  size_t Total() const { return untranslated + newSentences + table + rewrites; }
};

// "3 untranslated, 1 new sentence in 2 files", with ", 2 table warnings"
// before " in" when the table has any; a line feed at the end.
String CheckSummary(const TFindingCounts& counts);
// "2 places in 1 file would change", a line feed at the end.
String RewriteSummary(const TFindingCounts& counts);

#endif  // XMLTR_DRIVER_CHECK_OUTPUT_H_
