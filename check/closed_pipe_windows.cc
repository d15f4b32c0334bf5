// The Windows half of the closed pipe: there is no signal to put aside, a
// write to a pipe without a reader fails already.

#include "check/closed_pipe.h"

void MakeClosedPipesFailWrites() {}
