#ifndef XMLTR_FILES_WHOLE_FILE_H_
#define XMLTR_FILES_WHOLE_FILE_H_

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "text/string_helpers.h"

// Which file a name led to, and what it was at one moment: the same file,
// reached through any link or name, has the same volume and file number; a
// save in place changes its size or modification time, a save by rename its
// file number. `modified` is the platform's own count, only compared.
struct TFileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  uint64_t size = 0;
  int64_t modified = 0;
};

// Whether `a` and `b` are the same file, unchanged between the two moments.
bool SameFileUnchanged(const TFileIdentity& a, const TFileIdentity& b);

// What ReadWholeFile found out besides the contents.
struct TFileRead {
  enum TFailure {
    kNone,
    kNotAFile,      // Missing, a folder, a FIFO, a device, or cannot be opened.
    kNoDescriptor,  // The process or the system had no file descriptor left.
    kNoMemory,      // The contents cannot be held in memory.
    kReadError,     // A read failed.
    kStopped,       // The stop query said so between two chunks.
  };
  TFailure failure = kNone;
  // On success: the file read, as it was when it was opened.
  TFileIdentity identity;
  // On success: false when the file's size or modification time changed
  // while it was read, so the contents may be torn.
  bool steady = true;
};

// Reads the whole file at `path` into *content, byte for byte, whatever its
// size. Only a regular file is read, links followed: a FIFO, socket or device
// named so is never read from, and opening it never blocks. False when the
// path leads to no regular file or it cannot be opened, cannot be held in
// memory, a read fails, or the stop query (SetStopQuery) said so; *content
// then keeps what it held, and *read (when given) says which. A false is
// never a file that was read: the caller may take it as "not read". A file
// that shrinks while it is read gives what was there. Thread-safe.
bool ReadWholeFile(const char* path, String* content, TFileRead* read = nullptr);

// How reads, writes and batches learn that the program was asked to stop;
// null (the start) never stops. A long read or write looks at `stopRequested`
// between chunks of a few megabytes and gives up, as failed, when it returns
// true (a write then leaves nothing beside its target). Where the platform
// waits for flushes that threads of its own run (Windows), it then waits no
// longer: a group whose data are not all on the disk yet, in the background
// or not, is dropped as CWholeFileBatch::Drop() drops its files (their
// targets keep their old contents, and they are not reported as failed), so
// that a program asked to stop on a slow disk ends within moments. The
// function must be safe to call from any thread. Set it before the first
// read.
using StopQuery = bool (*)();
void SetStopQuery(StopQuery stopRequested);

// Replaces the file at `path` with `size` bytes of `data`. The bytes go to a
// new temporary file beside the target first, which takes the target's place
// only once it stands complete on disk, so a failed write never leaves the
// target half-written; on POSIX systems it takes the place in one rename, so
// the name never leads to no file. The temporary's name is the target's (cut
// short where the two would pass 255 bytes) with "-" and 22 random characters.
// The new file keeps the permission bits of the one it replaces, and its owner
// and group where the process may give them (always, run by root); a target
// with the read-only attribute (Windows) is left as it is and gives false.
// True only when the target now holds exactly the data and nothing of the
// operation is left beside it. A path that names a folder gives false.
bool WriteWholeFile(const String& path, const void* data, uint32_t size);

// Writes a group of files as WriteWholeFile writes each one, but lets the
// system put their data on the disk together, which is much cheaper than one
// file after the other. Add() writes a file's new contents to a temporary file
// beside it and has the system start putting them on the disk; Commit() waits
// until every added file is on the disk, puts each in its target's place, and
// then puts the folders' new entries on the disk too, so that the
// replacements survive a power cut. No target is touched before its new
// contents stand complete on the disk. CommitInBackground() does the same on
// a thread of the batch's own while the caller goes on adding the next group.
// A waiting file holds no descriptor, so a group may be of any size; its
// temporary file holds its space on the disk until it is put in place.
// The destructor waits for a group in the background and drops what was
// added and not committed.
//
// Out of memory: a file that cannot be put in place for lack of memory, in
// the background or not, is left as a failed one (its target keeps its old
// contents, nothing is left beside it) and reported by TakeFailed(). Should
// memory run so short that even its path cannot be handed over, TakeFailed()
// (and so Commit(), CommitInBackground() and Drop()) throws std::bad_alloc
// once instead, as the caller's own allocation would have: the caller can no
// longer tell which files were saved. Add() and Replaces() may throw it as
// any allocation does.
class CWholeFileBatch {
 public:
  CWholeFileBatch() = default;
  CWholeFileBatch(const CWholeFileBatch&) = delete;
  CWholeFileBatch& operator=(const CWholeFileBatch&) = delete;
  ~CWholeFileBatch();

