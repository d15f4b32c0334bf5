#include "files/whole_file.h"

#include <algorithm>
#include <atomic>
#include <system_error>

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
int testWriteFailures = 0;
FailureFilter testFailures = nullptr;
KeptAsideReporter keptAsideReporter = nullptr;
std::atomic<StopQuery> stopQuery{nullptr};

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

void SetStopQuery(StopQuery asked) { stopQuery.store(asked); }

bool StopAsked() {
  const StopQuery asked = stopQuery.load();
  return asked != nullptr && asked();
}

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
  return SafeReplace(temporary, path);
}

CWholeFileBatch::~CWholeFileBatch() { Drop(); }

bool CWholeFileBatch::Add(const String& path, const void* data, uint32_t size) {
  if (AddOnce(path, data, size)) return true;
  // A full disk may have room again once the waiting temporary files have
  // replaced their targets, as writing one file after the other would have.
  if (pending.empty() && !committer.joinable()) return false;
  WaitForBackground();
  PutGroupInPlace(pending);
  pending.clear();
  return AddOnce(path, data, size);
}

bool CWholeFileBatch::AddOnce(const String& path, const void* data, uint32_t size) {
  TPending added;
  added.path = path;
  TFileIdentity target = {0, 0};
  added.targetExists = IdentifyFile(path.c_str(), &target);
  added.targetVolume = target.volume;
  added.targetFile = target.file;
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
    // A wait given up because the program was asked to stop: the group is
    // dropped, as the files that wait for a group are.
    if (!onDisk.back() && StopAsked()) {
      for (const TPending& dropped : group) RemoveFile(dropped.temporary.c_str());
      return;
    }
  }
  std::vector<bool> placed(group.size(), false);
  std::vector<String> folders;  // Each with the first path put in place there.
  std::vector<size_t> folderPath;
  for (size_t i = 0; i < group.size(); ++i) {
    if (!onDisk[i]) RemoveFile(group[i].temporary.c_str());
    if (!onDisk[i] || !SafeReplace(group[i].temporary, group[i].path)) {
      Failed(group[i].path);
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

bool SafeReplace(const String& temporary, const String& target) {
  bool isFolder = false;
  if (!PathExists(target.c_str(), &isFolder)) {
    if (RenameFile(temporary.c_str(), target.c_str())) return true;
    // With no file at the target's name, the temporary file is the only copy
    // of the contents on the disk, and stays.
    return PathExists(target.c_str(), &isFolder) ? DropTemporary(temporary) : false;
  }
  // A folder is not replaced by a file.
  if (isFolder) return DropTemporary(temporary);

  String backup;
  bool moved = false;
  for (int i = 0; i < kNameTries && !moved; ++i) {
    backup = target + MakeRandomName();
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
