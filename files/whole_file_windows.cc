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
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "files/whole_file_platform.h"
#include "files/wide_names_windows.h"
#include "files/written_files_windows.h"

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

int* testCreateTries = nullptr;
int testReadLocks = 0;

}  // namespace

void DenyCreatingForTesting(int* tries) { testCreateTries = tries; }

void LockReadsForTesting(int count) { testReadLocks = count; }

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
