#ifndef XMLTR_FILES_WIDE_NAMES_WINDOWS_H_
#define XMLTR_FILES_WIDE_NAMES_WINDOWS_H_

// Names are UTF-8 inside the program and UTF-16 at the Win32 edge. Both
// conversions are exact inverses, also for the lone surrogates that a Windows
// name may hold (they take the three-byte form UTF-8 uses for their values),
// so every name that a listing hands out opens under that name.

#include <string>

// False when `utf8` is not UTF-8 (apart from lone surrogates); *wide is then
// unspecified.
bool Utf8ToWide(const char* utf8, std::wstring* wide);

std::string WideToUtf8(const wchar_t* wide);

// The full name that the system is handed for `path`, in the "\\?\" form
// that it takes as it stands: names longer than 260 characters work, and
// "nul.xml" or "com1.xml" is a file like any other, not a device. A relative
// path is taken from `currentFolder` (itself full, in either form); "/"
// becomes "\", and "." and ".." steps are resolved here, as the system
// resolves none in that form. A path already in that form, or in the device
// form "\\.\", is handed over as it is; a drive-relative path ("D:a.xml")
// on another drive than the current folder's starts at that drive's root.
std::wstring ExtendedPath(const std::wstring& path, const std::wstring& currentFolder);

// The UTF-16 name of the file at the UTF-8 `path` for the system's calls:
// Utf8ToWide, then ExtendedPath from the process's current folder; a
// drive-relative path ("D:a.xml") starts at that drive's own current folder,
// as the system keeps it. False when `path` is not UTF-8 or the folder cannot
// be had.
bool SystemName(const char* path, std::wstring* name);

#endif  // XMLTR_FILES_WIDE_NAMES_WINDOWS_H_
