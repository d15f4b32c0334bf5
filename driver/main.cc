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

#include "driver/log_startup.h"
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

// Collect mode's work on one file.
void CollectFrom(const String& text) {
  ScanTrCalls(text);
  ReportUntranslated(text);
}

// Rewritten files are put on the disk in groups of this many: their data goes
// to the disk together, and the folder is flushed once for the group. Each
// group is put in place in the background while the next one is rewritten.
constexpr size_t kRewriteGroup = 64;

// Puts the group's files in place, saying which could not be; in the
// background, the files of the group before are reported instead.
void CommitRewrites(CWholeFileBatch* batch, bool inBackground) {
  for (const String& path : inBackground ? batch->CommitInBackground() : batch->Commit()) {
    LogPrint(trLog, kLogError, "Can't save %s", path.c_str());
  }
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
  if (batch->Size() >= kRewriteGroup) CommitRewrites(batch, true);
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerHelpRequest(argc, argv)) return 0;
  // Otherwise only the count matters: any argument selects rewrite mode.
  const bool rewrite = argc >= 2;

  StartLogging();
  SetKeptAsideReporter(ReportKeptAside);

  {
    String table;
    if (!ReadWholeFile(kTableFile, &table)) {
      LogPrint(trLog, kLogError, "Can't open tr");
      return 0;
    }
    if (!CTrFactory::Instance()->Load(table)) {
      LogPrint(trLog, kLogError, "Can't open tr");
      return 0;
    }
  }
  CTrFactory* factory = CTrFactory::Instance();
  LogPrint(trLog, kLogMessage, "Start");

  // Chosen in both modes, so a table without "ru" gains an empty column.
  rewriteLanguage = factory->GetLanguage(kRewriteLanguageName);

  CWholeFileBatch rewritten;
  CFileIteratorUtf8 files;
  bool isDirectory = false;  // Not looked at: a folder named *.xml fails to read.
  char name[kCodePageBufferSize];
  for (char* path = files.First(".", &isDirectory, "*.xml", name); path != nullptr;
       path = files.Next(name)) {
    // A file that one waiting in the group replaces (a link to it, say) is
    // read as the files written one after the other would leave it.
    if (rewrite && rewritten.Replaces(path)) CommitRewrites(&rewritten, false);
    String text;
    if (!ReadWholeFile(path, &text)) {
      LogPrint(trLog, kLogMessage, "Loading %s", path);
      continue;
    }
    LogPrint(trLog, kLogMessage, "Process %s", path);
    if (rewrite) {
      RewriteFile(path, &text, &rewritten);
    } else {
      CollectFrom(text);
    }
  }

  CommitRewrites(&rewritten, false);

  if (!rewrite) {
    if (factory->Save(kMergedTableFile)) {
      LogPrint(trLog, kLogMessage, "Saved to tr.tr.csv");
    } else {
      LogPrint(trLog, kLogError, "Can't save tr.tr.csv");
    }
    if (notTrCount != 0) LogPrint(trLog, kLogError, "has %d not tr", notTrCount);
  }
  LogPrint(trLog, kLogMessage, "Total %d sentences (%d added)",
           static_cast<int>(factory->sentences.size()), addedCount);
  return 0;
}
