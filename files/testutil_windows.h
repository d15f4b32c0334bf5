#ifndef XMLTR_FILES_TESTUTIL_WINDOWS_H_
#define XMLTR_FILES_TESTUTIL_WINDOWS_H_

// Files set up and checked by Windows tests under their full "\\?\" names,
// which reach names the system would take for devices ("nul.xml") and paths
// past its old limit of 260 characters. Built here on their own, so that what
// a test sets up does not rest on the code it tests.

#include <windows.h>

#include <string>

// The full name of `name` (ASCII, "\\" between folders) in the current folder.
inline std::wstring FullTestName(const std::string& name) {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
  return L"\\\\?\\" + std::wstring(folder, length) + L"\\" + std::wstring(name.begin(), name.end());
}

// The bytes of the file, or "<missing>" when it cannot be opened.
inline std::string ReadFullTestFile(const std::string& name) {
  HANDLE file = CreateFileW(FullTestName(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  char buffer[4096];
  DWORD got = 0;
  std::string text;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

// False when the file cannot be written.
inline bool WriteFullTestFile(const std::string& name, const std::string& text) {
  HANDLE file =
      CreateFileW(FullTestName(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool done =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size();
  return CloseHandle(file) && done;
}

#endif  // XMLTR_FILES_TESTUTIL_WINDOWS_H_
