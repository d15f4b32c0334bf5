#ifndef XMLTR_CHECK_CHECK_OPTIONS_H_
#define XMLTR_CHECK_CHECK_OPTIONS_H_

// The command line of xmltr-check:
//   xmltr-check [--rewrite] [--format=text|json|github|sarif] [--baseline FILE]
//               [--stats] [FOLDER]
//   xmltr-check --help | -h | --version

#include <string>
#include <vector>

#include "check/check_report.h"

struct TCheckOptions {
  enum class TAction { kCheck, kHelp, kVersion };
  TAction action = TAction::kCheck;
  bool rewrite = false;
  TCheckFormat format = TCheckFormat::kText;
  bool stats = false;
  bool baselineGiven = false;
  std::string baseline;  // --baseline FILE or --baseline=FILE.
  std::string folder = ".";
};

// Reads the arguments after the program's name. False, with *error saying
// what is wrong in one line, for an unknown option, an unknown format, a
// --baseline without its FILE or a second folder. A lone "-" or anything
// after "--" is taken as a folder. The arguments quoted in *error are as
// given; the caller escapes them for output.
bool ParseCheckOptions(const std::vector<std::string>& arguments, TCheckOptions* options,
                       std::string* error);

// The usage text and the version line, each ending in a line feed.
extern const char kCheckUsage[];
extern const char kCheckVersion[];

#endif  // XMLTR_CHECK_CHECK_OPTIONS_H_
