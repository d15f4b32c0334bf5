#ifndef XMLTR_CHECK_CHECK_OUTPUT_H_
#define XMLTR_CHECK_CHECK_OUTPUT_H_

// How xmltr-check writes its findings: as lines for people, editors and CI
// annotators, as GitHub Actions workflow commands, or as one JSON document
// for scripts (the SARIF log is in check_sarif.h). All are UTF-8, and no byte
// of a file's text or name reaches them raw: control bytes and invalid UTF-8
// are escaped, and no line starts with such text unless it starts with a
// letter, a digit, "_", a character past ASCII, "." or a slash.

#include <cstddef>
#include <set>
#include <string_view>
#include <vector>

#include "check/check_findings.h"
#include "text/string_helpers.h"

// The bytes of a file's text as they appear in a finding line: a backslash
// becomes \\, a double quote \" (with `escapeDoubleQuote`), a line feed \n, a
// carriage return \r, a tab \t, any other control byte (DEL too) and every
// byte that is not part of valid UTF-8 \xHH (two upper-case hex digits), a C1
// control character (U+0080 to U+009F) the \xHH of its two bytes. Everything
// else, Cyrillic included, stays as it is, so the line can be read back
// exactly.
String EscapeForLine(std::string_view bytes, bool escapeDoubleQuote);

// A path as it starts a line: EscapeForLine's form, after "./" when it would
// start with anything but a letter, a digit, "_", a character past ASCII,
// ".", "/" or "\\" (so that
// "::warning x::.xml" becomes "./::warning x::.xml", the same file).
String LineName(std::string_view path);

// One finding as a line, line feed included, the file as LineName gives it:
//   FILE:LINE:COLUMN: KIND: "TEXT"
//   FILE:LINE:COLUMN: 'OLD' -> 'NEW'          (kRewrite, quotes from the file)
String FindingLine(const TFinding& finding);

// A JSON string: quotes around the text, with ", \ and the control
// characters (DEL and U+0080 to U+009F too) escaped; a byte that is not part
// of valid UTF-8 becomes U+FFFD.
String JsonString(std::string_view bytes);

// One finding as a JSON object: file, line, column, kind, text, and for
// kRewrite also replacement.
String FindingJson(const TFinding& finding);

// Whether a kind is advisory: a warning rather than an error for GitHub and
// SARIF (table, rewrite, untranslatable, unused).
bool IsAdvisory(TFindingKind kind);

// The column just past the finding's quoted text (or, for kRewrite, past
// `text`, quotes included) when it ends on the finding's line; 0 when it does
// not or the kind has no extent (kTable, kUnused).
size_t EndColumn(const TFinding& finding);

// One finding as a GitHub Actions workflow command, line feed included:
//   ::error file=F,line=L,col=C,endColumn=E,title=xmltr-check KIND::MESSAGE
// with ::warning for an advisory kind; endColumn is the last column of the
// quoted text and is left out where EndColumn gives 0. MESSAGE is "TEXT"
// (or 'OLD' -> 'NEW'), escaped as in a finding line, then "%", CR and LF as
// GitHub reads them (%25, %0D, %0A); a property also has ":" and "," (%3A,
// %2C).
String FindingGithub(const TFinding& finding);

// The figures of --stats: for each language column of the table, in order,
// how many of its `sentences` have a non-empty translation there, and how
// many sentences no *.xml file of the folder calls.
struct TCheckStats {
  struct TLanguage {
    String name;
    size_t translated = 0;
  };
  std::vector<TLanguage> languages;
  size_t sentences = 0;
  size_t unused = 0;
};

// "LANG: T/N translated" a line per language, then "unused: U/N"; a language
// name is escaped as a finding's text and put in double quotes when it would
// not start with a letter, a digit, "_" or a character past ASCII.
String StatsLines(const TCheckStats& stats);

// The figures as JSON objects for the array of --format=json, each after
// ",\n  ": {"kind": "stats", "language": L, "translated": T, "sentences": N}
// per language, then {"kind": "stats", "unused": U, "sentences": N}.
String StatsJson(const TCheckStats& stats);

// Counts of findings by kind, for the summary.
struct TFindingCounts {
  size_t untranslated = 0;
  size_t newSentences = 0;
  size_t untranslatable = 0;
  size_t table = 0;
  size_t unused = 0;
  size_t rewrites = 0;
  size_t files = 0;     // Files with at least one finding.
  size_t baseline = 0;  // Findings left out as the baseline records them.

  // One finding; its file counts once however often it comes.
  void Count(const TFinding& finding);
  // The findings of one file, a file of their own if there are any.
  void Add(const std::vector<TFinding>& findingsOfOneFile);
  size_t Total() const {
    return untranslated + newSentences + untranslatable + table + unused + rewrites;
  }

 private:
  void CountKind(TFindingKind kind);
  std::set<String> filesSeen_;
  String lastFile_;
};

// "3 untranslated, 1 new sentence in 2 files", with ", 1 untranslatable",
// ", 2 table warnings" and ", 4 unused" before " in" when there are any, and
// "; 5 in the baseline" at the end when the baseline left any out; a line
// feed at the end.
String CheckSummary(const TFindingCounts& counts);
// "2 places in 1 file would change", a line feed at the end.
String RewriteSummary(const TFindingCounts& counts);

#endif  // XMLTR_CHECK_CHECK_OUTPUT_H_
