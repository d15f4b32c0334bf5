#include "files/file_iterator.h"

#include <atomic>
#include <cstring>

#include "files/code_page.h"
#include "files/file_iterator_platform.h"

namespace {

std::atomic<int> openSearches{0};

// Room for the search pattern, directory "/" mask, with its NUL.
constexpr size_t kPatternSize = 4096;

void EndSearch(FindState** search) {
  if (*search == nullptr) return;
  CloseSearch(*search);
  *search = nullptr;
  --openSearches;
}

// Copies a name the platform gave into the caller's UTF-8 buffer of
// kCodePageBufferSize bytes. A name that cannot be put there comes out empty.
char* HandOut(const char* found, char* name) {
  if (found == nullptr) return nullptr;
  if (!PlatformNamesAreUtf8()) {
    Cp1251ToUtf8(found, name);
    return name;
  }
  size_t length = std::strlen(found);
  if (length >= static_cast<size_t>(kCodePageBufferSize)) length = 0;
  std::memcpy(name, found, length);
  name[length] = '\0';
  return name;
}

}  // namespace

int OpenSearchCount() { return openSearches; }

CFileIterator::~CFileIterator() { EndSearch(&search); }

// A null directory ends the open search and finds nothing.
const char* CFileIterator::First(const char* directory, bool* isDirectory, const char* mask) {
  EndSearch(&search);
  if (directory == nullptr || mask == nullptr) return nullptr;
  // A pattern that does not fit is refused, never cut short.
  if (std::strlen(directory) + 1 + std::strlen(mask) >= kPatternSize) return nullptr;
  search = OpenSearch(directory, mask);
  if (search == nullptr) return nullptr;
  ++openSearches;
  *isDirectory = EntryIsDirectory(search);
  return EntryName(search);
}

const char* CFileIterator::Next() {
  if (search == nullptr) return nullptr;
  if (!StepSearch(search)) {
    EndSearch(&search);
    return nullptr;
  }
  return EntryName(search);
}

char* CFileIteratorUtf8::First(const char* directory, bool* isDirectory, const char* mask,
                               char* name) {
  // Where the platform's names are UTF-8 already, they pass unchanged both
  // ways, so every entry is reached and opened under its own name.
  if (PlatformNamesAreUtf8()) {
    return HandOut(CFileIterator::First(directory, isDirectory, mask), name);
  }
  char narrow[kCodePageBufferSize];
  bool converted = Utf8ToCp1251(directory, narrow) != 0;
  return HandOut(CFileIterator::First(converted ? narrow : nullptr, isDirectory, mask), name);
}

char* CFileIteratorUtf8::Next(char* name) { return HandOut(CFileIterator::Next(), name); }
