#ifndef XMLTR_XMLTR_COLLECT_AHEAD_H_
#define XMLTR_XMLTR_COLLECT_AHEAD_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "files/whole_file.h"
#include "scan/product_folder.h"
#include "text/string_helpers.h"

// What collect mode tells of one *.xml file, in the order it tells it.
struct TCollectedFile {
  String path;
  bool loaded = false;  // False: the file could not be read, for this reason:
  TFileRead::TFailure failure = TFileRead::kNone;
  String text;  // The bytes of `sentences`, back to back; the object never moves.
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
// Of each file only the findings are kept; the thread starts no file while the
// findings it holds and the caller's take 16 MB, and holds at most a few
// thousand files. A file whose reading or scanning runs out of memory is handed
// out as not loaded (kNoMemory); a request to stop (the stop query of
// files/whole_file.h) ends a long read as kStopped. Memory too short for even
// a file's record, or its place in the queue, ends the pass: Next throws
// std::bad_alloc once the files before it are handed out, and `afterLastFile`
// does not run.
//
// Threads and ownership. The worker thread owns the file listing and the
// table (CTrFactory) from the constructor on: it adds each file's sentences,
// and after the last file it runs `afterLastFile`, in the same thread, so that
// work may use the table too. The mutex guards the queue of files ready to be
// handed out, the byte counts that bound it, and the two flags: `stop_` (the
// destructor asks the worker to end) and `lastFileDone_`. The worker sets
// `lastFileDone_` under the mutex once `afterLastFile` has returned; Next
// returns false only after seeing it, so from then on the table and whatever
// `afterLastFile` wrote are the caller's. Until then the caller must not touch
// the table, nor what `afterLastFile` writes; a file handed out by Next is the
// caller's alone. Without a thread, Next does all of it in the caller's thread.
//
// A request to stop (StopRequested) is heeded within the work on one file as
// well: the adding of its sentences to the table, the report of its
// untranslated text and the keeping of its sentences give up within a
// sentence's or a literal's work, and the file is handed out as not loaded
// (kStopped), the sentences added so far left in the table.
class CCollectAhead {
 public:
  // Starts on the *.xml files of the current folder, in the iterator's order.
  // `afterLastFile` runs once, after the last file's sentences are in the
  // table, while the caller may still be telling of the files before it; it
  // may not run at all when the object is destroyed before Next returned
  // false. It must not throw. With `ownThread` false, Next does the work itself, as
  // where no thread can be started.
  explicit CCollectAhead(std::function<void()> afterLastFile, bool ownThread = true);
  // Stops at the next file and waits for the thread.
  ~CCollectAhead();
  CCollectAhead(const CCollectAhead&) = delete;
  CCollectAhead& operator=(const CCollectAhead&) = delete;

  // Hands the next file's findings to *file, in place of the last ones;
  // false after the last file, once `afterLastFile` has run. Throws
  // std::bad_alloc where the pass ran out of memory (see above).
  bool Next(std::unique_ptr<TCollectedFile>* file);

 private:
  void Work();
  // Reads and scans the next file into *file; false after the last file.
  bool Produce(TCollectedFile* file);
  static size_t HeldBytes(const TCollectedFile& file);

  // Set on creation.
  std::function<void()> afterLastFile_;

  // The worker's alone (or Next's, without a thread).
  CXmlFiles xmlFiles_;
  bool listingStarted_ = false;

  // Guarded by mutex_; stateChanged_ wakes whoever waits for a change.
  std::mutex mutex_;
  std::condition_variable stateChanged_;
  std::deque<std::unique_ptr<TCollectedFile>> readyFiles_;
  size_t readyAndHandedBytes_ = 0;  // Of readyFiles_ and of the file handed out last.
  size_t handedBytes_ = 0;          // Of the file handed out last.
  bool lastFileDone_ = false;       // The worker found the last file and ran afterLastFile_,
                                    // or ran out of memory (outOfMemory_).
  bool outOfMemory_ = false;        // The worker had no memory for the next file.
  bool stop_ = false;               // The worker is to end.

  std::thread worker_;
};

// For tests: after `madeBefore` more files' records, the next one cannot be
// made, as when memory runs out; -1 ends it.
void FailRecordsForTesting(int madeBefore);

#endif  // XMLTR_XMLTR_COLLECT_AHEAD_H_
