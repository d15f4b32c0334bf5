// The Windows half of the whole-file operations. Names cross to the system in
// UTF-16 through the wide-character calls, as full "\\?\" paths; a file is a
// descriptor of the C runtime over a Win32 handle, in binary mode, so no byte
// is translated.
//
// Virus scanners, indexers and sync clients open new and changed files for a
// moment without sharing them. An open, rename or removal that fails for that
// reason is tried again for about a second, with growing pauses, before it
// counts as failed.

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <aclapi.h>
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>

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

// Whether `error` may come from another program holding the file open for a
// moment. Access is also denied for good to a folder or a read-only file:
// those are not waited for.
bool MayPass(DWORD error, const std::wstring& name) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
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

// The flushes that StartWriteBack started, each on one of a few threads of
// their own, so that the waits of a group overlap: the system writes one
// file's data while it waits for another's. Lives until the process ends.
class CFlushes {
 public:
  static CFlushes* Instance() {
    static CFlushes* flushes = new CFlushes;
    return flushes;
  }

  // False when no thread can be had; the file is then flushed when waited for.
  bool Start(int file, HANDLE handle) {
    std::lock_guard<std::mutex> guard(lock);
    if (threads < kThreads && queue.size() >= idle) {
      try {
        std::thread([this] { Work(); }).detach();
        ++threads;
        ++idle;
      } catch (const std::system_error&) {
        if (threads == 0) return false;
      }
    }
    results[file] = kRunning;
    queue.push_back({file, handle});
    wake.notify_all();
    return true;
  }

  // Waits for the flush started for `file`, if any: kNone when none was.
  enum TResult { kNone, kRunning, kFlushed, kFailed };
  TResult Wait(int file) {
    std::unique_lock<std::mutex> guard(lock);
    auto found = results.find(file);
    if (found == results.end()) return kNone;
    done.wait(guard, [&] { return results[file] != kRunning; });
    const TResult result = results[file];
    results.erase(file);
    return result;
  }

  // Closes `file`: at once when no flush runs on it, else by the thread that
  // flushes it, once that is done, so that the caller need not wait. A flush
  // that fails then is remembered for the file (FailedBefore).
  bool Close(int file) {
    std::unique_lock<std::mutex> guard(lock);
    auto found = results.find(file);
    if (found != results.end() && found->second == kRunning) {
      closeWhenDone.insert(file);
      return true;
    }
    if (found != results.end()) {
      if (found->second == kFailed) Remember(file);
      results.erase(found);
    }
    guard.unlock();
    return _close(file) == 0;
  }

  // Whether a flush of the file that `file` opens failed after its descriptor
  // was handed over to be closed.
  bool FailedBefore(int file) {
    std::lock_guard<std::mutex> guard(lock);
    if (failedFiles.empty()) return false;
    uint64_t identity[2];
    return Identify(file, identity) && failedFiles.count({identity[0], identity[1]}) != 0;
  }

 private:
  static constexpr size_t kThreads = 8;

  void Work() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      wake.wait(guard, [this] { return !queue.empty(); });
      const std::pair<int, HANDLE> job = queue.front();
      queue.pop_front();
      --idle;
      guard.unlock();
      const bool flushed = FlushFileBuffers(job.second) != 0;
      guard.lock();
      ++idle;
      if (closeWhenDone.erase(job.first) != 0) {
        if (!flushed) Remember(job.first);
        results.erase(job.first);
        // The number stays taken until the close, so no other file can be
        // given it while the entry above is still about this one.
        guard.unlock();
        _close(job.first);
        guard.lock();
        continue;
      }
      results[job.first] = flushed ? kFlushed : kFailed;
      done.notify_all();
    }
  }

  static bool Identify(int file, uint64_t* identity) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file));
    BY_HANDLE_FILE_INFORMATION information;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information)) {
      return false;
    }
    identity[0] = information.dwVolumeSerialNumber;
    identity[1] =
        (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
  }

  // Under the lock.
  void Remember(int file) {
    uint64_t identity[2];
    if (Identify(file, identity)) failedFiles.insert({identity[0], identity[1]});
  }

  std::mutex lock;
  std::condition_variable wake, done;
  std::deque<std::pair<int, HANDLE>> queue;
  std::map<int, TResult> results;
  std::set<int> closeWhenDone;
  std::set<std::pair<uint64_t, uint64_t>> failedFiles;
  size_t threads = 0;
  size_t idle = 0;
};

}  // namespace

