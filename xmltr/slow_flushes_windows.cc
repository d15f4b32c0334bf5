// Built into xmltr_slow_flushes, the copy of xmltr that the end-to-end tests
// run as on a slow disk (a USB stick, a network share): from before main on,
// every flush to the disk takes 1.5 seconds longer, more than a file held
// open by another program is waited for.

#include "files/whole_file_platform.h"

namespace {

struct TSlowFlushes {
  TSlowFlushes() { SlowFlushesForTesting(1500); }
} slowFlushes;

}  // namespace
