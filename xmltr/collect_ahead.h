#ifndef XMLTR_XMLTR_COLLECT_AHEAD_H_
#define XMLTR_XMLTR_COLLECT_AHEAD_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "files/string_helpers.h"
#include "files/whole_file.h"
#include "scan/product_folder.h"
#include "table/tr_factory.h"

// What collect mode tells of one *.xml file, in the order it tells it.
struct TCollectedFile {
  String path;
  bool loaded = false;  // False: the file could not be read, for this reason:
  TFileRead::TFailure failure = TFileRead::kNone;
  String text;          // The bytes of `sentences`, back to back; the object never moves.
  std::vector<std::string_view> sentences;  // As AddTrCalls leaves them.
  std::vector<String> untranslated;         // As FindUntranslated leaves them.
};

// Collect mode's reading and scanning, done in a thread of its own a few files
// ahead of the log lines that tell of them. Each line costs a system call of
// its own; meanwhile the next files are read and their sentences added to the
// table, in the order the files come, so the table and the lines come out as
// when each file is read, scanned and told of in turn. Where no thread can be
// started, Next does the work itself.
//
// The table is the thread's until the object is destroyed: the caller only
// prints what Next hands out. Of each file only the findings are kept; the
// thread starts no file while the findings it holds and the caller's take
// 16 MB, and holds at most a few thousand files. A file whose reading or
// scanning runs out of memory is handed out as not loaded (kNoMemory); a
// request to stop (the stop query of files/whole_file.h) ends a long read as
// kStopped.
class CCollectAhead {
 public:
  // Starts on the *.xml files of the current folder, in the iterator's order.
  // After the last file, it reads the table's translations from `tableText`,
  // the text CTrFactory::LoadSentences read the table's sentences from. With
  // `ownThread` false, Next does the work itself, as where no thread can be
  // started.
  explicit CCollectAhead(String tableText, bool ownThread = true);
  // Stops at the next file and waits for the thread.
  ~CCollectAhead();
  CCollectAhead(const CCollectAhead&) = delete;
  CCollectAhead& operator=(const CCollectAhead&) = delete;

  // Hands the next file's findings to *file, in place of the last ones;
  // false after the last file.
  bool Next(std::unique_ptr<TCollectedFile>* file);

  // Once Next has returned false: the table file's text, as
  // CTrFactory::Format leaves it, made after the last file while the caller
  // was still telling of the files before it. False when Format failed, or
  // memory ran out.
  bool TakeTableText(String* text, std::vector<TTableWarning>* warnings);

 private:
  void Work();
  // Reads and scans the next file into *file; false after the last file.
  bool Produce(TCollectedFile* file);
  // After the last file.
  void FormatTable();
  static size_t HeldBytes(const TCollectedFile& file);

  // The thread's alone (or Next's, without a thread).
  String tableSource_;  // Emptied once its translations are read.
  CXmlFiles files_;
  bool started_ = false;

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<TCollectedFile>> ready_;
  size_t heldBytes_ = 0;    // Of ready_ and of the file handed out last.
  size_t handedBytes_ = 0;  // Of the file handed out last.
  bool done_ = false;       // The thread found the last file and formatted the table.
  bool stop_ = false;       // The thread is to end.
  bool formatted_ = false;
  String tableText_;
  std::vector<TTableWarning> tableWarnings_;
  std::thread worker_;
};

#endif  // XMLTR_XMLTR_COLLECT_AHEAD_H_
