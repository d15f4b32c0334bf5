#ifndef XMLTR_DRIVER_CHECK_OPTIONS_H_
#define XMLTR_DRIVER_CHECK_OPTIONS_H_

// The command line of xmltr-check:
//   xmltr-check [--rewrite] [--format=text|json] [FOLDER]
//   xmltr-check --help | -h | --version

#include <string>
#include <vector>

struct TCheckOptions {
  enum class TAction { kCheck, kHelp, kVersion };
  TAction action = TAction::kCheck;
  bool rewrite = false;
  bool json = false;
  std::string folder = ".";
};

// Reads the arguments after the program's name. False, with *error saying
// what is wrong in one line, for an unknown option, an unknown format or a
// second folder. A lone "-" or anything after "--" is taken as a folder.
bool ParseCheckOptions(const std::vector<std::string>& arguments, TCheckOptions* options,
                       std::string* error);

// The usage text and the version line, each ending in a line feed.
extern const char kCheckUsage[];
extern const char kCheckVersion[];

#endif  // XMLTR_DRIVER_CHECK_OPTIONS_H_
