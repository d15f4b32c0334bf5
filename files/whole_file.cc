#include "files/whole_file.h"

#include "files/whole_file_platform.h"

namespace {

// How many names are drawn before giving up when each one is taken. With an
// unpredictable source a single clash is already all but impossible; a run of
// them means someone plants files at the names, or the source is broken.
constexpr int kNameTries = 16;

constexpr int kRandomNameLength = 22;

const char kNameAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
constexpr int kNameAlphabetSize = sizeof kNameAlphabet - 1;  // 63

RandomBytesSource testRandomSource = nullptr;

bool WriteAll(int file, const char* data, size_t size) {
  while (size > 0) {
    int64_t count = WriteSome(file, data, size);
    if (count <= 0) return false;
    data += count;
    size -= static_cast<size_t>(count);
  }
  return true;
}

// Creates the temporary file beside `path` under a fresh name: a file or link
// that stands at the name, planted or not, is never opened. -1 when it cannot.
int CreateTemporary(const String& path, String* temporary) {
  int file = -1;
  for (int i = 0; i < kNameTries && file < 0; ++i) {
    *temporary = path + "-" + MakeRandomName();
    bool nameTaken = false;
    file = CreateExclusive(temporary->c_str(), path.c_str(), &nameTaken);
    if (file < 0 && !nameTaken) return -1;
  }
  return file;
}

// Creates the temporary file and writes every byte into it; -1 when that
// fails, with nothing left on the disk.
int CreateAndWrite(const String& path, const void* data, uint32_t size, String* temporary) {
  int file = CreateTemporary(path, temporary);
  if (file < 0) return -1;
  if (!WriteAll(file, static_cast<const char*>(data), size)) {
    CloseFile(file);
    RemoveFile(temporary->c_str());
    return -1;
  }
  return file;
}

// Puts a complete temporary file, already on the disk, in the target's place.
bool PutInPlace(const String& temporary, const String& path) {
  if (SafeReplace(temporary, path)) return true;
  // The temporary file is dropped while the target's name holds a file; with
  // no file there it is the only copy of the contents on the disk, and stays.
  bool isFolder = false;
  if (PathExists(path.c_str(), &isFolder)) RemoveFile(temporary.c_str());
  return false;
}

}  // namespace

void SetRandomSourceForTesting(RandomBytesSource source) { testRandomSource = source; }

bool ReadWholeFile(const char* path, String* content) {
  uint64_t size = 0;
  int file = OpenForReading(path, &size);
  if (file < 0) return false;
  String text;
  // Sizes are 64-bit all the way: a file of 2 GiB or more is read whole, or,
  // when it cannot be held, refused.
  if (size > text.max_size()) {
    CloseFile(file);
    return false;
  }
  text.resize(static_cast<size_t>(size));
  // One request may return less than asked (Linux hands out at most about
  // 2 GiB per call), so go on until the measured size or the end of the file.
  size_t done = 0;
  while (done < text.size()) {
    int64_t count = ReadSome(file, &text[done], text.size() - done);
    if (count < 0) {
      // An error is not the end of the file: the text would be cut short.
      CloseFile(file);
      return false;
    }
    if (count == 0) break;
    done += static_cast<size_t>(count);
  }
  CloseFile(file);
  text.resize(done);
  content->swap(text);
  return true;
}

String MakeRandomName() {
  String name;
  unsigned char batch[32];
  while (name.size() < kRandomNameLength) {
    if (testRandomSource != nullptr)
      testRandomSource(batch, sizeof batch);
    else
      SystemRandomBytes(batch, sizeof batch);
    for (unsigned char byte : batch) {
      // 252 is 4 * 63: bytes from there up would favour the first characters.
      if (byte >= 4 * kNameAlphabetSize) continue;
      name += kNameAlphabet[byte % kNameAlphabetSize];
      if (name.size() == kRandomNameLength) break;
    }
  }
  return name;
}

bool WriteWholeFile(const String& path, const void* data, uint32_t size) {
  // Every byte written and on the disk before the file takes the target's
  // place, or nothing changes.
  String temporary;
  int file = CreateAndWrite(path, data, size, &temporary);
  if (file < 0) return false;
  bool flushed = FlushToDisk(file);
  bool closed = CloseFile(file);
  if (!flushed || !closed) {
    RemoveFile(temporary.c_str());
    return false;
  }
  return PutInPlace(temporary, path);
}

CWholeFileBatch::~CWholeFileBatch() {
  for (const TPending& file : pending) {
    CloseFile(file.file);
    RemoveFile(file.temporary.c_str());
  }
}

bool CWholeFileBatch::Add(const String& path, const void* data, uint32_t size) {
  TPending file;
  file.path = path;
  file.file = CreateAndWrite(path, data, size, &file.temporary);
  if (file.file < 0) return false;
  pending.push_back(std::move(file));
  return true;
}

std::vector<String> CWholeFileBatch::Commit() {
  // Flush every file before any of them replaces its target: the system can
  // then put the group's data on the disk together.
  std::vector<bool> onDisk;
  onDisk.reserve(pending.size());
  for (const TPending& file : pending) {
    bool flushed = FlushToDisk(file.file);
    onDisk.push_back(CloseFile(file.file) && flushed);
  }
  std::vector<String> failed;
  for (size_t i = 0; i < pending.size(); ++i) {
    if (!onDisk[i]) RemoveFile(pending[i].temporary.c_str());
    if (!onDisk[i] || !PutInPlace(pending[i].temporary, pending[i].path)) {
      failed.push_back(pending[i].path);
    }
  }
  pending.clear();
  return failed;
}

bool SafeReplace(const String& temporary, const String& target) {
  bool isFolder = false;
  if (!PathExists(target.c_str(), &isFolder)) {
    return RenameFile(temporary.c_str(), target.c_str());
  }
  // A folder is not replaced by a file.
  if (isFolder) return false;

  String backup;
  bool moved = false;
  for (int i = 0; i < kNameTries && !moved; ++i) {
    backup = target + MakeRandomName();
    bool nameTaken = false;
    moved = RenameNoReplace(target.c_str(), backup.c_str(), &nameTaken);
    if (!moved && !nameTaken) return false;
  }
  if (!moved) return false;
  if (!RenameFile(temporary.c_str(), target.c_str())) {
    // Give the target's name its old contents back rather than leave it empty.
    RenameFile(backup.c_str(), target.c_str());
    return false;
  }
  return RemoveFile(backup.c_str());
}
