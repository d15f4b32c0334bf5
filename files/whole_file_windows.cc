// The Windows half of the whole-file operations. Names cross to the system in
// UTF-16 through the wide-character calls, as full "\\?\" paths; a file is a
// descriptor of the C runtime over a Win32 handle, in binary mode, so no byte
// is translated.
//
// Virus scanners, indexers and sync clients open new and changed files for a
// moment without sharing them, and a program may lock a part of a file for a
// moment. An open, read, rename or removal that fails for that reason is tried
// again for about a second, with growing pauses, before it counts as failed.

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <aclapi.h>
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "files/whole_file_platform.h"
#include "files/wide_names_windows.h"

namespace {

// The C runtime reads and writes at most this much per request.
constexpr size_t kMaxRequest = size_t{1} << 30;

// Hands the handle to the C runtime; -1 (and the handle closed) when it
// cannot take it.
int Descriptor(HANDLE handle, int flags) {
  int file = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (file < 0) CloseHandle(handle);
  return file;
}

// How long a call that another program's open file stops is tried again, in
// all, and the first pause; each pause doubles the one before.
constexpr ULONGLONG kRetryMs = 1000;
constexpr DWORD kFirstPauseMs = 2;

// Whether `error` may come from another program holding the file open, or a
// part of it locked, for a moment. Access is also denied for good: to a
// folder, to a read-only file, and where no file stands at `name` yet (its
// folder denies creating one); those are not waited for.
bool MayPass(DWORD error, const std::wstring& name) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
  if (error != ERROR_ACCESS_DENIED || name.empty()) return false;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A file being removed still denies access, and cannot be looked at.
    const DWORD why = GetLastError();
    return why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND;
  }
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

// Runs `call` until it succeeds, fails for another reason than a file held
// open at `name`, or the time is up; the last error is the call's.
template <typename Call>
bool Retried(const std::wstring& name, Call call) {
  const ULONGLONG start = GetTickCount64();
  DWORD pause = kFirstPauseMs;
  for (;;) {
    if (call()) return true;
    const DWORD error = GetLastError();
    const ULONGLONG spent = GetTickCount64() - start;
    if (spent >= kRetryMs || !MayPass(error, name)) {
      SetLastError(error);
      return false;
    }
    Sleep(static_cast<DWORD>(pause < kRetryMs - spent ? pause : kRetryMs - spent));
    pause *= 2;
  }
}

HANDLE RetriedCreateFile(const std::wstring& name, DWORD access, DWORD sharing, DWORD creation,
                         DWORD flags) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  Retried(name, [&] {
    handle = CreateFileW(name.c_str(), access, sharing, nullptr, creation, flags, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  return handle;
}

HANDLE HandleOf(int file) { return reinterpret_cast<HANDLE>(_get_osfhandle(file)); }

// What tells files apart: the volume and the file's number on it.
struct TIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  bool operator==(const TIdentity& other) const {
    return volume == other.volume && file == other.file;
  }
};

bool IdentityOf(HANDLE handle, TIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION information;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information)) {
    return false;
  }
  identity->volume = information.dwVolumeSerialNumber;
  identity->file =
      (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return true;
}

std::atomic<int> testFlushDelayMs{0};
int* testCreateTries = nullptr;
int testReadLocks = 0;
std::atomic<int> testCloseFailures{0};

bool Flush(HANDLE handle) {
  const int delayMs = testFlushDelayMs.load();
  if (delayMs > 0) Sleep(static_cast<DWORD>(delayMs));
  return FlushFileBuffers(handle) != 0;
}

