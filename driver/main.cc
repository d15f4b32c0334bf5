// xmltr: run in the folder of a product's *.xml files and its tr.csv.
//
//   xmltr          collect mode: adds every tr('...') sentence to the table,
//                  reports quoted Cyrillic text outside tr(), writes tr.tr.csv.
//   xmltr <any>    rewrite mode: puts the table's source sentence back in
//                  place of every quoted "ru" translation, in every *.xml.
//   xmltr --help   the usage text or the version, nothing run (driver/usage.h).
//
// Apart from a help request the number of arguments alone chooses the mode;
// the exit status is 0.

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "driver/collect_ahead.h"
#include "driver/log_startup.h"
#include "driver/stop_signals.h"
#include "driver/substitution.h"
#include "driver/tr_scanner.h"
#include "driver/untranslated_report.h"
#include "driver/usage.h"
#include "files/code_page.h"
#include "files/file_iterator.h"
#include "files/string_helpers.h"
#include "files/whole_file.h"
#include "log/ko_log.h"
#include "table/tr_factory.h"

namespace {

const char kTableFile[] = "tr.csv";
const char kMergedTableFile[] = "tr.tr.csv";
const char kRewriteLanguageName[] = "ru";

// Warnings about the table file named `file`, read or written.
void PrintTableWarnings(const std::vector<TTableWarning>& warnings, const char* file) {
  for (const TTableWarning& warning : warnings) {
    LogPrint(trLog, kLogWarning, "%s", TableWarningText(warning, file).c_str());
  }
}

// Collect mode's pass over the files: the findings of each are told in turn,
// while the next ones are read and scanned (driver/collect_ahead.h). Then
// the merged table is saved, unless a request to stop came first.
void CollectAll(String tableText) {
  CCollectAhead collected(std::move(tableText));
  std::unique_ptr<TCollectedFile> file;
  while (collected.Next(&file)) {
    if (StopRequested()) break;
    if (!file->loaded) {
      LogPrint(trLog, kLogMessage, "Loading %s", file->path.c_str());
      continue;
    }
    LogPrint(trLog, kLogMessage, "Process %s", file->path.c_str());
    PrintNewMessages(file->sentences);
    for (const String& line : file->untranslated) PrintUntranslated(line.c_str());
  }
  if (StopRequested()) return;

  String table;
  std::vector<TTableWarning> warnings;
  const bool saved =
      collected.TakeTableText(&table, &warnings) && CTrFactory::SaveText(kMergedTableFile, table);
  PrintTableWarnings(warnings, kMergedTableFile);
  if (saved) {
    LogPrint(trLog, kLogMessage, "Saved to tr.tr.csv");
  } else {
    LogPrint(trLog, kLogError, "Can't save tr.tr.csv");
  }
  if (notTrCount != 0) LogPrint(trLog, kLogError, "has %d not tr", notTrCount);
}

// Rewritten files are put on the disk in groups of this many: their data goes
// to the disk together, and the folder is flushed once for the group. Each
// group is put in place in the background while the next one is rewritten.
constexpr size_t kRewriteGroup = 64;

// Says which files could not be put in place.
void ReportFailed(const std::vector<String>& paths) {
  for (const String& path : paths) LogPrint(trLog, kLogError, "Can't save %s", path.c_str());
}

// A replacement that stopped halfway left each contents in a file of its own:
// say where, so that nothing is lost without a word.
void ReportKeptAside(const char* target, const char* oldContents, const char* newContents) {
  LogPrint(trLog, kLogError, "Old contents of %s kept in %s, new contents in %s", target,
           oldContents, newContents);
}

// Rewrite mode's work on one file: the text is written back, changed or not.
void RewriteFile(const char* path, String* text, CWholeFileBatch* batch) {
  SubstituteTranslations(text);
  // A failed write leaves the file as it was; say so rather than go on
  // silently. A text too large for one write is not cut short either.
  if (text->size() > std::numeric_limits<uint32_t>::max() ||
      !batch->Add(path, text->data(), static_cast<uint32_t>(text->size()))) {
    LogPrint(trLog, kLogError, "Can't save %s", path);
  }
  if (batch->Size() >= kRewriteGroup) ReportFailed(batch->CommitInBackground());
}

// Rewrite mode's pass over the files. Asked to stop, the files that wait
// keep their old contents, and the group already being put in place finishes,
// unless its data still wait for a slow disk (see SetStopQuery).
void RewriteAll() {
  CWholeFileBatch rewritten;
  CFileIteratorUtf8 files;
  bool isDirectory = false;  // Not looked at: a folder named *.xml fails to read.
  char name[kCodePageBufferSize];
  for (char* path = files.First(".", &isDirectory, "*.xml", name); path != nullptr;
       path = files.Next(name)) {
    if (StopRequested()) break;
    // A file that one waiting in the group replaces (a link to it, say) is
    // read as the files written one after the other would leave it.
    if (rewritten.Replaces(path)) ReportFailed(rewritten.Commit());
    // A file of the group in the background that failed is told before the
    // next file's lines.
    ReportFailed(rewritten.TakeFailed());
    String text;
    if (!ReadWholeFile(path, &text)) {
      LogPrint(trLog, kLogMessage, "Loading %s", path);
      continue;
    }
    LogPrint(trLog, kLogMessage, "Process %s", path);
    RewriteFile(path, &text, &rewritten);
  }
  ReportFailed(StopRequested() ? rewritten.Drop() : rewritten.Commit());
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerHelpRequest(argc, argv)) return 0;
  // Otherwise only the count matters: any argument selects rewrite mode.
  const bool rewrite = argc >= 2;

  StartLogging();
  // A request to stop is heeded between files, so that no temporary file is
  // left beside its target.
  CatchStopSignals();
  SetKeptAsideReporter(ReportKeptAside);
  // Asked to stop, the files being written wait for no slow disk.
  SetStopQuery(StopRequested);

  CTrFactory* factory = CTrFactory::Instance();
  String table;
  if (!ReadWholeFile(kTableFile, &table)) {
    LogPrint(trLog, kLogError, "Can't open tr");
    return 0;
  }
  std::vector<TTableWarning> warnings;
  // Rewrite mode reads no translations but those it puts back; collect mode
  // reads them beside its first lines.
  if (!(rewrite ? factory->Load(table, &warnings, kRewriteLanguageName)
                : factory->LoadSentences(table, &warnings))) {
    LogPrint(trLog, kLogError, "Can't open tr");
    return 0;
  }
  PrintTableWarnings(warnings, kTableFile);
  if (rewrite) String().swap(table);
  LogPrint(trLog, kLogMessage, "Start");

  // Chosen in both modes, so a table without "ru" gains an empty column.
  rewriteLanguage = factory->GetLanguage(kRewriteLanguageName);

  if (rewrite) {
    RewriteAll();
  } else {
    CollectAll(std::move(table));
  }
  if (StopRequested()) EndAsStopRequestWould();

  LogPrint(trLog, kLogMessage, "Total %d sentences (%d added)",
           static_cast<int>(factory->sentences.size()), addedCount);
  return 0;
}
