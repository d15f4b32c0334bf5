#ifndef XMLTR_FILES_WHOLE_FILE_H_
#define XMLTR_FILES_WHOLE_FILE_H_

#include <cstdint>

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
// replaces. True only when the target now holds exactly the data and nothing
// of the operation is left beside it. A path that names a folder gives false.
bool WriteWholeFile(const String& path, const void* data, uint32_t size);

// 22 unpredictable characters of [A-Za-z0-9_], for temporary and backup names.
String MakeRandomName();

// Puts the file `temporary` in the place of `target`, going through a backup
// name when the target exists; should that fail halfway, the target gets its
// old contents back. Used by WriteWholeFile.
bool SafeReplace(const String& temporary, const String& target);

#endif  // XMLTR_FILES_WHOLE_FILE_H_