// The access list of a file, kept to be handed to the file that replaces it.
// Only a list the folder would not hand down anyway is kept: one that is
// protected from the folder's, or that has entries of its own.
class CAccessList {
 public:
  explicit CAccessList(const std::wstring& model) {
    PACL modelList = nullptr;
    if (GetNamedSecurityInfoW(model.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &modelList, nullptr, &descriptor) != ERROR_SUCCESS) {
      descriptor = nullptr;
      return;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    // No list at all opens the file to everyone: that is not handed on.
    if (modelList == nullptr || !GetSecurityDescriptorControl(descriptor, &control, &revision) ||
        (control & SE_DACL_PRESENT) == 0) {
      return;
    }
    isProtected = (control & SE_DACL_PROTECTED) != 0;
    bool ownEntries = false;
    for (DWORD i = 0; i < modelList->AceCount && !ownEntries; ++i) {
      ACE_HEADER* entry = nullptr;
      if (GetAce(modelList, i, reinterpret_cast<void**>(&entry)) &&
          (entry->AceFlags & INHERITED_ACE) == 0) {
        ownEntries = true;
      }
    }
    if (isProtected || ownEntries) list = modelList;
  }
  ~CAccessList() {
    if (descriptor != nullptr) LocalFree(descriptor);
  }
  CAccessList(const CAccessList&) = delete;
  CAccessList& operator=(const CAccessList&) = delete;

  // Whether there is a list to hand on.
  bool Kept() const { return list != nullptr; }

  // Gives the list to the file open in `handle` (with WRITE_DAC); false when
  // the system refuses it.
  bool HandTo(HANDLE handle) const {
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return SetSecurityInfo(handle, SE_FILE_OBJECT, what, nullptr, nullptr, list, nullptr) ==
           ERROR_SUCCESS;
  }

 private:
  PSECURITY_DESCRIPTOR descriptor = nullptr;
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
// Thread safety: everything is guarded by `lock`; a job's handle is used by
// the thread that took the job from the queue, without the lock, until it
// sets the job kDone. Lives until the process ends.
class CWrittenFiles {
 public:
  static CWrittenFiles* Instance() {
    static CWrittenFiles* files = new CWrittenFiles;
    return files;
  }

  void KeepList(int file, std::unique_ptr<CAccessList> list) {
    std::lock_guard<std::mutex> guard(lock);
    lists[file] = std::move(list);
  }

  // Hands the file's list, if it waits, to the file; the list is given up
  // either way.
  void HandList(int file) {
    std::unique_ptr<CAccessList> list = TakeList(file);
    if (list) list->HandTo(HandleOf(file));
  }

  // Starts the flush of `file` on a thread, or runs it here when no thread
  // can be had.
  void Start(int file) {
    auto job = std::make_shared<TJob>();
    job->file = file;
    job->handle = HandleOf(file);
    job->list = TakeList(file);
    if (job->handle == INVALID_HANDLE_VALUE || !IdentityOf(job->handle, &job->identity)) {
      if (job->list) job->list->HandTo(job->handle);
      return;
    }
    std::unique_lock<std::mutex> guard(lock);
    jobs.push_back(job);
    if (threads < kThreads && queue.size() >= idle) {
      try {
        std::thread([this] { Work(); }).detach();
        ++threads;
        ++idle;
      } catch (const std::system_error&) {
        if (threads == 0) {
          guard.unlock();
          Run(job);
          return;
        }
      }
    }
    queue.push_back(job);
    wake.notify_all();
  }

  // Closes `file`: at once when no flush runs on it, else by the thread that
  // flushes it, once that is done.
  bool Close(int file) {
    std::unique_lock<std::mutex> guard(lock);
    lists.erase(file);
    for (size_t i = 0; i < jobs.size(); ++i) {
      // A copy: the list may change while the lock is let go.
      const std::shared_ptr<TJob> job = jobs[i];
      if (job->file != file || job->closing) continue;
      if (job->stage != kDone) {
        job->closeAsked = true;
        return true;
      }
      job->closing = true;
      guard.unlock();
      const bool closed = _close(file) == 0;
      guard.lock();
      job->flushed = job->flushed && closed;
      job->closed = true;
      Forget(job);
      done.notify_all();
      return closed;
    }
    guard.unlock();
    return _close(file) == 0;
  }

  // Whether a flush was started for the file with this identity and is not
  // yet waited for.
  bool Started(const TIdentity& identity) {
    std::lock_guard<std::mutex> guard(lock);
    return Find(identity) != nullptr;
  }

  // Waits for the flush of the file with this identity and for its close,
  // and forgets it: kNone when no flush was started for it, kFailed when it
  // failed, or when the program was asked to stop first.
  enum TResult { kNone, kFlushed, kFailed };
  TResult Wait(const TIdentity& identity) {
    std::unique_lock<std::mutex> guard(lock);
    const std::shared_ptr<TJob> job = Find(identity);
    if (!job) return kNone;
    while (job->stage != kDone || !job->closed) {
      if (StopAsked()) {
        job->abandoned = true;
        Forget(job);
        return kFailed;
      }
      done.wait_for(guard, std::chrono::milliseconds(kStopPollMs));
    }
    job->abandoned = true;
    Forget(job);
    return job->flushed ? kFlushed : kFailed;
  }

  void WaitForAll() {
    std::unique_lock<std::mutex> guard(lock);
    done.wait(guard, [this] {
      for (const auto& job : jobs) {
        if (job->stage != kDone || (job->closeAsked && !job->closed)) return false;
      }
      return true;
    });
  }

  bool AnyStarted() {
    std::lock_guard<std::mutex> guard(lock);
    return !jobs.empty();
  }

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

  std::unique_ptr<CAccessList> TakeList(int file) {
    std::lock_guard<std::mutex> guard(lock);
    auto found = lists.find(file);
    if (found == lists.end()) return nullptr;
    std::unique_ptr<CAccessList> list = std::move(found->second);
    lists.erase(found);
    return list;
  }

  // Under the lock.
  std::shared_ptr<TJob> Find(const TIdentity& identity) {
    for (const auto& job : jobs) {
      if (!job->abandoned && job->identity == identity) return job;
    }
    return nullptr;
  }

  // Under the lock: a job that is abandoned and closed is done with.
  void Forget(const std::shared_ptr<TJob>& job) {
    if (!job->abandoned || !job->closed) return;
    for (auto i = jobs.begin(); i != jobs.end(); ++i) {
      if (*i == job) {
        jobs.erase(i);
        return;
      }
    }
  }

  // Flushes the job's file, then closes it if the program let go of it.
  void Run(const std::shared_ptr<TJob>& job) {
    std::unique_lock<std::mutex> guard(lock);
    job->stage = kFlushing;
    const bool skip = job->abandoned || StopAsked();
    guard.unlock();
    // Nothing more is written to the file: its list may now deny writing.
    if (job->list) job->list->HandTo(job->handle);
    const bool flushed = !skip && Flush(job->handle);
    guard.lock();
    job->flushed = flushed;
    job->stage = kDone;
    if (job->closeAsked) {
      // Until the close, the number stays taken, so no other file can be
      // given it; from now on, the job is no longer found by it.
      job->closing = true;
      guard.unlock();
      int failures = testCloseFailures.load();
      const bool failed =
          failures > 0 && testCloseFailures.compare_exchange_strong(failures, failures - 1);
      const bool closed = _close(job->file) == 0 && !failed;
      guard.lock();
      job->flushed = job->flushed && closed;
      job->closed = true;
      Forget(job);
    }
    done.notify_all();
  }

  void Work() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      wake.wait(guard, [this] { return !queue.empty(); });
      const std::shared_ptr<TJob> job = queue.front();
      queue.pop_front();
      --idle;
      guard.unlock();
      Run(job);
      guard.lock();
      ++idle;
    }
  }

