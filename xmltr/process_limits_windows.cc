// The Windows half of living within the process's limits: a file's size is
// not limited, and the heap reserves nothing per thread.

#include "xmltr/process_limits.h"

void AdaptToProcessLimits() {}
