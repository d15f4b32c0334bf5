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

#endif  // XMLTR_FILES_WIDE_NAMES_WINDOWS_H_
