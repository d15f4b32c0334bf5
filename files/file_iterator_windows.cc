// The Windows half of CFileIterator: a folder read with FindFirstFileExW and
// FindNextFileW under its full "\\?\" name, each name converted from UTF-16
// to UTF-8.

#include <windows.h>

#include <string>

#include "files/file_iterator_platform.h"
#include "files/wide_names_windows.h"

bool ReadFolder(const char* directory, const char* mask, std::vector<TFolderEntry>* entries) {
  std::wstring pattern;
  if (!SystemName(directory, &pattern)) return false;
  // Every entry is asked for and matched here, as on every platform: the
  // system's own matching would also take short-name aliases.
  pattern += pattern.back() == L'\\' ? L"*" : L"\\*";
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    const std::wstring wide = found.cFileName;
    if (wide == L"." || wide == L"..") continue;
    std::string name = WideToUtf8(found.cFileName);
    if (MatchesMask(name.c_str(), mask)) {
      entries->push_back(
          {std::move(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    }
  } while (FindNextFileW(search, &found));
  const bool read = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return read;
}
