#include "files/file_iterator.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "files/file_iterator_platform.h"
#include "text/code_page.h"

// The whole listing, read at once because it is handed out sorted.
struct FindState {
  std::vector<TFolderEntry> entries;
  size_t current = 0;
};

namespace {

std::atomic<int> openSearches{0};

// Room for the search pattern, directory "/" mask, with its NUL.
constexpr size_t kPatternSize = 4096;

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void EndSearch(FindState** search) {
  if (*search == nullptr) return;
  delete *search;
  *search = nullptr;
  --openSearches;
}

// Copies a found name into the caller's buffer of kCodePageBufferSize bytes.
// A name that cannot be put there comes out empty.
char* HandOut(const char* found, char* name) {
  if (found == nullptr) return nullptr;
  size_t length = std::strlen(found);
  if (length >= static_cast<size_t>(kCodePageBufferSize)) length = 0;
  std::memcpy(name, found, length);
  name[length] = '\0';
  return name;
}

}  // namespace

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

int OpenSearchCount() { return openSearches; }

CFileIterator::~CFileIterator() { EndSearch(&search); }

// A null directory ends the open search and finds nothing.
const char* CFileIterator::First(const char* directory, bool* isDirectory, const char* mask) {
  EndSearch(&search);
  failed = false;
  if (directory == nullptr || mask == nullptr) return nullptr;
  // A pattern that does not fit is refused, never cut short.
  failed = std::strlen(directory) + 1 + std::strlen(mask) >= kPatternSize;
  if (failed) return nullptr;
  std::vector<TFolderEntry> entries;
  failed = !ReadFolder(directory, mask, &entries);
  if (failed || entries.empty()) return nullptr;
  // Bytewise on the UTF-8 names (std::string compares bytes as unsigned
  // values), so every platform walks a folder alike.
  std::sort(entries.begin(), entries.end(),
            [](const TFolderEntry& a, const TFolderEntry& b) { return a.name < b.name; });
  search = new FindState;
  search->entries = std::move(entries);
  ++openSearches;
  *isDirectory = search->entries[0].isDirectory;
  return search->entries[0].name.c_str();
}

const char* CFileIterator::Next() {
  if (search == nullptr) return nullptr;
  if (search->current + 1 >= search->entries.size()) {
    EndSearch(&search);
    return nullptr;
  }
  ++search->current;
  return search->entries[search->current].name.c_str();
}

// Names are UTF-8 on every platform already: they pass unchanged both ways,
// so every entry is reached and opened under its own name.
char* CFileIteratorUtf8::First(const char* directory, bool* isDirectory, const char* mask,
                               char* name) {
  return HandOut(CFileIterator::First(directory, isDirectory, mask), name);
}

char* CFileIteratorUtf8::Next(char* name) { return HandOut(CFileIterator::Next(), name); }