  // False when the temporary file cannot be created or written; the target
  // is untouched and nothing is left beside it. When files wait (the disk may
  // be full of their temporary files), they are put in place first, as
  // Commit() does, and the file is tried once more; those that fail then are
  // reported by TakeFailed().
  // With `asRead` (what ReadWholeFile told of the target), the file is put in
  // place only if the target is still that file, unchanged, just before; if
  // not, the target is left as it is, the temporary file removed, and
  // TakeChanged() names the path.
  bool Add(const String& path, const void* data, uint32_t size,
           const TFileIdentity* asRead = nullptr);
  // Whether the file at `path`, links followed, is one that an added file
  // (committed in the background or not yet committed) is to replace: it must
  // be read after Commit(), not before, to be read as the files written one
  // after the other would leave it. Also true for a path that leads to no file
  // while a group is in the background.
  bool Replaces(const char* path) const;
  // Puts every added file in place, after the group in the background if
  // there is one. Returns what TakeFailed() then returns.
  std::vector<String> Commit();
  // Waits for the group in the background, if any, then hands the added files
  // over to be put in place in the background, and returns at once, with
  // what TakeFailed() returns.
  std::vector<String> CommitInBackground();
  // The paths, in the order found, of the files that could not be put in
  // place, or whose folder could not be put on the disk after they were, each
  // once: those failed in the background are known here as soon as the
  // thread finds out. The first are left as WriteWholeFile leaves a target it
  // failed to write, the others hold their new contents. Throws
  // std::bad_alloc when some could not be named (see above).
  std::vector<String> TakeFailed();
  // The paths, in the order found, each once, of the files left because
  // their targets changed after they were read (see Add()); as TakeFailed(),
  // but not among its paths.
  std::vector<String> TakeChanged();
  // Removes the temporary files of the files that wait, leaving their targets
  // as they were, and waits for the group in the background. Returns what
  // TakeFailed() then returns.
  std::vector<String> Drop();
  size_t Size() const { return pending.size(); }

 private:
  struct TPending {
    // How far PutGroupInPlace got with the file.
    enum TState {
      kWaiting,    // The temporary file stands.
      kReplacing,  // SafeReplace was called and has not returned.
      kFailed,     // Not put in place (the temporary file dealt with); not reported yet.
      kPlaced,     // In place; its folder not known to be on the disk yet.
      kDone,       // Reported, dropped, or in place with its folder on the disk.
    };
    String path;  // Moved out when the file is reported.
    String temporary;
    // What the path named when added (device and file number), if anything.
    bool targetExists;
    uint64_t targetVolume;
    uint64_t targetFile;
    // What the target was when read, if the caller said.
    bool checkAsRead;
    TFileIdentity asRead;
    bool onDisk = false;
    TState state = kWaiting;
  };
  bool AddOnce(const String& path, const void* data, uint32_t size, const TFileIdentity* asRead);
  // Puts the group's files in place, or drops them; never throws. The group
  // is left for clearing, the paths of the files reported moved out.
  void PutGroupInPlace(std::vector<TPending>* group);
  void PlaceGroup(std::vector<TPending>* group);
  void DropWaiting();
  void WaitForBackground();
  // Hands the file's path to TakeFailed() or, with `targetChanged`, to
  // TakeChanged(); never throws.
  void Report(TPending* file, bool targetChanged);

  std::vector<TPending> pending;
  // The group in the background: its files belong to the thread until it is
  // joined; the caller's thread keeps a copy of what they replace.
  std::thread committer;
  std::vector<TPending> inBackground;
  std::vector<TPending> replacedInBackground;
  // Failures not yet taken; the thread adds to them. `namesLost`: a failure
  // could not be added for lack of memory.
  std::mutex failedLock;
  std::vector<String> failed;
  std::vector<String> changed;
  bool namesLost = false;
};

// 22 unpredictable characters of [A-Za-z0-9_], for temporary and backup names.
String MakeRandomName();

// Puts the file `temporary` in the place of `target`. Where the platform's
// rename replaces a file in one step (POSIX), that is all; elsewhere it goes
// through a backup name when the target exists, and should that fail
// halfway, the target gets its old contents back and the temporary file is
// removed. True when the target holds the new contents and nothing is left
// beside it. Used by WriteWholeFile and CWholeFileBatch.
//
// With `asRead`, the target must still be that file, unchanged (links
// followed), just before it is replaced; otherwise the temporary file is
// removed, the target left, *changed set, and the result is false.
//
// No step removes the last copy of either contents. When the old contents
// cannot be put back, or their backup cannot be removed, both files stay and
// the reporter below learns where each contents is.
bool SafeReplace(const String& temporary, const String& target,
                 const TFileIdentity* asRead = nullptr, bool* changed = nullptr);

// Told where the contents of `target` were left when a replacement stopped
// halfway: the old contents in the file `oldContents`, the new ones in
// `newContents` (the target itself when they got there). Called on the thread
// that puts the file in place, which may be a batch's own; null to stop.
using KeptAsideReporter = void (*)(const char* target, const char* oldContents,
                                   const char* newContents);
void SetKeptAsideReporter(KeptAsideReporter reporter);

#endif  // XMLTR_FILES_WHOLE_FILE_H_
