#ifndef XMLTR_FILES_WHOLE_FILE_H_
#define XMLTR_FILES_WHOLE_FILE_H_

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "files/string_helpers.h"

// Reads the whole file at `path` into *content, byte for byte, whatever its
// size. False when the file cannot be opened as a file (a folder gives false
// too), cannot be held in memory, or a read fails; *content then keeps what it
// held. A file that shrinks while it is read gives what was there.
bool ReadWholeFile(const char* path, String* content);

// Replaces the file at `path` with `size` bytes of `data`. The bytes go to a
// new temporary file beside the target first, which takes the target's place
// only once it stands complete on disk, so a failed write never leaves the
// target half-written. The new file keeps the permission bits of the one it
// replaces; a target with the read-only attribute (Windows) is left as it is
// and gives false. True only when the target now holds exactly the data and
// nothing of the operation is left beside it. A path that names a folder
// gives false.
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
  bool Add(const String& path, const void* data, uint32_t size);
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
  // failed to write, the others hold their new contents.
  std::vector<String> TakeFailed();
  // Removes the temporary files of the files that wait, leaving their targets
  // as they were, and waits for the group in the background. Returns what
  // TakeFailed() then returns.
  std::vector<String> Drop();
  size_t Size() const { return pending.size(); }

 private:
  struct TPending {
    String path;
    String temporary;
    // What the path named when added (device and file number), if anything.
    bool targetExists;
    uint64_t targetVolume;
    uint64_t targetFile;
  };
  bool AddOnce(const String& path, const void* data, uint32_t size);
  void PutGroupInPlace(const std::vector<TPending>& group);
  void WaitForBackground();
  void Failed(const String& path);

  std::vector<TPending> pending;
  // The group in the background: its files belong to the thread until it is
  // joined; the caller's thread keeps a copy of what they replace.
  std::thread committer;
  std::vector<TPending> inBackground;
  std::vector<TPending> replacedInBackground;
  // Failures not yet taken; the thread adds to them.
  std::mutex failedLock;
  std::vector<String> failed;
};

// 22 unpredictable characters of [A-Za-z0-9_], for temporary and backup names.
String MakeRandomName();

// Puts the file `temporary` in the place of `target`, going through a backup
// name when the target exists; should that fail halfway, the target gets its
// old contents back and the temporary file is removed. True when the target
// holds the new contents and nothing is left beside it. Used by
// WriteWholeFile and CWholeFileBatch.
//
// No step removes the last copy of either contents. When the old contents
// cannot be put back, or their backup cannot be removed, both files stay and
// the reporter below learns where each contents is.
bool SafeReplace(const String& temporary, const String& target);

// Told where the contents of `target` were left when a replacement stopped
// halfway: the old contents in the file `oldContents`, the new ones in
// `newContents` (the target itself when they got there). Called on the thread
// that puts the file in place, which may be a batch's own; null to stop.
using KeptAsideReporter = void (*)(const char* target, const char* oldContents,
                                   const char* newContents);
void SetKeptAsideReporter(KeptAsideReporter reporter);

// Tells the batches how to learn that the program was asked to stop; null to
// stop asking. Where the platform waits for flushes that threads of its own
// run (Windows), it then waits no longer: a group whose data are not all on
// the disk yet, in the background or not, is dropped as Drop() drops its
// files (their targets keep their old contents, and they are not reported as
// failed), so that a program asked to stop on a slow disk ends within
// moments. Asked from any thread.
using StopQuery = bool (*)();
void SetStopQuery(StopQuery asked);

#endif  // XMLTR_FILES_WHOLE_FILE_H_
