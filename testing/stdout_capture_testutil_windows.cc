#include <io.h>
#include <stdio.h>

#include "testing/stdout_capture_testutil.h"

// The scratch file is binary, and descriptor 1 takes its mode while it
// points there: the bytes read back are those printed, line feeds alone.

int DescriptorOf(FILE* stream) { return _fileno(stream); }

int DuplicateDescriptor(int descriptor) { return _dup(descriptor); }

bool ReplaceDescriptor(int source, int target) { return _dup2(source, target) == 0; }

void CloseDescriptor(int descriptor) { _close(descriptor); }

bool EmptyFile(int descriptor) {
  return _chsize(descriptor, 0) == 0 && _lseek(descriptor, 0, SEEK_SET) == 0;
}
