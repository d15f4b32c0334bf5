#ifndef XMLTR_FILES_WHOLE_FILE_H_
#define XMLTR_FILES_WHOLE_FILE_H_

#include <cstdint>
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
// beside it; Commit() puts every added file on the disk, then each in its
// target's place. No target is touched before its new contents stand complete
// on the disk. The destructor drops what was added and not committed. Each
// added file holds an open descriptor until Commit(): commit every few dozen.
class CWholeFileBatch {
 public:
  CWholeFileBatch() = default;
  CWholeFileBatch(const CWholeFileBatch&) = delete;
  CWholeFileBatch& operator=(const CWholeFileBatch&) = delete;
  ~CWholeFileBatch();

  // False when the temporary file cannot be created or written; the target
  // is untouched and nothing is left beside it.
  bool Add(const String& path, const void* data, uint32_t size);
  // The paths, in the order added, whose files could not be put in place; each
  // is left as WriteWholeFile leaves a target it failed to write.
  std::vector<String> Commit();
  size_t Size() const { return pending.size(); }

 private:
  struct TPending {
    String path;
    String temporary;
    int file;
  };
  std::vector<TPending> pending;
};

// 22 unpredictable characters of [A-Za-z0-9_], for temporary and backup names.
String MakeRandomName();

// Puts the file `temporary` in the place of `target`, going through a backup
// name when the target exists; should that fail halfway, the target gets its
// old contents back. Used by WriteWholeFile.
bool SafeReplace(const String& temporary, const String& target);

#endif  // XMLTR_FILES_WHOLE_FILE_H_
