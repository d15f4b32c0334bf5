// xmltr: run in the folder of a product's *.xml files and its tr.csv.
//
//   xmltr          collect mode: adds every tr('...') sentence to the table,
//                  reports quoted Cyrillic text outside tr(), writes tr.tr.csv.
//   xmltr <any>    rewrite mode: puts the table's source sentence back in
//                  place of every quoted "ru" translation, in every *.xml.
//   xmltr --help   the usage text or the version, nothing run (xmltr/usage.h).
//
// Apart from a help request the number of arguments alone chooses the mode.
// The exit status is 0, whether or not a file failed (its error line tells),
// unless a request to stop (SIGINT, SIGTERM, SIGHUP; Ctrl-C, Ctrl-Break or
// closing the console on Windows) came: the run then ends after a last error
// line, "Stopped; ...", as the request would have ended it untouched: by the
// signal, or on Windows with a Ctrl-C's exit code (xmltr/stop_signals.h).

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "files/whole_file.h"
#include "log/ko_log.h"
#include "log/log_escape.h"
#include "log/log_startup.h"
#include "rewrite/substitution.h"
#include "scan/product_folder.h"
#include "scan/tr_scanner.h"
#include "scan/untranslated_report.h"
#include "table/tr_factory.h"
#include "text/string_helpers.h"
#include "xmltr/collect_ahead.h"
#include "xmltr/process_limits.h"
#include "xmltr/stop_signals.h"
#include "xmltr/usage.h"