  std::mutex lock;
  std::condition_variable wake, done;
  std::map<int, std::unique_ptr<CAccessList>> lists;
  std::deque<std::shared_ptr<TJob>> queue;
  std::vector<std::shared_ptr<TJob>> jobs;
  size_t threads = 0;
  size_t idle = 0;
};

}  // namespace

void SlowFlushesForTesting(int ms) { testFlushDelayMs = ms; }

void DenyCreatingForTesting(int* tries) { testCreateTries = tries; }

void LockReadsForTesting(int count) { testReadLocks = count; }

void FailFlushedClosesForTesting(int count) { testCloseFailures = count; }

void WaitForFlushesForTesting() { CWrittenFiles::Instance()->WaitForAll(); }

int OpenForReading(const char* path, uint64_t* size) {
  std::wstring name;
  if (!SystemName(path, &name)) return -1;
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open.
  HANDLE handle =
      RetriedCreateFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER length;
  // Only a file on a disk is read: a pipe or a character device is not.
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &length) ||
      length.QuadPart < 0) {
    CloseHandle(handle);
    return -1;
  }
  *size = static_cast<uint64_t>(length.QuadPart);
  return Descriptor(handle, _O_RDONLY);
}

int64_t ReadSome(int file, void* data, size_t size) {
  const HANDLE handle = HandleOf(file);
  const DWORD chunk = static_cast<DWORD>(size < kMaxRequest ? size : kMaxRequest);
  DWORD count = 0;
  // A part of the file locked for a moment is waited for, as an open file is.
  if (!Retried(std::wstring(), [&] {
        if (testReadLocks > 0) {
          --testReadLocks;
          SetLastError(ERROR_LOCK_VIOLATION);
          return false;
        }
        return ReadFile(handle, data, chunk, &count, nullptr) != 0;
      })) {
    return -1;
  }
  return count;
}

