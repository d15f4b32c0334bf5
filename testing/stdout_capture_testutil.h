#ifndef XMLTR_TESTING_STDOUT_CAPTURE_TESTUTIL_H_
#define XMLTR_TESTING_STDOUT_CAPTURE_TESTUTIL_H_

// Reading back what the code under test prints on standard output.

#include <cstdio>
#include <string>

// Sends standard output, from the C library's stdout and from descriptor 1
// alike, to a scratch file until Finish(), which puts it back and returns
// what was written, byte for byte. One at a time; the scratch file is the
// process's and is emptied for every capture. A failure of the system calls
// aborts the test program.
class CStdoutCapture {
 public:
  CStdoutCapture();
  CStdoutCapture(const CStdoutCapture&) = delete;
  CStdoutCapture& operator=(const CStdoutCapture&) = delete;
  ~CStdoutCapture();
  std::string Finish();

 private:
  int saved_ = -1;
};

// The calls that differ between POSIX systems and Windows, in
// stdout_capture_testutil_posix.cc and _windows.cc. Each returns -1 or
// false when it fails.
int DescriptorOf(FILE* stream);
int DuplicateDescriptor(int descriptor);
bool ReplaceDescriptor(int source, int target);
void CloseDescriptor(int descriptor);
bool EmptyFile(int descriptor);

#endif  // XMLTR_TESTING_STDOUT_CAPTURE_TESTUTIL_H_
