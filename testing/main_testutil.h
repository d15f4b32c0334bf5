#ifndef XMLTR_TESTING_MAIN_TESTUTIL_H_
#define XMLTR_TESTING_MAIN_TESTUTIL_H_

// Running the built xmltr in a temporary folder, for the end-to-end tests of
// every platform and those of one platform only.

#include <string>
#include <vector>

#include "files/testutil.h"
#include "gtest/gtest.h"
#include "testing/cyrillic_words_testutil.h"
#include "testing/log_lines_testutil.h"
#include "testing/program_testutil.h"
#include "text/code_page.h"

// The log lines of a rewrite run: "Start", then `middle`, then the total of
// a table of `sentences` sentences, to which rewrite mode adds none.
inline LogLines RewriteLines(size_t sentences, const LogLines& middle) {
  LogLines lines = {{kLogMessage, "Start"}};
  lines.insert(lines.end(), middle.begin(), middle.end());
  lines.push_back({kLogMessage, "Total " + std::to_string(sentences) + " sentences (0 added)"});
  return lines;
}

struct RunResult {
  int status = -1;  // The exit status, or -1 when the program did not exit.
  LogLines lines;
};

// Runs xmltr in the current folder with `args` and reads its log lines. With
// a file size limit (POSIX systems only) the program's writes beyond it fail,
// for the superuser too.
inline RunResult RunXmltr(const std::vector<std::string>& args,
                          uint64_t fileSizeLimit = UINT64_MAX) {
  const TProgramRun run = RunProgram(XMLTR_BINARY, args, fileSizeLimit);
  return {run.status, ParseLogLines(run.output, kConsoleLineEnd)};
}

// The UTF-8 text in code page 1251, as the report prints it.
inline std::string Cp1251(const char* utf8) {
  char converted[kCodePageBufferSize];
  return Utf8ToCp1251(utf8, converted) > 0 ? converted : "<does not convert>";
}

inline const std::vector<std::string> kCollect = {};
inline const std::vector<std::string> kRewrite = {"x"};

inline const char kTable[] =
    "origin,en,ru\n"
    ",English,Russian\n"
    "\"Save\",\"\",\"" SOHRANIT
    "\"\n"
    "\"Cancel\",\"\",\"" OTMENA
    "\"\n"
    "\"Untouched\"";

struct MainTest : testing::Test {
  void SetUp() override { dir.CreateAndEnter("xmltr-main"); }
  void TearDown() override { dir.Cleanup(); }
  ScopedTempDir dir;
};

// A collect run over kTable and this one file that fails only at saving
// tr.tr.csv, and the lines it then prints: the failure, and the rest of the
// run as usual.
inline const char kCollectedFile[] =
    "<form caption=\"tr('Save')\" title=\"" OSHIBKA "\">\n</form>\n";
inline const LogLines kMergedTableNotSavedLines = {
    {kLogMessage, "Start"},
    {kLogMessage, "Process a.xml"},
    {kLogMessage, "New message: \"Save\""},
    {kLogError, OSHIBKA_1251},
    {kLogError, "Can't save tr.tr.csv"},
    {kLogError, "has 1 not tr"},
    {kLogMessage, "Total 3 sentences (0 added)"},
};

#endif  // XMLTR_TESTING_MAIN_TESTUTIL_H_