int CreateExclusive(const char* path, const char* model, bool* nameTaken) {
  *nameTaken = false;
  std::wstring name, modelName;
  if (!SystemName(path, &name) || !SystemName(model, &modelName)) return -1;
  WIN32_FILE_ATTRIBUTE_DATA modelData;
  const bool replaces =
      GetFileAttributesExW(modelName.c_str(), GetFileExInfoStandard, &modelData) &&
      (modelData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  // A read-only file keeps its contents: moved aside, it could not be
  // removed, and a stray backup would stay beside the new file.
  if (replaces && (modelData.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return -1;
  // The new file takes the attributes that say how to show and keep it.
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes = replaces && (modelData.dwFileAttributes & kept) != 0
                               ? modelData.dwFileAttributes & kept
                               : FILE_ATTRIBUTE_NORMAL;
  // Its access list too, where the target has one of its own; the right to
  // set it is asked for when the file is created. The data matter more: a
  // file that cannot be created with that right, or cannot take the list, is
  // written with the list its folder hands down.
  std::unique_ptr<CAccessList> accessList;
  if (replaces) accessList.reset(new CAccessList(modelName));
  const bool keepsList = accessList && accessList->Kept();
  // CREATE_NEW fails on any name that is taken; a link there is the entry
  // itself and is never followed. Nobody else reads or writes the file while
  // it is written; the program may remove it while a flush holds it.
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  for (int i = keepsList ? 0 : 1; i < 2 && handle == INVALID_HANDLE_VALUE; ++i) {
    Retried(name, [&] {
      if (testCreateTries != nullptr) {
        ++*testCreateTries;
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
      }
      handle =
          CreateFileW(name.c_str(), GENERIC_WRITE | (i == 0 ? WRITE_DAC : 0), FILE_SHARE_DELETE,
                      nullptr, CREATE_NEW, attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      return handle != INVALID_HANDLE_VALUE;
    });
    if (handle != INVALID_HANDLE_VALUE) break;
    error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    *nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return -1;
  }
  // And the time it was first created, as if it had only been rewritten.
  if (replaces) SetFileTime(handle, &modelData.ftCreationTime, nullptr, nullptr);
  const int file = Descriptor(handle, _O_WRONLY);
  // The list is handed over once the data are written (FlushToDisk,
  // StartWriteBack).
  if (file >= 0 && keepsList) CWrittenFiles::Instance()->KeepList(file, std::move(accessList));
  return file;
}

int OpenForFlush(const char* path) {
  std::wstring name;
  if (!SystemName(path, &name)) return -1;
  // A file whose flush runs on a thread is found by its identity, through a
  // handle that asks for no access to the data: the thread's own handle
  // shares none.
  HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  TIdentity identity;
  if (handle != INVALID_HANDLE_VALUE && IdentityOf(handle, &identity) &&
      CWrittenFiles::Instance()->Started(identity)) {
    return Descriptor(handle, _O_RDONLY);
  }
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  // FlushFileBuffers asks for write access.
  handle = RetriedCreateFile(name, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  return Descriptor(handle, _O_WRONLY);
}

int64_t WriteSome(int file, const void* data, size_t size) {
  int count = _write(file, data, static_cast<unsigned>(size < kMaxRequest ? size : kMaxRequest));
  return count > 0 ? count : -1;
}

bool FlushToDisk(int file) {
  CWrittenFiles* files = CWrittenFiles::Instance();
  const HANDLE handle = HandleOf(file);
  TIdentity identity;
  if (files->AnyStarted() && IdentityOf(handle, &identity)) {
    switch (files->Wait(identity)) {
      case CWrittenFiles::kFlushed:
        return true;
      case CWrittenFiles::kFailed:
        return false;
      case CWrittenFiles::kNone:
        break;
    }
  }
  // Nothing more is written to the file: its list may now deny writing.
  files->HandList(file);
  return handle != INVALID_HANDLE_VALUE && Flush(handle);
}

// Windows has no call that only starts the write-back: the whole flush starts
// here, on a thread of its own, and FlushToDisk waits for it.
void StartWriteBack(int file) { CWrittenFiles::Instance()->Start(file); }

// Renames are made with MOVEFILE_WRITE_THROUGH, which returns only once the
// folder's new entries are on the disk: nothing is left to flush here.
bool FlushFolderOf(const char* path) {
  (void)path;
  return true;
}

namespace {

void FillIdentity(const BY_HANDLE_FILE_INFORMATION& information, TFileIdentity* identity) {
  identity->volume = information.dwVolumeSerialNumber;
  identity->file =
      (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  identity->size =
      (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  identity->modified = static_cast<int64_t>(
      (static_cast<uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
      information.ftLastWriteTime.dwLowDateTime);
}

}  // namespace

bool IdentifyFile(const char* path, TFileIdentity* identity) {
  std::wstring name;
  if (!SystemName(path, &name)) return false;
  // No access asked: only the file's information is read. Links are followed;
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder too.
  HANDLE handle =
      CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!known) return false;
  FillIdentity(information, identity);
  return true;
}

bool IdentifyOpenFile(int file, TFileIdentity* identity) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file));
  BY_HANDLE_FILE_INFORMATION information;
  if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &information) == 0) {
    return false;
  }
  FillIdentity(information, identity);
  return true;
}

bool CloseFile(int file) { return CWrittenFiles::Instance()->Close(file); }

bool PathExists(const char* path, bool* isFolder) {
  std::wstring name;
  if (!SystemName(path, &name)) return false;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  *isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

bool RenameNoReplace(const char* from, const char* to, bool* nameTaken) {
  *nameTaken = false;
  if (FailsForTesting("rename", from, to)) return false;
  std::wstring fromName, toName;
  if (!SystemName(from, &fromName) || !SystemName(to, &toName)) return false;
  // Without MOVEFILE_REPLACE_EXISTING the move never replaces anything; with
  // MOVEFILE_WRITE_THROUGH it returns once the move is on the disk.
  if (Retried(fromName, [&] {
        return MoveFileExW(fromName.c_str(), toName.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
      })) {
    return true;
  }
  const DWORD error = GetLastError();
  *nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
  return false;
}

bool RenameFile(const char* from, const char* to) {
  bool nameTaken = false;
  return RenameNoReplace(from, to, &nameTaken);
}

// MoveFileEx can replace a file, but not in one step that every reader sees
// at once: SafeReplace goes through a backup name.
bool RenameReplacesAtomically() { return false; }

bool RemoveFile(const char* path) {
  if (FailsForTesting("remove", path, nullptr)) return false;
  std::wstring name;
  if (!SystemName(path, &name)) return false;
  // A file still being flushed goes once the thread that flushes it has
  // closed it. Asked to stop, the program does not wait for that: the file
  // is then removed when that thread closes it, at the latest when the
  // process ends.
  TIdentity identity;
  CWrittenFiles* files = CWrittenFiles::Instance();
  if (files->AnyStarted()) {
    HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const bool known = handle != INVALID_HANDLE_VALUE && IdentityOf(handle, &identity);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (known) files->Wait(identity);
  }
  return Retried(name, [&] { return DeleteFileW(name.c_str()) != 0; });
}

void SystemRandomBytes(unsigned char* data, size_t size) {
  while (size > 0) {
    const ULONG chunk = static_cast<ULONG>(size < kMaxRequest ? size : kMaxRequest);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, data, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      break;
    }
    data += chunk;
    size -= chunk;
  }
  if (size > 0) {
    // The system's generator refused: the standard library finds another source.
    std::random_device device;
    for (; size > 0; --size) *data++ = static_cast<unsigned char>(device());
  }
}
