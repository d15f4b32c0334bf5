// xmltr-check: reads a folder's *.xml files and tr.csv exactly as xmltr does
// and reports, with places, what collect mode would report or add, or with
// --rewrite what rewrite mode would change. It writes and renames nothing.
// The options are in check/check_options.h; they and the exit statuses are
// told in the help text (check/check_options.cc) and the manual
// (package/xmltr-check.1.in).
//
// A run never passes what it did not check: a *.xml file that is not a
// readable regular file (a FIFO, a device, a folder), a folder that cannot be
// listed or an output that cannot be written ends it with status 2, after
// everything else was checked. It never waits on such a file either:
// ReadWholeFile opens without blocking and reads only regular files. On
// Windows it waits only for a file that another program holds open or has
// locked a part of: the open or the read is tried again for about a second.
// A stop signal (SIGINT, SIGTERM) ends the run at once, as the program holds
// nothing that needs putting away.

#include <functional>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "check/check_baseline.h"
#include "check/check_findings.h"
#include "check/check_options.h"
#include "check/check_output.h"
#include "check/check_report.h"
#include "check/check_table_rows.h"
#include "check/closed_pipe.h"
#include "check/rewrite_listing.h"
#include "files/console.h"
#include "files/whole_file.h"
#include "rewrite/substitution.h"
#include "scan/product_folder.h"
#include "table/tr_factory.h"
#include "text/string_helpers.h"

