// For the end-to-end tests: plays the virus scanner or sync client that opens
// every new file of a folder for a moment without sharing it.
//
//   hold_new_files MS
//
// Lists the current folder, prints "ready", then opens each file that
// appears there afterwards as soon as it can, with no sharing, and holds it
// for MS milliseconds. When a file named "hold-stop" appears, it closes
// everything, prints "held N" (the count of files it held) and ends.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> ListFolder() {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(L"*", &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

struct THeld {
  HANDLE handle;
  ULONGLONG since;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const ULONGLONG holdMs = std::strtoull(argv[1], nullptr, 10);
  std::set<std::wstring> known;
  for (const std::wstring& name : ListFolder()) known.insert(name);
  std::printf("ready\n");
  std::fflush(stdout);

  std::vector<THeld> held;
  int count = 0;
  for (bool stop = false; !stop;) {
    for (const std::wstring& name : ListFolder()) {
      if (known.count(name) != 0) continue;
      if (name == L"hold-stop") {
        stop = true;
        continue;
      }
      // Still open for writing, or gone already: tried again on the next pass.
      HANDLE handle =
          CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (handle == INVALID_HANDLE_VALUE) continue;
      known.insert(name);
      held.push_back({handle, GetTickCount64()});
      ++count;
    }
    const ULONGLONG now = GetTickCount64();
    for (size_t i = 0; i < held.size();) {
      if (stop || now - held[i].since >= holdMs) {
        CloseHandle(held[i].handle);
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    Sleep(0);
  }
  std::printf("held %d\n", count);
  return 0;
}
