#include "driver/check_options.h"

const char kCheckUsage[] =
    "usage: xmltr-check [--rewrite] [--format=text|json] [FOLDER]\n"
    "\n"
    "Checks the *.xml files and tr.csv of FOLDER (the current folder by default)\n"
    "as xmltr reads them, and writes nothing.\n"
    "\n"
    "  (no option)        one line per finding, FILE:LINE:COLUMN: KIND: \"TEXT\":\n"
    "                     untranslated (a quoted Cyrillic literal outside tr()) and\n"
    "                     new sentence (a tr() sentence that tr.csv lacks)\n"
    "  --rewrite          lists what `xmltr x` would change, one line a place:\n"
    "                     FILE:LINE:COLUMN: 'OLD' -> 'NEW'\n"
    "  --format=json      the same as one JSON array of objects\n"
    "  --help, -h         prints this text\n"
    "  --version          prints the version\n"
    "\n"
    "Columns count characters (UTF-8 code points), from 1. A summary goes to\n"
    "standard error. Exit status: 0 nothing found (and always with --rewrite),\n"
    "1 findings, 2 tr.csv cannot be read or a wrong argument.\n"
    "The manual: man xmltr-check, or xmltr-check.txt beside xmltr-check.exe.\n";

const char kCheckVersion[] = "xmltr-check " XMLTR_VERSION "\n";

bool ParseCheckOptions(const std::vector<std::string>& arguments, TCheckOptions* options,
                       std::string* error) {
  *options = TCheckOptions();
  bool folderGiven = false;
  bool optionsEnd = false;
  for (const std::string& argument : arguments) {
    if (!optionsEnd && argument.size() > 1 && argument[0] == '-') {
      if (argument == "--") {
        optionsEnd = true;
      } else if (argument == "--help" || argument == "-h") {
        options->action = TCheckOptions::TAction::kHelp;
      } else if (argument == "--version") {
        options->action = TCheckOptions::TAction::kVersion;
      } else if (argument == "--rewrite") {
        options->rewrite = true;
      } else if (argument == "--format=text") {
        options->json = false;
      } else if (argument == "--format=json") {
        options->json = true;
      } else if (argument.compare(0, 9, "--format=") == 0) {
        *error = "unknown format '" + argument.substr(9) + "' (text or json)";
        return false;
      } else {
        *error = "unknown option '" + argument + "'";
        return false;
      }
      continue;
    }
    if (folderGiven) {
      *error = "more than one folder: '" + options->folder + "' and '" + argument + "'";
      return false;
    }
    options->folder = argument;
    folderGiven = true;
  }
  return true;
}
