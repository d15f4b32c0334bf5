#include "files/whole_file.h"

#include <errno.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <stdexcept>
#include <system_error>

#include "files/whole_file_platform.h"

namespace {

// How many names are drawn before giving up when each one is taken. With an
// unpredictable source a single clash is already all but impossible; a run of
// them means someone plants files at the names, or the source is broken.
constexpr int kNameTries = 16;

constexpr int kRandomNameLength = 22;

// The longest name of one folder entry that file systems take, in bytes.
constexpr size_t kNameLimit = 255;

// A long read or write looks at the stop query after each chunk of this many
// bytes: a few milliseconds from the cache, well under a second from a disk.
constexpr size_t kChunk = size_t{8} << 20;

const char kNameAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
constexpr int kNameAlphabetSize = sizeof kNameAlphabet - 1;  // 63

RandomBytesSource testRandomSource = nullptr;
int testWriteFailures = 0;
FailureFilter testFailures = nullptr;
KeptAsideReporter keptAsideReporter = nullptr;
bool testBackupStep = false;
std::atomic<StopQuery> stopQuery{nullptr};

bool StopAsked() {
  const StopQuery query = stopQuery.load();
  return query != nullptr && query();
}

bool WriteAll(int file, const char* data, size_t size) {
  while (size > 0) {
    if (StopAsked()) return false;
    int64_t count = WriteSome(file, data, std::min(size, kChunk));
    if (count <= 0) return false;
    data += count;
    size -= static_cast<size_t>(count);
  }
  return true;
}

// `path` with `suffix` appended to its last name, which is cut short, never
// inside a UTF-8 character, where the two would pass the file systems' limit.
String NameBeside(const String& path, const String& suffix) {
  const size_t separator = path.find_last_of("/\\");
  const size_t start = separator == String::npos ? 0 : separator + 1;
  size_t keep = path.size() - start;
  if (keep + suffix.size() > kNameLimit) {
    keep = suffix.size() < kNameLimit ? kNameLimit - suffix.size() : 0;
    while (keep > 0 && (static_cast<unsigned char>(path[start + keep]) & 0xC0) == 0x80) --keep;
  }
  return path.substr(0, start + keep) + suffix;
}

// Creates the temporary file beside `path` under a fresh name: a file or link
// that stands at the name, planted or not, is never opened. -1 when it cannot.
int CreateTemporary(const String& path, String* temporary) {
  int file = -1;
  for (int i = 0; i < kNameTries && file < 0; ++i) {
    *temporary = NameBeside(path, "-" + MakeRandomName());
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
  bool failNow = testWriteFailures > 0;
  if (failNow) --testWriteFailures;
  if (failNow || !WriteAll(file, static_cast<const char*>(data), size)) {
    CloseFile(file);
    RemoveFile(temporary->c_str());
    return -1;
  }
  return file;
}

}  // namespace

void SetRandomSourceForTesting(RandomBytesSource source) { testRandomSource = source; }

void FailTemporaryWritesForTesting(int count) { testWriteFailures = count; }

void SetFailuresForTesting(FailureFilter filter) { testFailures = filter; }

bool FailsForTesting(const char* call, const char* from, const char* to) {
  return testFailures != nullptr && testFailures(call, from, to);
}

void SetKeptAsideReporter(KeptAsideReporter reporter) { keptAsideReporter = reporter; }

void UseBackupStepForTesting(bool on) { testBackupStep = on; }

void SetStopQuery(StopQuery stopRequested) { stopQuery.store(stopRequested); }

bool SameFileUnchanged(const TFileIdentity& a, const TFileIdentity& b) {
  return a.volume == b.volume && a.file == b.file && a.size == b.size && a.modified == b.modified;
}

namespace {

bool ReadOpenFile(int file, uint64_t size, String* content, TFileRead* read) {
  String text;
  // Sizes are 64-bit all the way: a file of 2 GiB or more is read whole, or,
  // when it cannot be held, refused.
  try {
    if (size > text.max_size()) throw std::bad_alloc();
    text.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    read->failure = TFileRead::kNoMemory;
    return false;
  } catch (const std::length_error&) {
    read->failure = TFileRead::kNoMemory;
    return false;
  }
  // One request may return less than asked (Linux hands out at most about
  // 2 GiB per call), so go on until the measured size or the end of the file.
  size_t done = 0;
  while (done < text.size()) {
    if (StopAsked()) {
      read->failure = TFileRead::kStopped;
      return false;
    }
    int64_t count = ReadSome(file, &text[done], std::min(text.size() - done, kChunk));
    if (count < 0) {
      // An error is not the end of the file: the text would be cut short.
      read->failure = TFileRead::kReadError;
      return false;
    }
    if (count == 0) break;
    done += static_cast<size_t>(count);
  }
  text.resize(done);
  content->swap(text);
  return true;
}

}  // namespace

bool ReadWholeFile(const char* path, String* content, TFileRead* read) {
  TFileRead result;
  uint64_t size = 0;
  errno = 0;
  const int file = OpenForReading(path, &size);
  if (file < 0) {
    result.failure =
        errno == EMFILE || errno == ENFILE ? TFileRead::kNoDescriptor : TFileRead::kNotAFile;
    if (read != nullptr) *read = result;
    return false;
  }
  const bool known = IdentifyOpenFile(file, &result.identity);
  const bool done = ReadOpenFile(file, size, content, &result);
  if (done) {
    // A save in place while the file was read shows in its size or time.
    TFileIdentity after;
    result.steady =
        known && IdentifyOpenFile(file, &after) && SameFileUnchanged(result.identity, after);
  }
  CloseFile(file);
  if (read != nullptr) *read = result;
  return done;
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
  return SafeReplace(temporary, path);
}

CWholeFileBatch::~CWholeFileBatch() { Drop(); }

bool CWholeFileBatch::Add(const String& path, const void* data, uint32_t size,
                          const TFileIdentity* asRead) {
  if (AddOnce(path, data, size, asRead)) return true;
  // A full disk may have room again once the waiting temporary files have
  // replaced their targets, as writing one file after the other would have.
  if (pending.empty() && !committer.joinable()) return false;
  WaitForBackground();
  PutGroupInPlace(pending);
  pending.clear();
  return AddOnce(path, data, size, asRead);
}

bool CWholeFileBatch::AddOnce(const String& path, const void* data, uint32_t size,
                              const TFileIdentity* asRead) {
  TPending added;
  added.path = path;
  TFileIdentity target;
  added.targetExists = IdentifyFile(path.c_str(), &target);
  added.targetVolume = target.volume;
  added.targetFile = target.file;
  added.checkAsRead = asRead != nullptr;
  if (asRead != nullptr) added.asRead = *asRead;
  // Room first: once the temporary file stands, nothing may fail before it
  // is known here.
  pending.reserve(pending.size() + 1);
  const int file = CreateAndWrite(path, data, size, &added.temporary);
  if (file < 0) return false;
  // The data goes on its way to the disk; the descriptor is not kept, so that
  // a group of any size holds none.
  StartWriteBack(file);
  if (!CloseFile(file)) {
    RemoveFile(added.temporary.c_str());
    return false;
  }
  pending.push_back(std::move(added));
  return true;
}

bool CWholeFileBatch::Replaces(const char* path) const {
  TFileIdentity identity;
  if (pending.empty() && replacedInBackground.empty()) return false;
  // A link may lead nowhere for a moment while its target is being replaced
  // in the background: only once that is done can it be told.
  if (!IdentifyFile(path, &identity)) return !replacedInBackground.empty();
  for (const auto* group : {&pending, &replacedInBackground}) {
    for (const TPending& file : *group) {
      if (file.targetExists && file.targetVolume == identity.volume &&
          file.targetFile == identity.file) {
        return true;
      }
    }
  }
  return false;
}

namespace {

// The folder part of a path, for telling folders apart: the separators of
// every platform count, which at worst flushes one folder twice.
String FolderPart(const String& path) {
  const size_t separator = path.find_last_of("/\\");
  return separator == String::npos ? String() : String(path.substr(0, separator + 1));
}

}  // namespace

std::vector<String> CWholeFileBatch::Commit() {
  WaitForBackground();
  PutGroupInPlace(pending);
  pending.clear();
  return TakeFailed();
}

std::vector<String> CWholeFileBatch::CommitInBackground() {
  WaitForBackground();
  if (pending.empty()) return TakeFailed();
  inBackground.swap(pending);
  replacedInBackground = inBackground;
  try {
    committer = std::thread([this] { PutGroupInPlace(inBackground); });
  } catch (const std::system_error&) {
    // No thread to be had: put them in place here and now.
    PutGroupInPlace(inBackground);
  }
  return TakeFailed();
}

std::vector<String> CWholeFileBatch::TakeFailed() {
  std::vector<String> taken;
  std::lock_guard<std::mutex> guard(failedLock);
  taken.swap(failed);
  return taken;
}

std::vector<String> CWholeFileBatch::TakeChanged() {
  std::vector<String> taken;
  std::lock_guard<std::mutex> guard(failedLock);
  taken.swap(changed);
  return taken;
}

std::vector<String> CWholeFileBatch::Drop() {
  for (const TPending& file : pending) RemoveFile(file.temporary.c_str());
  pending.clear();
  WaitForBackground();
  return TakeFailed();
}

void CWholeFileBatch::WaitForBackground() {
  if (committer.joinable()) committer.join();
  inBackground.clear();
  replacedInBackground.clear();
}

void CWholeFileBatch::Failed(const String& path) {
  std::lock_guard<std::mutex> guard(failedLock);
  failed.push_back(path);
}

void CWholeFileBatch::PutGroupInPlace(const std::vector<TPending>& group) {
  // Every file's write to the disk began when it was added: wait for all of
  // them before any replaces its target. The system waits for a file's data
  // through any descriptor of it.
  std::vector<bool> onDisk;
  onDisk.reserve(group.size());
  for (const TPending& file : group) {
    const int descriptor = OpenForFlush(file.temporary.c_str());
    const bool flushed = descriptor >= 0 && FlushToDisk(descriptor);
    onDisk.push_back(descriptor >= 0 && CloseFile(descriptor) && flushed);
  }
  std::vector<bool> placed(group.size(), false);
  std::vector<String> folders;  // Each with the first path put in place there.
  std::vector<size_t> folderPath;
  for (size_t i = 0; i < group.size(); ++i) {
    if (!onDisk[i]) RemoveFile(group[i].temporary.c_str());
    bool targetChanged = false;
    if (!onDisk[i] ||
        !SafeReplace(group[i].temporary, group[i].path,
                     group[i].checkAsRead ? &group[i].asRead : nullptr, &targetChanged)) {
      if (targetChanged) {
        std::lock_guard<std::mutex> guard(failedLock);
        changed.push_back(group[i].path);
      } else {
        Failed(group[i].path);
      }
      continue;
    }
    placed[i] = true;
    const String folder = FolderPart(group[i].path);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
      folderPath.push_back(i);
    }
  }
  // The renames themselves, once per folder.
  for (size_t f = 0; f < folders.size(); ++f) {
    if (FlushFolderOf(group[folderPath[f]].path.c_str())) continue;
    for (size_t i = 0; i < group.size(); ++i) {
      if (placed[i] && FolderPart(group[i].path) == folders[f]) Failed(group[i].path);
    }
  }
}

