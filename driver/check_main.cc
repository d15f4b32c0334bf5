// xmltr-check: reads a folder's *.xml files and tr.csv exactly as xmltr does
// and reports, with places, what collect mode would report or add, or with
// --rewrite what rewrite mode would change. It writes and renames nothing.
// The options and exit statuses are in driver/check_options.h and the manual.

#include <string>
#include <vector>

#include "driver/check_findings.h"
#include "driver/check_options.h"
#include "driver/check_output.h"
#include "driver/rewrite_listing.h"
#include "driver/substitution.h"
#include "files/code_page.h"
#include "files/console.h"
#include "files/file_iterator.h"
#include "files/string_helpers.h"
#include "files/whole_file.h"
#include "table/tr_factory.h"

namespace {

const char kTableFile[] = "tr.csv";
const char kRewriteLanguageName[] = "ru";

enum TExitStatus { kNothingFound = 0, kFound = 1, kCannotRun = 2 };

void Print(TStandardStream stream, const String& text) {
  WriteUtf8(stream, text.data(), text.size());
}

void Complain(const std::string& message) {
  Print(TStandardStream::kError, "xmltr-check: " + message + "\n");
}

// The path of an entry of `folder` as it is read and shown.
String InFolder(const std::string& folder, const char* name) {
  if (folder.empty() || folder == ".") return name;
  const char last = folder.back();
  if (last == '/' || last == '\\') return folder + name;
  return folder + "/" + name;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
  TCheckOptions options;
  std::string error;
  if (!ParseCheckOptions(std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1),
                                                  arguments.end()),
                         &options, &error)) {
    Complain(error + "; try xmltr-check --help");
    return kCannotRun;
  }
  if (options.action == TCheckOptions::TAction::kHelp) {
    Print(TStandardStream::kOutput, kCheckUsage);
    return kNothingFound;
  }
  if (options.action == TCheckOptions::TAction::kVersion) {
    Print(TStandardStream::kOutput, kCheckVersion);
    return kNothingFound;
  }

  // The table, read as xmltr reads it. Its log channel is never started, so
  // the reader's own lines stay silent.
  const String tablePath = InFolder(options.folder, kTableFile);
  std::vector<TTableWarning> tableWarnings;
  {
    String table;
    if (!ReadWholeFile(tablePath.c_str(), &table) ||
        !CTrFactory::Instance()->Load(table, &tableWarnings)) {
      Complain("Can't open tr: " + tablePath);
      return kCannotRun;
    }
  }
  CTrFactory* factory = CTrFactory::Instance();
  rewriteLanguage = factory->GetLanguage(kRewriteLanguageName);

  TFindingCounts counts;
  bool first = true;
  // Prints the findings of one file and counts them.
  const auto emit = [&options, &counts, &first](const std::vector<TFinding>& findings) {
    counts.Add(findings);
    String out;
    for (const TFinding& finding : findings) {
      if (options.json) {
        out += first ? "\n  " : ",\n  ";
        out += FindingJson(finding);
      } else {
        out += FindingLine(finding);
      }
      first = false;
    }
    Print(TStandardStream::kOutput, out);
  };
  if (options.json) Print(TStandardStream::kOutput, "[");

  std::vector<TFinding> findings;
  // The table's own findings come first, at their lines of tablePath; a
  // rewrite listing holds only the places that would change.
  if (!options.rewrite) {
    AddTableFindings(tablePath, tableWarnings, &findings);
    emit(findings);
  }

  CFileIteratorUtf8 files;
  bool isDirectory = false;  // Not looked at, as in xmltr.
  char name[kCodePageBufferSize];
  const std::string folder = options.folder.empty() ? "." : options.folder;
  for (char* entry = files.First(folder.c_str(), &isDirectory, "*.xml", name); entry != nullptr;
       entry = files.Next(name)) {
    const String path = InFolder(options.folder, entry);
    String text;
    if (!ReadWholeFile(path.c_str(), &text)) {
      Complain("can't read " + path);
      continue;
    }
    findings.clear();
    if (options.rewrite) {
      FindRewrites(path, text, &findings);
    } else {
      FindInFile(path, text, *factory, &findings);
    }
    emit(findings);
  }
  if (options.json) Print(TStandardStream::kOutput, first ? "]\n" : "\n]\n");

  if (options.rewrite) {
    Print(TStandardStream::kError, RewriteSummary(counts));
    return kNothingFound;
  }
  Print(TStandardStream::kError, CheckSummary(counts));
  return counts.Total() > 0 ? kFound : kNothingFound;
}
