#ifndef XMLTR_CHECK_CLOSED_PIPE_H_
#define XMLTR_CHECK_CLOSED_PIPE_H_

// What a write to a pipe whose reader is gone does (`xmltr-check | head -1`):
// it fails, as any write that cannot be made, so the program says so and ends
// with its status instead of being killed without a word. closed_pipe_posix.cc
// and closed_pipe_windows.cc implement it.

// From now on such a write fails (with EPIPE) instead of raising SIGPIPE. On
// Windows, which has no such signal, it fails already; nothing changes.
void MakeClosedPipesFailWrites();

#endif  // XMLTR_CHECK_CLOSED_PIPE_H_
