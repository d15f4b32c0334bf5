// The POSIX half of CFileIterator: a folder read with opendir and readdir.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/file_iterator_platform.h"

struct FindState {
  struct Entry {
    std::string name;
    bool isDirectory;
  };
  // The whole listing, read at once because it is handed out sorted.
  std::vector<Entry> entries;
  size_t current = 0;
};

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool MatchesMask(const char* name, const char* mask) {
  // Greedy matching that goes back to the last "*" on a mismatch: linear in
  // the name for each "*".
  const char* star = nullptr;    // The mask just past the last "*" seen.
  const char* resume = nullptr;  // Where in the name that "*" stops matching.
  while (*name != '\0') {
    if (*mask == '*') {
      star = ++mask;
      resume = name;
    } else if (*mask != '\0' && FoldAscii(*mask) == FoldAscii(*name)) {
      ++mask;
      ++name;
    } else if (star != nullptr) {
      mask = star;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*mask == '*') ++mask;
  return *mask == '\0';
}

bool IsDirectory(DIR* dir, const dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
  // The file system does not tell, or the entry is a link: ask for the status
  // of what it names.
  struct stat status;
  return fstatat(dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

FindState* OpenSearch(const char* directory, const char* mask) {
  DIR* dir = opendir(directory);
  if (dir == nullptr) return nullptr;
  std::vector<FindState::Entry> entries;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::string(".") == name || std::string("..") == name) continue;
    if (MatchesMask(name, mask)) entries.push_back({name, IsDirectory(dir, entry)});
  }
  closedir(dir);
  if (entries.empty()) return nullptr;
  // std::string compares bytes as unsigned values, like memcmp.
  std::sort(entries.begin(), entries.end(),
            [](const FindState::Entry& a, const FindState::Entry& b) { return a.name < b.name; });
  FindState* search = new FindState;
  search->entries = std::move(entries);
  return search;
}

bool StepSearch(FindState* search) {
  if (search->current + 1 >= search->entries.size()) return false;
  ++search->current;
  return true;
}

const char* EntryName(const FindState* search) {
  return search->entries[search->current].name.c_str();
}

bool EntryIsDirectory(const FindState* search) {
  return search->entries[search->current].isDirectory;
}

void CloseSearch(FindState* search) { delete search; }

bool PlatformNamesAreUtf8() { return true; }
