// The Windows half of the whole-file operations. Names cross to the system in
// UTF-16 through the wide-character calls; a file is a descriptor of the C
// runtime over a Win32 handle, in binary mode, so no byte is translated.

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <random>
#include <string>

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

}  // namespace

int OpenForReading(const char* path, uint64_t* size) {
  std::wstring name;
  if (!Utf8ToWide(path, &name)) return -1;
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open.
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

int CreateExclusive(const char* path, const char* model, bool* nameTaken) {
  *nameTaken = false;
  std::wstring name, modelName;
  if (!Utf8ToWide(path, &name) || !Utf8ToWide(model, &modelName)) return -1;
  // A read-only file keeps its contents: moved aside, it could not be
  // removed, and a stray backup would stay beside the new file.
  const DWORD attributes = GetFileAttributesW(modelName.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return -1;
  }
  // CREATE_NEW fails on any name that is taken; a link there is the entry
  // itself and is never followed. Nobody else opens the file while it is
  // written.
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    *nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return -1;
  }
  return Descriptor(handle, _O_WRONLY);
}

int OpenForFlush(const char* path) {
  std::wstring name;
  if (!Utf8ToWide(path, &name)) return -1;
  // FlushFileBuffers asks for write access.
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  return Descriptor(handle, _O_WRONLY);
}

int64_t WriteSome(int file, const void* data, size_t size) {
  int count = _write(file, data, static_cast<unsigned>(size < kMaxRequest ? size : kMaxRequest));
  return count > 0 ? count : -1;
}

bool FlushToDisk(int file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

// Windows has no call that only starts the write-back: FlushToDisk does it
// all.
void StartWriteBack(int file) { (void)file; }

// Renames are made with MOVEFILE_WRITE_THROUGH, which returns only once the
// folder's new entries are on the disk: nothing is left to flush here.
bool FlushFolderOf(const char* path) {
  (void)path;
  return true;
}

bool IdentifyFile(const char* path, TFileIdentity* identity) {
  std::wstring name;
  if (!Utf8ToWide(path, &name)) return false;
  // No access asked: only the file's information is read. Links are followed;
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder too.
  HANDLE handle = CreateFileW(name.c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!known) return false;
  identity->volume = information.dwVolumeSerialNumber;
  identity->file = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) |
                   information.nFileIndexLow;
  return true;
}

bool CloseFile(int file) { return _close(file) == 0; }

bool PathExists(const char* path, bool* isFolder) {
  std::wstring name;
  if (!Utf8ToWide(path, &name)) return false;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  *isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

bool RenameNoReplace(const char* from, const char* to, bool* nameTaken) {
  *nameTaken = false;
  std::wstring fromName, toName;
  if (!Utf8ToWide(from, &fromName) || !Utf8ToWide(to, &toName)) return false;
  // Without MOVEFILE_REPLACE_EXISTING the move never replaces anything; with
  // MOVEFILE_WRITE_THROUGH it returns once the move is on the disk.
  if (MoveFileExW(fromName.c_str(), toName.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = GetLastError();
  *nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
  return false;
}

bool RenameFile(const char* from, const char* to) {
  bool nameTaken = false;
  return RenameNoReplace(from, to, &nameTaken);
}

bool RemoveFile(const char* path) {
  std::wstring name;
  return Utf8ToWide(path, &name) && DeleteFileW(name.c_str()) != 0;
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
