// The Windows half of living within the process's limits: a file's size is
// not limited, and the heap reserves nothing per thread.

#include "driver/process_limits.h"

void AdaptToProcessLimits() {}