namespace {

enum TExitStatus { kNothingFound = 0, kFound = 1, kCannotRun = 2 };

void Print(TStandardStream stream, const String& text) {
  WriteUtf8(stream, text.data(), text.size());
}

// One line on standard error; `message` is the program's own text with any
// name in it already escaped.
void Complain(const std::string& message) {
  Print(TStandardStream::kError, "xmltr-check: " + message + "\n");
}

String Shown(const String& name) { return EscapeForLine(name, false); }

// The path of an entry of `folder` as it is read and shown.
String InFolder(const std::string& folder, const char* name) {
  if (folder.empty() || folder == ".") return name;
  const char last = folder.back();
  if (last == '/' || last == '\\') return folder + name;
  return folder + "/" + name;
}

// Reads the regular file at `path` whole; false, with a line on standard
// error that names it, when it is no such file or cannot be read.
bool ReadRegularFile(const String& path, String* text, const char* what = "") {
  TFileRead read;
  if (ReadWholeFile(path.c_str(), text, &read)) return true;
  Complain(std::string("can't read ") + what + Shown(path) +
           (read.failure == TFileRead::kNoMemory ? " (out of memory)" : ""));
  return false;
}

// The figures of --stats for the loaded table; `used` holds the table's
// elements of the sentences some file calls.
TCheckStats TableStats(CTrFactory* factory, const std::unordered_set<const String*>& used) {
  TCheckStats stats;
  stats.sentences = factory->sentences.size();
  for (TTrLanguage& language : *factory) {
    TCheckStats::TLanguage figures;
    figures.name = language.name;
    for (const String& sentence : factory->sentences) {
      const TTrLanguage::Pair* pair = language.FindTranslation(sentence);
      if (pair != nullptr && !pair->second.empty()) ++figures.translated;
    }
    stats.languages.push_back(figures);
  }
  stats.unused = stats.sentences - used.size();
  return stats;
}

int Run(const std::vector<std::string>& arguments) {
  TCheckOptions options;
  std::string error;
  if (!ParseCheckOptions(std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1),
                                                  arguments.end()),
                         &options, &error)) {
    Complain(Shown(error) + "; try xmltr-check --help");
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

  CBaseline baseline;
  if (options.baselineGiven) {
    String recorded;
    if (!ReadRegularFile(options.baseline, &recorded, "the baseline ")) return kCannotRun;
    if (!baseline.Read(recorded)) {
      Complain("the baseline " + Shown(options.baseline) + " is no --format=json output");
      return kCannotRun;
    }
  }

  // The table, read as xmltr reads it. Its log channel is never started, so
  // the reader's own lines stay silent.
  const String tablePath = InFolder(options.folder, kTableFile);
  std::vector<TTableWarning> tableWarnings;
  String table;
  TFileRead tableRead;
  if (!ReadWholeFile(tablePath.c_str(), &table, &tableRead) ||
      !CTrFactory::Instance()->Load(table, &tableWarnings)) {
    Complain("Can't open tr: " + Shown(tablePath) +
             (tableRead.failure == TFileRead::kNoMemory ? " (out of memory)" : ""));
    return kCannotRun;
  }
  if (!options.stats) String().swap(table);
  CTrFactory* factory = CTrFactory::Instance();
  if (options.rewrite) rewriteLanguage = factory->GetLanguage(kRewriteLanguageName);

  CCheckReport report(options.format, InFolder(options.folder, ""),
                      options.baselineGiven ? &baseline : nullptr);
  report.Begin();
  const auto add = [&report](const TFinding& finding) { report.Add(finding); };
  std::vector<TFinding> findings;
  // The table's own findings come first, at their lines of tablePath; a
  // rewrite listing holds only the places that would change.
  if (!options.rewrite) {
    AddTableFindings(tablePath, tableWarnings, &findings);
    for (const TFinding& finding : findings) add(finding);
  }

  bool allChecked = true;
  std::unordered_set<const String*> used;
  std::function<void(const String&)> use;
  if (options.stats) use = [&used](const String& sentence) { used.insert(&sentence); };
  const std::string folder = options.folder.empty() ? "." : options.folder;
  CXmlFiles files;  // A folder named *.xml is refused as it is read.
  // The whole listing is read at once: an entry comes only from a folder
  // that was listed to its end.
  const char* entry = files.First(folder.c_str());
  if (files.Failed()) {
    Complain("can't list the folder " + Shown(folder));
    allChecked = false;
  }
  for (; entry != nullptr && !report.WriteFailed(); entry = files.Next()) {
    const String path = InFolder(options.folder, entry);
    String text;
    if (!ReadRegularFile(path, &text)) {
      allChecked = false;
      continue;
    }
    if (options.rewrite) {
      findings.clear();
      FindRewrites(path, text, &findings);
      for (const TFinding& finding : findings) add(finding);
    } else {
      FindInFile(path, text, *factory, add, use, [&report] { return report.WriteFailed(); });
    }
  }

  TCheckStats stats;
  if (options.stats) {
    // Each unused sentence at its row's line of tr.csv, the first row where
    // the table has two.
    std::unordered_set<const String*> reported;
    ForEachTableRow(table, [&](const String& sentence, size_t line) {
      const String* known = factory->sentences.Find(sentence);
      if (known == nullptr || used.count(known) != 0 || !reported.insert(known).second) return;
      add({tablePath, line, 1, TFindingKind::kUnused, sentence, String()});
    });
    stats = TableStats(factory, used);
  }
  report.End(options.stats ? &stats : nullptr);

  if (report.WriteFailed()) {
    Complain("can't write the findings to standard output");
    return kCannotRun;
  }
  Print(TStandardStream::kError,
        options.rewrite ? RewriteSummary(report.counts()) : CheckSummary(report.counts()));
  if (!allChecked) {
    Complain("not everything was checked");
    return kCannotRun;
  }
  if (options.rewrite) return kNothingFound;
  return report.counts().Total() > 0 ? kFound : kNothingFound;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that went away (`xmltr-check | head -1`) is a write that failed:
  // a message and status 2, never a silent death by SIGPIPE.
  MakeClosedPipesFailWrites();
  // Out of memory is reported, never an abort: whatever was printed stands,
  // and the status says that the check did not finish.
  try {
    return Run(Utf8Arguments(argc, argv));
  } catch (const std::bad_alloc&) {
    Complain("out of memory");
    return kCannotRun;
  }
}
