// The POSIX half of the whole-file operations.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "files/whole_file_platform.h"

namespace {

bool denyAtomicNoReplace = false;

// Gives the new file `file` the owner and group of the one it replaces. Run by
// root, it must have both; anyone else gives what the system lets them (their
// own group, say), and the file keeps theirs otherwise.
bool KeepOwner(int file, const struct stat& replaced) {
  if (fchown(file, replaced.st_uid, replaced.st_gid) == 0) return true;
  if (geteuid() == 0) return false;
  if (fchown(file, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
    // Not one of the writer's groups: the file keeps the writer's.
  }
  return true;
}

}  // namespace

void DenyAtomicNoReplaceForTesting(bool on) { denyAtomicNoReplace = on; }

int OpenForReading(const char* path, uint64_t* size) {
  int file;
  // Without O_NONBLOCK, opening a FIFO waits for a writer and some devices
  // wait for a line; nothing but a regular file is kept, so the flag changes
  // no read.
  do {
    file = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (file < 0 && errno == EINTR);
  if (file < 0) return -1;
  struct stat status;
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
    close(file);
    errno = EINVAL;
    return -1;
  }
  const int flags = fcntl(file, F_GETFL);
  if (flags != -1) fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
  *size = static_cast<uint64_t>(status.st_size);
  return file;
}

int64_t ReadSome(int file, void* data, size_t size) {
  ssize_t count;
  do {
    count = read(file, data, size);
  } while (count < 0 && errno == EINTR);
  return count;
}

int CreateExclusive(const char* path, const char* model, bool* nameTaken) {
  *nameTaken = false;
  struct stat status;
  bool keepBits = stat(model, &status) == 0 && S_ISREG(status.st_mode);
  // A new file gets 0666 less the umask; one that replaces a file gets that
  // file's bits exactly, which the umask must not narrow.
  mode_t mode = keepBits ? (status.st_mode & 0777) : 0666;
  int file;
  do {
    file = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keepBits ? 0600 : mode);
  } while (file < 0 && errno == EINTR);
  if (file < 0) {
    *nameTaken = errno == EEXIST;
    return -1;
  }
  if (keepBits && !KeepOwner(file, status)) {
    close(file);
    unlink(path);
    return -1;
  }
  if (keepBits && fchmod(file, mode) != 0) {
    close(file);
    unlink(path);
    return -1;
  }
  return file;
}

int64_t WriteSome(int file, const void* data, size_t size) {
  ssize_t count;
  do {
    count = write(file, data, size);
  } while (count < 0 && errno == EINTR);
  return count > 0 ? count : -1;
}

bool FlushToDisk(int file) {
  int result;
  do {
    result = fsync(file);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

int OpenForFlush(const char* path) {
  int file;
  // Read access will do: fsync asks for no more. As for a read, something
  // else planted at the name (a FIFO, a device) never makes the open wait,
  // and is not kept.
  do {
    file = open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  } while (file < 0 && errno == EINTR);
  if (file < 0) return -1;
  struct stat status;
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(file);
    return -1;
  }
  return file;
}

void StartWriteBack(int file) {
#ifdef SYNC_FILE_RANGE_WRITE
  sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
#endif
}

bool FlushFolderOf(const char* path) {
  const char* slash = strrchr(path, '/');
  const std::string folder = slash == nullptr ? "."
                             : slash == path  ? "/"
                                              : std::string(path, slash);
  int dir;
  do {
    dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (dir < 0 && errno == EINTR);
  if (dir < 0) return false;
  const bool flushed = FlushToDisk(dir);
  return close(dir) == 0 && flushed;
}

namespace {

void FillIdentity(const struct stat& status, TFileIdentity* identity) {
  identity->volume = static_cast<uint64_t>(status.st_dev);
  identity->file = static_cast<uint64_t>(status.st_ino);
  identity->size = static_cast<uint64_t>(status.st_size);
  identity->modified =
      static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

}  // namespace

bool IdentifyFile(const char* path, TFileIdentity* identity) {
  struct stat status;
  if (stat(path, &status) != 0) return false;
  FillIdentity(status, identity);
  return true;
}

bool IdentifyOpenFile(int file, TFileIdentity* identity) {
  struct stat status;
  if (fstat(file, &status) != 0) return false;
  FillIdentity(status, identity);
  return true;
}

bool CloseFile(int file) {
  // Linux releases the descriptor even when close reports EINTR: no retry.
  return close(file) == 0;
}

bool PathExists(const char* path, bool* isFolder) {
  struct stat status;
  if (stat(path, &status) != 0) return false;
  *isFolder = S_ISDIR(status.st_mode);
  return true;
}

bool RenameNoReplace(const char* from, const char* to, bool* nameTaken) {
  *nameTaken = false;
  if (FailsForTesting("rename", from, to)) return false;
  if (!denyAtomicNoReplace && renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (denyAtomicNoReplace || errno == EINVAL || errno == ENOSYS) {
    // A file system or kernel without the flag: look first. Not atomic, but
    // the name is unpredictable.
    struct stat status;
    if (lstat(to, &status) == 0) {
      *nameTaken = true;
      return false;
    }
    return rename(from, to) == 0;
  }
  *nameTaken = errno == EEXIST;
  return false;
}

bool RenameFile(const char* from, const char* to) {
  return !FailsForTesting("rename", from, to) && rename(from, to) == 0;
}

bool RenameReplacesAtomically() { return true; }

bool RemoveFile(const char* path) {
  return !FailsForTesting("remove", path, nullptr) && remove(path) == 0;
}

void SystemRandomBytes(unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t count = getrandom(data, size, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    data += count;
    size -= static_cast<size_t>(count);
  }
  if (size > 0) {
    // A kernel without getrandom: the standard library finds another source.
    std::random_device device;
    for (; size > 0; --size) *data++ = static_cast<unsigned char>(device());
  }
}
