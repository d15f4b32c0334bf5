#ifndef XMLTR_TESTING_PROGRAM_TESTUTIL_H_
#define XMLTR_TESTING_PROGRAM_TESTUTIL_H_

// What the end-to-end tests need from the platform: running the built
// program and telling files apart.

#include <cstdint>
#include <string>
#include <vector>

struct TProgramRun {
  int status = -1;     // The exit status, or -1 when the program did not exit.
  std::string output;  // Its standard output, byte for byte.
  std::string errors;  // Its standard error, byte for byte.
};

// Runs `program` with `args` in the current folder, its standard output and
// standard error captured. With a size limit (POSIX systems only), every write of the
// program beyond that many bytes of a file fails.
TProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                       uint64_t fileSizeLimit = UINT64_MAX);

// An identity of the file at `path` that a new file under the same name does
// not share (its inode, or its file index on Windows); 0 when there is none.
uint64_t FileIdentity(const std::string& path);

// How the program's console lines end: text-mode standard output gives CR LF
// on Windows.
extern const char kConsoleLineEnd[];

#endif  // XMLTR_TESTING_PROGRAM_TESTUTIL_H_