int OpenForReading(const char* path, uint64_t* size) {
  std::wstring name;
  if (!SystemName(path, &name)) return -1;
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open.
  HANDLE handle =
      RetriedCreateFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER length;
  if (!GetFileSizeEx(handle, &length) || length.QuadPart < 0) {
    CloseHandle(handle);
    return -1;
  }
  *size = static_cast<uint64_t>(length.QuadPart);
  return Descriptor(handle, _O_RDONLY);
}

int64_t ReadSome(int file, void* data, size_t size) {
  return _read(file, data, static_cast<unsigned>(size < kMaxRequest ? size : kMaxRequest));
}

// The access list of a file, kept to be handed to the file that replaces it.
// Only a list the folder would not hand down anyway is kept: one that is
// protected from the folder's, or that has entries of its own.
class CAccessList {
 public:
  explicit CAccessList(const std::wstring& model) {
    PACL list = nullptr;
    if (GetNamedSecurityInfoW(model.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
      descriptor = nullptr;
      return;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    // No list at all opens the file to everyone: that is not handed on.
    if (list == nullptr || !GetSecurityDescriptorControl(descriptor, &control, &revision) ||
        (control & SE_DACL_PRESENT) == 0) {
      return;
    }
    isProtected = (control & SE_DACL_PROTECTED) != 0;
    bool ownEntries = false;
    for (DWORD i = 0; i < list->AceCount && !ownEntries; ++i) {
      ACE_HEADER* entry = nullptr;
      if (GetAce(list, i, reinterpret_cast<void**>(&entry)) &&
          (entry->AceFlags & INHERITED_ACE) == 0) {
        ownEntries = true;
      }
    }
    if (isProtected || ownEntries) this->list = list;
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
  // itself and is never followed. Nobody else opens the file while it is
  // written.
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  for (int i = keepsList ? 0 : 1; i < 2 && handle == INVALID_HANDLE_VALUE; ++i) {
    handle = RetriedCreateFile(name, GENERIC_WRITE | (i == 0 ? WRITE_DAC : 0), 0, CREATE_NEW,
                               attributes | FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle != INVALID_HANDLE_VALUE) break;
    error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    *nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return -1;
  }
  if (keepsList) accessList->HandTo(handle);
  // And the time it was first created, as if it had only been rewritten.
  if (replaces) SetFileTime(handle, &modelData.ftCreationTime, nullptr, nullptr);
  return Descriptor(handle, _O_WRONLY);
}

int OpenForFlush(const char* path) {
  std::wstring name;
  if (!SystemName(path, &name)) return -1;
  // FlushFileBuffers asks for write access.
  HANDLE handle = RetriedCreateFile(name, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  return Descriptor(handle, _O_WRONLY);
}

int64_t WriteSome(int file, const void* data, size_t size) {
  int count = _write(file, data, static_cast<unsigned>(size < kMaxRequest ? size : kMaxRequest));
  return count > 0 ? count : -1;
}

bool FlushToDisk(int file) {
  switch (CFlushes::Instance()->Wait(file)) {
    case CFlushes::kFlushed:
      return true;
    case CFlushes::kNone:
      break;
    default:
      return false;
  }
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0 &&
         !CFlushes::Instance()->FailedBefore(file);
}

// Windows has no call that only starts the write-back: the whole flush starts
// here, on a thread of its own, and FlushToDisk waits for it.
void StartWriteBack(int file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file));
  if (handle != INVALID_HANDLE_VALUE) CFlushes::Instance()->Start(file, handle);
}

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

bool CloseFile(int file) { return CFlushes::Instance()->Close(file); }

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
  return SystemName(path, &name) && Retried(name, [&] { return DeleteFileW(name.c_str()) != 0; });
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
