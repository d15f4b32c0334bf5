#include <unistd.h>

#include "testing/stdout_capture_testutil.h"

int DescriptorOf(FILE* stream) { return fileno(stream); }

int DuplicateDescriptor(int descriptor) { return dup(descriptor); }

bool ReplaceDescriptor(int source, int target) { return dup2(source, target) >= 0; }

void CloseDescriptor(int descriptor) { close(descriptor); }

bool EmptyFile(int descriptor) {
  return ftruncate(descriptor, 0) == 0 && lseek(descriptor, 0, SEEK_SET) == 0;
}
