#include "testing/stdout_capture_testutil.h"

#include <cstdlib>

namespace {

// One scratch file for the whole process, emptied for every capture.
FILE* ScratchFile() {
  static FILE* file = std::tmpfile();
  if (file == nullptr) {
    std::perror("tmpfile");
    std::abort();
  }
  return file;
}

}  // namespace

CStdoutCapture::CStdoutCapture() {
  const int scratch = DescriptorOf(ScratchFile());
  std::fflush(stdout);
  if (scratch < 0 || !EmptyFile(scratch)) std::abort();
  saved_ = DuplicateDescriptor(DescriptorOf(stdout));
  if (saved_ < 0 || !ReplaceDescriptor(scratch, DescriptorOf(stdout))) std::abort();
}

CStdoutCapture::~CStdoutCapture() { Finish(); }

std::string CStdoutCapture::Finish() {
  if (saved_ < 0) return "";
  std::fflush(stdout);
  ReplaceDescriptor(saved_, DescriptorOf(stdout));
  CloseDescriptor(saved_);
  saved_ = -1;
  // Nothing went through the stream itself, so it holds nothing of its own
  // once it is moved to the start.
  FILE* scratch = ScratchFile();
  if (std::fseek(scratch, 0, SEEK_SET) != 0) std::abort();
  std::string output;
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, scratch)) > 0;) {
    output.append(buffer, got);
  }
  std::clearerr(scratch);
  return output;
}
