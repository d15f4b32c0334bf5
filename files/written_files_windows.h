#ifndef XMLTR_FILES_WRITTEN_FILES_WINDOWS_H_
#define XMLTR_FILES_WRITTEN_FILES_WINDOWS_H_

// What the Windows half of the whole-file operations (whole_file_windows.cc)
// keeps of the temporary files it writes, from their creation to their close:
// the access lists they are to take once written, and the flushes that
// StartWriteBack starts on threads of their own. Windows only.

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The Win32 handle under a descriptor of the C runtime; INVALID_HANDLE_VALUE
// when `file` is none.
HANDLE HandleOf(int file);

// What tells files apart: the volume and the file's number on it.
struct TIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  bool operator==(const TIdentity& other) const {
    return volume == other.volume && file == other.file;
  }
};

// False when the handle is invalid or the system does not tell.
bool IdentityOf(HANDLE handle, TIdentity* identity);

// Puts the data of the file open in `handle` (with write access) on the disk
// and waits until they are there; false when that fails. SlowFlushesForTesting
// makes it slower.
bool Flush(HANDLE handle);

// The access list of a file, kept to be handed to the file that replaces it.
// Only a list the folder would not hand down anyway is kept: one that is
// protected from the folder's, or that has entries of its own.
class CAccessList {
 public:
  // Reads the list of the file at `model` (a system name); when it cannot be
  // read, or is not worth handing on, Kept() is false.
  explicit CAccessList(const std::wstring& model);
  ~CAccessList();
  CAccessList(const CAccessList&) = delete;
  CAccessList& operator=(const CAccessList&) = delete;

  // Whether there is a list to hand on.
  bool Kept() const { return list != nullptr; }

  // Gives the list to the file open in `handle` (with WRITE_DAC); false when
  // the system refuses it.
  bool HandTo(HANDLE handle) const;

 private:
  PSECURITY_DESCRIPTOR descriptor = nullptr;  // Owned; `list` points into it.
  PACL list = nullptr;
  bool isProtected = false;
};

// The temporary files being written and flushed. A file's access list waits
// here until nothing more is written to it: a list that denies its user
// writing (a file only some may change) would otherwise stop the data.
//
// The flushes that StartWriteBack started run on a few threads of their own,
// so that the waits of a group overlap: the system writes one file's data
// while it waits for another's. The thread that flushes a file also closes
// it once the program has let go of it, so the program need not wait; the
// file opened again by its name finds the flush by the file's identity, and
// FlushToDisk on it tells the flush's and that close's outcome. Meanwhile the
// program's own handle does not stop the program: it shares removal, and the
// file opened again asks for no access to the data.
//
// Owns the waiting lists, the started flushes and up to kThreads detached
// threads, which live until the process ends, as the one instance does. A
// descriptor stays the caller's until it hands it to Close; a descriptor given
// to Start must be closed through Close, never directly, as the flush's thread
// may still use it.
//
// Thread safety: every method may be called from any thread. Everything is
// guarded by `lock`; a job's handle is used by the thread that took the job
// from the queue, without the lock, until it sets the job kDone.
class CWrittenFiles {
 public:
  static CWrittenFiles* Instance();

  // Keeps `list` until HandList or Start hands it to `file`, or Close drops it.
  void KeepList(int file, std::unique_ptr<CAccessList> list);

  // Hands the file's list, if it waits, to the file; the list is given up
  // either way.
  void HandList(int file);

  // Starts the flush of `file` on a thread, or runs it here when no thread
  // can be had; the flush first hands the file its waiting list. Nothing more
  // may be written to `file` after this. A file whose identity cannot be had
  // only gets its list, and no flush.
  void Start(int file);

  // Closes `file`: at once when no flush runs on it, else by the thread that
  // flushes it, once that is done. False when the close made here fails; a
  // close left to the thread returns true. The outcome of a close after a
  // flush, here or on the thread, counts in what Wait tells. A list still
  // waiting for the file is dropped.
  bool Close(int file);

  // Whether a flush was started for the file with this identity and is not
  // yet waited for.
  bool Started(const TIdentity& identity);

  // Waits for the flush of the file with this identity and for its close,
  // and forgets it: kNone when no flush was started for it, kFailed when it
  // failed, or when the program was asked to stop first.
  enum TResult { kNone, kFlushed, kFailed };
  TResult Wait(const TIdentity& identity);

  // Waits until every started flush has ended, and every file that Close left
  // to a flush's thread has been closed. Does not give up when the program is
  // asked to stop; for tests.
  void WaitForAll();

  // Whether any flush was started and is not yet forgotten.
  bool AnyStarted();

 private:
  static constexpr size_t kThreads = 8;
  // How often a wait for a flush looks whether the program was asked to stop.
  static constexpr int kStopPollMs = 20;

  enum TStage { kQueued, kFlushing, kDone };
  struct TJob {
    int file = -1;
    HANDLE handle = INVALID_HANDLE_VALUE;
    TIdentity identity;
    std::unique_ptr<CAccessList> list;
    TStage stage = kQueued;
    bool flushed = false;
    bool closeAsked = false;
    bool closing = false;
    bool closed = false;
    bool abandoned = false;
  };

  std::unique_ptr<CAccessList> TakeList(int file);

  // Under the lock.
  std::shared_ptr<TJob> Find(const TIdentity& identity);

  // Under the lock: a job that is abandoned and closed is done with.
  void Forget(const std::shared_ptr<TJob>& job);

  // Flushes the job's file, then closes it if the program let go of it.
  void Run(const std::shared_ptr<TJob>& job);

  // The loop of a flushing thread.
  void Work();

  std::mutex lock;
  // `wake` tells the threads of a job queued; `done` tells the waiters of a
  // flush or a close that ended.
  std::condition_variable wake, done;
  std::map<int, std::unique_ptr<CAccessList>> lists;
  std::deque<std::shared_ptr<TJob>> queue;
  std::vector<std::shared_ptr<TJob>> jobs;
  size_t threads = 0;
  size_t idle = 0;
};

#endif  // XMLTR_FILES_WRITTEN_FILES_WINDOWS_H_
