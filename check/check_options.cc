#include "check/check_options.h"

const char kCheckUsage[] =
    "usage: xmltr-check [--rewrite] [--format=text|json|github|sarif]\n"
    "                   [--baseline FILE] [--stats] [FOLDER]\n"
    "\n"
    "Checks the *.xml files and tr.csv of FOLDER (the current folder by default)\n"
    "as xmltr reads them, and writes nothing.\n"
    "\n"
    "  (no option)        one line per finding, FILE:LINE:COLUMN: KIND: \"TEXT\":\n"
    "                     untranslated (a quoted Cyrillic literal outside tr()),\n"
    "                     new sentence (a tr() sentence that tr.csv lacks),\n"
    "                     untranslatable (one that no row of tr.csv can hold),\n"
    "                     table (a row of tr.csv the reader warns about)\n"
    "  --rewrite          lists what `xmltr x` would change, one line a place:\n"
    "                     FILE:LINE:COLUMN: 'OLD' -> 'NEW'\n"
    "  --format=json      the same as one JSON array of objects\n"
    "  --format=github    GitHub Actions annotations, one command a finding\n"
    "  --format=sarif     a SARIF 2.1.0 log\n"
    "  --baseline FILE    leaves out the findings that FILE, an earlier\n"
    "                     --format=json output, records (same file, kind, text)\n"
    "  --stats            per-language figures after the findings, and the rows\n"
    "                     of tr.csv that no file calls (kind unused)\n"
    "  --help, -h         prints this text\n"
    "  --version          prints the version\n"
    "\n"
    "Columns count UTF-8 code points from 1, and each byte that is not part of\n"
    "valid UTF-8 as one. A summary goes to standard error. Exit status: 0 nothing\n"
    "found (and always with --rewrite), 1 findings, 2 not everything was checked\n"
    "(tr.csv, a *.xml file, the folder or the baseline cannot be read), the\n"
    "output cannot be written, or a wrong argument.\n"
    "The manual: man xmltr-check, or xmltr-check.txt beside xmltr-check.exe.\n";

const char kCheckVersion[] = "xmltr-check " XMLTR_VERSION "\n";

bool ParseCheckOptions(const std::vector<std::string>& arguments, TCheckOptions* options,
                       std::string* error) {
  *options = TCheckOptions();
  bool folderGiven = false;
  bool optionsEnd = false;
  for (size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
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
        options->format = TCheckFormat::kText;
      } else if (argument == "--format=json") {
        options->format = TCheckFormat::kJson;
      } else if (argument == "--format=github") {
        options->format = TCheckFormat::kGithub;
      } else if (argument == "--format=sarif") {
        options->format = TCheckFormat::kSarif;
      } else if (argument.compare(0, 9, "--format=") == 0) {
        *error = "unknown format '" + argument.substr(9) + "' (text, json, github or sarif)";
        return false;
      } else if (argument == "--stats") {
        options->stats = true;
      } else if (argument == "--baseline" || argument.compare(0, 11, "--baseline=") == 0) {
        if (argument == "--baseline") {
          if (k + 1 >= arguments.size()) {
            *error = "--baseline needs a FILE";
            return false;
          }
          options->baseline = arguments[++k];
        } else {
          options->baseline = argument.substr(11);
        }
        options->baselineGiven = true;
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
  if (options->stats && options->rewrite && options->action == TCheckOptions::TAction::kCheck) {
    *error = "--stats does not go with --rewrite";
    return false;
  }
  return true;
}