namespace {

// Removes the temporary file of a replacement that did not happen: the target
// holds its old contents, or another file stands at its name.
bool DropTemporary(const String& temporary) {
  RemoveFile(temporary.c_str());
  return false;
}

bool KeptAside(const String& target, const String& oldContents, const String& newContents) {
  if (keptAsideReporter != nullptr) {
    keptAsideReporter(target.c_str(), oldContents.c_str(), newContents.c_str());
  }
  return false;
}

}  // namespace

bool SafeReplace(const String& temporary, const String& target, const TFileIdentity* asRead,
                 bool* changed) {
  if (changed != nullptr) *changed = false;
  if (asRead != nullptr) {
    // Another program saved the file since it was read (in place, or by a
    // rename, or removed it): its save stands.
    TFileIdentity now;
    if (!IdentifyFile(target.c_str(), &now) || !SameFileUnchanged(*asRead, now)) {
      if (changed != nullptr) *changed = true;
      return DropTemporary(temporary);
    }
  }
  bool isFolder = false;
  if (!PathExists(target.c_str(), &isFolder)) {
    if (RenameFile(temporary.c_str(), target.c_str())) return true;
    // With no file at the target's name, the temporary file is the only copy
    // of the contents on the disk, and stays.
    return PathExists(target.c_str(), &isFolder) ? DropTemporary(temporary) : false;
  }
  // A folder is not replaced by a file.
  if (isFolder) return DropTemporary(temporary);

  // One rename: the name leads to the old file until it leads to the new one.
  if (RenameReplacesAtomically() && !testBackupStep) {
    return RenameFile(temporary.c_str(), target.c_str()) || DropTemporary(temporary);
  }
  String backup;
  bool moved = false;
  for (int i = 0; i < kNameTries && !moved; ++i) {
    backup = NameBeside(target, MakeRandomName());
    bool nameTaken = false;
    moved = RenameNoReplace(target.c_str(), backup.c_str(), &nameTaken);
    if (!moved && !nameTaken) break;
  }
  if (!moved) return DropTemporary(temporary);
  if (!RenameFile(temporary.c_str(), target.c_str())) {
    // Give the target's name its old contents back rather than leave it
    // empty. Should that fail too, each contents has one copy left: both stay.
    if (RenameFile(backup.c_str(), target.c_str())) return DropTemporary(temporary);
    return KeptAside(target, backup, temporary);
  }
  if (RemoveFile(backup.c_str())) return true;
  return KeptAside(target, backup, target);
}