namespace {

// Warnings about the table file named `file`, read or written; a table may
// give many, so no more are told once a stop is asked.
void PrintTableWarnings(const std::vector<TTableWarning>& warnings, const char* file) {
  for (const TTableWarning& warning : warnings) {
    if (StopRequested()) return;
    LogPrint(trLog, kLogWarning, "%s", TableWarningText(warning, file).c_str());
  }
}

// Says why a file was not read. Running out of descriptors or memory is an
// error; what is no regular file (a folder, a FIFO, a device) is skipped as a
// file that cannot be opened.
void PrintNotRead(const char* path, TFileRead::TFailure failure) {
  switch (failure) {
    case TFileRead::kStopped:
      break;
    case TFileRead::kNoMemory:
      LogPrint(trLog, kLogError, "Not enough memory for %s", LogName(path).c_str());
      break;
    case TFileRead::kNoDescriptor:
      LogPrint(trLog, kLogMessage, "Loading %s", LogName(path).c_str());
      LogPrint(trLog, kLogError, "No file descriptor left to read %s", LogName(path).c_str());
      break;
    default:
      LogPrint(trLog, kLogMessage, "Loading %s", LogName(path).c_str());
      break;
  }
}

// The merged table, made once the files' sentences are in the table: reads
// the table's translations from *tableText (the text the table's sentences
// were read from), empties it, and leaves the table file's text in *text, as
// CTrFactory::Format leaves it. False when Format failed, the reading or
// Format gave way to a request to stop, or memory ran out.
bool FormatMergedTable(String* tableText, String* text, std::vector<TTableWarning>* warnings) {
  try {
    const bool read = CTrFactory::Instance()->ReadTranslations(*tableText, StopRequested);
    String().swap(*tableText);
    return read && CTrFactory::Instance()->Format(text, warnings, StopRequested);
  } catch (const std::bad_alloc&) {
    String().swap(*tableText);
    String().swap(*text);
    return false;
  }
}

// Collect mode's pass over the files: the findings of each are told in turn,
// while the next ones are read and scanned (xmltr/collect_ahead.h). Then
// the merged table is saved, unless a request to stop came first.
void CollectAll(String tableText) {
  // The files' sentences and the table's translations do not touch: the
  // merged table is made after the last file, in the pass's thread, while
  // the lines of the files before it still go out.
  String table;
  std::vector<TTableWarning> warnings;
  bool formatted = false;
  CCollectAhead collected([&] { formatted = FormatMergedTable(&tableText, &table, &warnings); });
  std::unique_ptr<TCollectedFile> file;
  while (collected.Next(&file)) {
    if (StopRequested()) break;
    if (!file->loaded) {
      PrintNotRead(file->path.c_str(), file->failure);
      continue;
    }
    LogPrint(trLog, kLogMessage, "Process %s", LogName(file->path.c_str()).c_str());
    // A file's lines may be many, and long: a request to stop is heeded
    // between two of them.
    PrintNewMessages(file->sentences, StopRequested);
    for (const String& line : file->untranslated) {
      if (StopRequested()) break;
      PrintUntranslated(line.c_str());
    }
  }
  if (StopRequested()) return;

  // Next returned false: the merged table is ours.
  const bool saved = formatted && CTrFactory::SaveText(kMergedTableFile, table);
  // A save given up on a request to stop is no failure to tell of.
  if (StopRequested()) return;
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

// Says which files could not be put in place, then which were left because
// another program saved them after they were read.
void ReportFailed(const std::vector<String>& paths, CWholeFileBatch* batch) {
  for (const String& path : paths) {
    LogPrint(trLog, kLogError, "Can't save %s", LogName(path.c_str()).c_str());
  }
  for (const String& path : batch->TakeChanged()) {
    LogPrint(trLog, kLogError, "%s changed while it was rewritten; left as it is",
             LogName(path.c_str()).c_str());
  }
}

// A replacement that stopped halfway left each contents in a file of its own:
// say where, so that nothing is lost without a word.
void ReportKeptAside(const char* target, const char* oldContents, const char* newContents) {
  LogPrint(trLog, kLogError, "Old contents of %s kept in %s, new contents in %s",
           LogName(target).c_str(), LogName(oldContents).c_str(), LogName(newContents).c_str());
}

// Rewrite mode's work on one file: the text is written back, changed or not,
// unless the file is no longer what was read when its turn comes. Asked to
// stop during the substitution, the file keeps its old contents.
void RewriteFile(const char* path, String* text, const TFileIdentity& asRead,
                 CWholeFileBatch* batch) {
  // A text too large for one write is not cut short; one that is so from the
  // start is not worked on.
  constexpr size_t kMostWritten = std::numeric_limits<uint32_t>::max();
  bool fits = text->size() <= kMostWritten;
  if (fits) {
    if (!SubstituteTranslations(text, nullptr, StopRequested)) return;
    fits = text->size() <= kMostWritten;
  }
  // A failed write leaves the file as it was; say so rather than go on
  // silently.
  if (!fits || !batch->Add(path, text->data(), static_cast<uint32_t>(text->size()), &asRead)) {
    // A write given up on a request to stop is no failure to tell of.
    if (!StopRequested()) LogPrint(trLog, kLogError, "Can't save %s", LogName(path).c_str());
  }
}

// Rewrite mode's pass over the files. Asked to stop, the files that wait
// keep their old contents, and the group already being put in place finishes,
// unless its data still wait for a slow disk (see SetStopQuery).
void RewriteAll() {
  CWholeFileBatch rewritten;
  CXmlFiles files;
  for (const char* path = files.First("."); path != nullptr; path = files.Next()) {
    if (StopRequested()) break;
    // A file that one waiting in the group replaces (a link to it, say) is
    // read as the files written one after the other would leave it.
    if (rewritten.Replaces(path)) ReportFailed(rewritten.Commit(), &rewritten);
    // A file of the group in the background that failed is told before the
    // next file's lines.
    ReportFailed(rewritten.TakeFailed(), &rewritten);
    String text;
    TFileRead read;
    if (!ReadWholeFile(path, &text, &read)) {
      PrintNotRead(path, read.failure);
      continue;
    }
    LogPrint(trLog, kLogMessage, "Process %s", LogName(path).c_str());
    if (!read.steady) {
      // Saved while it was read: what was read may be torn.
      LogPrint(trLog, kLogError, "%s changed while it was rewritten; left as it is",
               LogName(path).c_str());
      continue;
    }
    try {
      RewriteFile(path, &text, read.identity, &rewritten);
    } catch (const std::bad_alloc&) {
      String().swap(text);
      LogPrint(trLog, kLogError, "Not enough memory for %s", LogName(path).c_str());
    }
    // Out of memory past the file's own work (a group whose files cannot all
    // be named) ends the run, naming no one file for it.
    if (rewritten.Size() >= kRewriteGroup) {
      ReportFailed(rewritten.CommitInBackground(), &rewritten);
    }
  }
  ReportFailed(StopRequested() ? rewritten.Drop() : rewritten.Commit(), &rewritten);
}

// A run asked to stop says so as its last line, then ends as the request
// would have ended it.
[[noreturn]] void EndStopped() {
  LogPrint(trLog, kLogError, "Stopped; the files not written yet keep their old contents");
  EndAsStopRequestWould();
}

// The run after the start-up: the table, then the files.
void Run(bool rewrite) {
  CTrFactory* factory = CTrFactory::Instance();
  String table;
  if (!ReadWholeFile(kTableFile, &table)) {
    if (StopRequested()) EndStopped();
    LogPrint(trLog, kLogError, "Can't open tr");
    return;
  }
  std::vector<TTableWarning> warnings;
  // Rewrite mode reads no translations but those it puts back; collect mode
  // reads them beside its first lines.
  const bool loaded = rewrite ? factory->Load(table, &warnings, kRewriteLanguageName, StopRequested)
                              : factory->LoadSentences(table, &warnings, StopRequested);
  // A refused table's warnings name the line that made it unreadable.
  PrintTableWarnings(warnings, kTableFile);
  if (StopRequested()) EndStopped();
  if (!loaded) {
    LogPrint(trLog, kLogError, "Can't open tr");
    return;
  }
  if (rewrite) String().swap(table);
  LogPrint(trLog, kLogMessage, "Start");

  // Chosen in both modes, so a table without "ru" gains an empty column.
  rewriteLanguage = factory->GetLanguage(kRewriteLanguageName);

  if (rewrite) {
    RewriteAll();
  } else {
    CollectAll(std::move(table));
  }
  // Nothing is left to clean up: a request to stop during the summary ends
  // the process as it asks, and one that came just before is seen here.
  StopCatchingStopSignals();
  if (StopRequested()) EndStopped();

  LogPrint(trLog, kLogMessage, "Total %d sentences (%d added)",
           static_cast<int>(factory->sentences.size()), addedCount);
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerHelpRequest(argc, argv)) return 0;
  // Otherwise only the count matters: any argument selects rewrite mode.
  const bool rewrite = argc >= 2;

  AdaptToProcessLimits();
  StartLogging();
  // A request to stop is heeded between files and within the work on one
  // (the chunks of a long read or write, here; StopRequested is handed to the
  // scan, the substitution and the merged table's making), so that no
  // temporary file is left beside its target; asked to stop, the files being
  // written wait for no slow disk.
  CatchStopSignals();
  SetStopQuery(StopRequested);
  SetKeptAsideReporter(ReportKeptAside);
  try {
    Run(rewrite);
  } catch (const std::bad_alloc&) {
    // The files waiting to be put in place were dropped on the way here, the
    // reading thread stopped: only their targets' old contents remain.
    LogPrint(trLog, kLogError, "Not enough memory");
  }
  return 0;
}
