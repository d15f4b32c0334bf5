// The POSIX half of CFileIterator: a folder read with opendir and readdir.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "files/file_iterator_platform.h"

namespace {

bool IsDirectory(DIR* dir, const dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
  // The file system does not tell, or the entry is a link: ask for the status
  // of what it names.
  struct stat status;
  return fstatat(dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

bool ReadFolder(const char* directory, const char* mask, std::vector<TFolderEntry>* entries) {
  DIR* dir = opendir(directory);
  if (dir == nullptr) return false;
  // readdir tells its end from its failure only by errno.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && MatchesMask(name, mask)) {
      entries->push_back({name, IsDirectory(dir, entry)});
    }
    errno = 0;
  }
  const bool read = errno == 0;
  closedir(dir);
  return read;
}
