#ifndef XMLTR_FILES_CONSOLE_H_
#define XMLTR_FILES_CONSOLE_H_

// UTF-8 text to and from the program's console, for programs that talk to
// people in UTF-8 whatever the system's code pages.

#include <cstddef>
#include <string>
#include <vector>

enum class TStandardStream { kOutput, kError };

// Writes UTF-8 text to standard output or standard error. On a Windows
// console it goes through the wide-character console call, so it shows
// whatever the console's code page; anywhere else (a POSIX terminal, a file,
// a pipe) the bytes go out unchanged. Writes nothing through the C library's
// buffers. False when not everything was written.
bool WriteUtf8(TStandardStream stream, const char* data, size_t size);

// The program's arguments in UTF-8, the program's name first. On Windows they
// come from the wide-character command line, so names outside the ANSI code
// page survive; elsewhere they are argv as it is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

#endif  // XMLTR_FILES_CONSOLE_H_
