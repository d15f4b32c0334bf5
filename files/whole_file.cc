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
// The allocations of a batch that fail for the tests: [testFirstFailing,
// testEndFailing) of those counted in testAllocations.
std::atomic<long> testAllocations{0};
std::atomic<long> testFirstFailing{0};
std::atomic<long> testEndFailing{0};

// Stands before an allocation of a batch's: throws std::bad_alloc where a
// test says that memory runs out there.
void MayRunOutOfMemory() {
  if (testEndFailing.load() == 0) return;
  const long number = testAllocations.fetch_add(1);
  if (number >= testFirstFailing.load() && number < testEndFailing.load()) throw std::bad_alloc();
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

void RunOutOfMemoryForTesting(int skip, int count) {
  testEndFailing.store(0);
  testAllocations.store(0);
  testFirstFailing.store(skip);
  testEndFailing.store(count > 0 ? long{skip} + count : 0);
}

void SetStopQuery(StopQuery stopRequested) { stopQuery.store(stopRequested); }

bool StopAsked() {
  const StopQuery query = stopQuery.load();
  return query != nullptr && query();
}

bool SameFileUnchanged(const TFileIdentity& a, const TFileIdentity& b) {
  return a.volume == b.volume && a.file == b.file && a.size == b.size && a.modified == b.modified;
}

namespace {

bool ReadOpenFile(int file, uint64_t size, String* content, TFileRead* read) {
  String text;
  // Sizes are 64-bit all the way: a file of 2 GiB or more is read whole, or,
  // when it cannot be held, refused. The room is taken at once but filled
  // (and so touched) a chunk at a time, so that a request to stop is seen
  // within a chunk's time however large the file.
  try {
    if (size > text.max_size()) throw std::bad_alloc();
    text.reserve(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    read->failure = TFileRead::kNoMemory;
    return false;
  } catch (const std::length_error&) {
    read->failure = TFileRead::kNoMemory;
    return false;
  }
  // One request may return less than asked (Linux hands out at most about
  // 2 GiB per call), so go on until the measured size or the end of the file.
  const size_t total = static_cast<size_t>(size);
  size_t done = 0;
  while (done < total) {
    if (StopAsked()) {
      read->failure = TFileRead::kStopped;
      return false;
    }
    const size_t chunk = std::min(total - done, kChunk);
    text.resize(done + chunk);  // Within the room taken: no new allocation.
    int64_t count = ReadSome(file, &text[done], chunk);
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

CWholeFileBatch::~CWholeFileBatch() {
  // As Drop(), without its failures, which nobody takes any more.
  DropWaiting();
  WaitForBackground();
}

bool CWholeFileBatch::Add(const String& path, const void* data, uint32_t size,
                          const TFileIdentity* asRead) {
  if (AddOnce(path, data, size, asRead)) return true;
  // A full disk may have room again once the waiting temporary files have
  // replaced their targets, as writing one file after the other would have.
  if (pending.empty() && !committer.joinable()) return false;
  WaitForBackground();
  PutGroupInPlace(&pending);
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

// Whether the folder parts of two paths are the same, for telling folders
// apart: the separators of every platform count, which at worst flushes one
// folder twice.
bool SameFolder(const String& a, const String& b) {
  const size_t aSeparator = a.find_last_of("/\\");
  const size_t bSeparator = b.find_last_of("/\\");
  const size_t aLength = aSeparator == String::npos ? 0 : aSeparator + 1;
  const size_t bLength = bSeparator == String::npos ? 0 : bSeparator + 1;
  return aLength == bLength && a.compare(0, aLength, b, 0, bLength) == 0;
}

}  // namespace

std::vector<String> CWholeFileBatch::Commit() {
  WaitForBackground();
  PutGroupInPlace(&pending);
  pending.clear();
  return TakeFailed();
}

std::vector<String> CWholeFileBatch::CommitInBackground() {
  WaitForBackground();
  if (pending.empty()) return TakeFailed();
  inBackground.swap(pending);
  bool started = false;
  try {
    MayRunOutOfMemory();
    replacedInBackground = inBackground;
    MayRunOutOfMemory();
    committer = std::thread([this] { PutGroupInPlace(&inBackground); });
    started = true;
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
  if (!started) {
    // No memory or no thread to be had: put them in place here and now.
    std::vector<TPending>().swap(replacedInBackground);
    PutGroupInPlace(&inBackground);
    inBackground.clear();
  }
  return TakeFailed();
}

std::vector<String> CWholeFileBatch::TakeFailed() {
  std::vector<String> taken;
  std::lock_guard<std::mutex> guard(failedLock);
  if (namesLost) {
    namesLost = false;
    throw std::bad_alloc();
  }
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
  DropWaiting();
  WaitForBackground();
  return TakeFailed();
}

void CWholeFileBatch::DropWaiting() {
  for (const TPending& file : pending) RemoveFile(file.temporary.c_str());
  pending.clear();
}

void CWholeFileBatch::WaitForBackground() {
  if (committer.joinable()) committer.join();
  inBackground.clear();
  replacedInBackground.clear();
}

void CWholeFileBatch::Report(TPending* file, bool targetChanged) {
  std::lock_guard<std::mutex> guard(failedLock);
  try {
    MayRunOutOfMemory();
    (targetChanged ? changed : failed).push_back(std::move(file->path));
  } catch (const std::bad_alloc&) {
    namesLost = true;
  }
  file->state = TPending::kDone;
}

void CWholeFileBatch::PutGroupInPlace(std::vector<TPending>* group) {
  try {
    PlaceGroup(group);
  } catch (const std::bad_alloc&) {
    // Out of memory: the files not in place keep their old contents, and
    // their temporary files go. A file whose replacement stopped halfway
    // (only where it goes through a backup name) is left as it is.
    for (TPending& file : *group) {
      if (file.state == TPending::kWaiting) {
        try {
          RemoveFile(file.temporary.c_str());
        } catch (const std::bad_alloc&) {
          // Nothing more can be done for it.
        }
      }
      if (file.state != TPending::kDone) Report(&file, false);
    }
  }
}

void CWholeFileBatch::PlaceGroup(std::vector<TPending>* group) {
  MayRunOutOfMemory();
  std::vector<size_t> folders;  // Each by the first file put in place there.
  folders.reserve(group->size());
  // Every file's write to the disk began when it was added: wait for all of
  // them before any replaces its target. The system waits for a file's data
  // through any descriptor of it.
  for (TPending& file : *group) {
    const int descriptor = OpenForFlush(file.temporary.c_str());
    const bool flushed = descriptor >= 0 && FlushToDisk(descriptor);
    file.onDisk = descriptor >= 0 && CloseFile(descriptor) && flushed;
    // A wait given up because the program was asked to stop: the group is
    // dropped, as the files that wait for a group are.
    if (!file.onDisk && StopAsked()) {
      for (TPending& dropped : *group) {
        RemoveFile(dropped.temporary.c_str());
        dropped.state = TPending::kDone;
      }
      return;
    }
  }
  for (size_t i = 0; i < group->size(); ++i) {
    TPending& file = (*group)[i];
    bool targetChanged = false;
    if (!file.onDisk) {
      RemoveFile(file.temporary.c_str());
    } else {
      file.state = TPending::kReplacing;
      if (SafeReplace(file.temporary, file.path, file.checkAsRead ? &file.asRead : nullptr,
                      &targetChanged)) {
        file.state = TPending::kPlaced;
        const auto sameAsFile = [&](size_t first) {
          return SameFolder((*group)[first].path, file.path);
        };
        if (std::none_of(folders.begin(), folders.end(), sameAsFile)) folders.push_back(i);
        continue;
      }
    }
    file.state = TPending::kFailed;
    Report(&file, targetChanged);
  }
  // The renames themselves, once per folder.
  for (size_t first : folders) {
    const bool flushed = FlushFolderOf((*group)[first].path.c_str());
    for (TPending& file : *group) {
      if (file.state == TPending::kPlaced && SameFolder(file.path, (*group)[first].path)) {
        file.state = flushed ? TPending::kDone : TPending::kFailed;
      }
    }
  }
  for (TPending& file : *group) {
    if (file.state == TPending::kFailed) Report(&file, false);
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
