#include "files/wide_names_windows.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <vector>

#include "text/code_page.h"

bool Utf8ToWide(const char* utf8, std::wstring* wide) {
  wide->clear();
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0;) {
    uint32_t c;
    if (!DecodeUtf8(&p, &c, true)) return false;
    // A pair of surrogates has the four-byte form only, so each name has one.
    const bool highBefore = !wide->empty() && wide->back() >= 0xD800 && wide->back() <= 0xDBFF;
    if (c >= 0xDC00 && c <= 0xDFFF && highBefore) return false;
    if (c > 0xFFFF) {
      c -= 0x10000;
      wide->push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
      wide->push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
    } else {
      wide->push_back(static_cast<wchar_t>(c));
    }
  }
  return true;
}

std::string WideToUtf8(const wchar_t* wide) {
  std::string utf8;
  for (const wchar_t* p = wide; *p != 0; ++p) {
    uint32_t c = static_cast<uint16_t>(*p);
    const uint32_t next = static_cast<uint16_t>(p[1]);
    // A surrogate pair is one character; a lone surrogate stands for itself.
    if (c >= 0xD800 && c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
      ++p;
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

namespace {

const wchar_t kExtendedPrefix[] = L"\\\\?\\";
const wchar_t kExtendedUncPrefix[] = L"\\\\?\\UNC\\";

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

bool IsDrive(const std::wstring& path) {
  return path.size() >= 2 && path[1] == L':' &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

// The end of the name that starts at `from` (the next separator, or the end).
size_t NameEnd(const std::wstring& path, size_t from) {
  while (from < path.size() && !IsSeparator(path[from])) ++from;
  return from;
}

// Splits a full path into its root in the extended form ("\\?\C:" or
// "\\?\UNC\server\share") and the steps after it; false when the path is not
// full. The extended form of a full path is taken apart too.
bool SplitRoot(const std::wstring& path, std::wstring* root, std::wstring* rest) {
  std::wstring plain = path;
  if (StartsWith(path, kExtendedUncPrefix)) {
    plain = L"\\\\" + path.substr(std::wcslen(kExtendedUncPrefix));
  } else if (StartsWith(path, kExtendedPrefix)) {
    plain = path.substr(std::wcslen(kExtendedPrefix));
  }
  if (plain.size() >= 2 && IsSeparator(plain[0]) && IsSeparator(plain[1])) {
    const size_t server = NameEnd(plain, 2);
    const size_t share = NameEnd(plain, server + 1);
    if (server == 2 || server >= plain.size() || share == server + 1) return false;
    *root = kExtendedUncPrefix + plain.substr(2, server - 2) + L"\\" +
            plain.substr(server + 1, share - server - 1);
    *rest = plain.substr(share);
    return true;
  }
  if (IsDrive(plain) && plain.size() >= 3 && IsSeparator(plain[2])) {
    *root = kExtendedPrefix + plain.substr(0, 2);
    *rest = plain.substr(2);
    return true;
  }
  return false;
}

// The steps of `rest` with "." and ".." resolved, each after a "\".
std::wstring ResolvedSteps(const std::wstring& rest) {
  std::vector<std::wstring> steps;
  for (size_t start = 0; start < rest.size();) {
    const size_t end = NameEnd(rest, start);
    const std::wstring step = rest.substr(start, end - start);
    if (step == L"..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != L".") {
      steps.push_back(step);
    }
    start = end + 1;
  }
  if (steps.empty()) return L"\\";
  std::wstring resolved;
  for (const std::wstring& step : steps) resolved += L"\\" + step;
  return resolved;
}

}  // namespace

std::wstring ExtendedPath(const std::wstring& path, const std::wstring& currentFolder) {
  if (StartsWith(path, kExtendedPrefix) || StartsWith(path, L"\\\\.\\")) return path;
  std::wstring root, rest;
  if (!SplitRoot(path, &root, &rest)) {
    std::wstring folderRest;
    if (!SplitRoot(currentFolder, &root, &folderRest)) return path;
    const bool sameDrive = IsDrive(path) && root.size() == std::wcslen(kExtendedPrefix) + 2 &&
                           (root[std::wcslen(kExtendedPrefix)] | 0x20) == (path[0] | 0x20);
    if (!path.empty() && IsSeparator(path[0])) {
      rest = path;  // From the root of the current folder's drive.
    } else if (sameDrive) {
      rest = folderRest + L"\\" + path.substr(2);
    } else if (IsDrive(path)) {
      root = kExtendedPrefix + path.substr(0, 2);
      rest = path.substr(2);
    } else {
      rest = folderRest + L"\\" + path;
    }
  }
  return root + ResolvedSteps(rest);
}

namespace {

// The current folder, or with `drive` ("D:") that drive's current folder,
// which the system keeps for each drive; false when it cannot be had.
bool CurrentFolder(const std::wstring& drive, std::wstring* folder) {
  folder->assign(MAX_PATH, L'\0');
  for (int i = 0; i < 2; ++i) {
    const DWORD size = static_cast<DWORD>(folder->size());
    const DWORD length = drive.empty()
                             ? GetCurrentDirectoryW(size, &(*folder)[0])
                             : GetFullPathNameW(drive.c_str(), size, &(*folder)[0], nullptr);
    if (length == 0) return false;
    if (length < folder->size()) {
      folder->resize(length);
      return true;
    }
    folder->assign(length, L'\0');
  }
  return false;
}

}  // namespace

bool SystemName(const char* path, std::wstring* name) {
  std::wstring wide;
  if (!Utf8ToWide(path, &wide)) return false;
  // "D:a.xml" and "D:" name what lies in drive D:'s current folder.
  const bool driveRelative = IsDrive(wide) && (wide.size() == 2 || !IsSeparator(wide[2]));
  std::wstring folder;
  if (!CurrentFolder(driveRelative ? wide.substr(0, 2) : std::wstring(), &folder)) return false;
  *name = ExtendedPath(driveRelative ? wide.substr(2) : wide, folder);
  return true;
}
