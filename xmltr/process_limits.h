#ifndef XMLTR_XMLTR_PROCESS_LIMITS_H_
#define XMLTR_XMLTR_PROCESS_LIMITS_H_

// How xmltr lives within the limits it was started with (ulimit on POSIX
// systems), so that a limit fails single files rather than the run.
// process_limits_posix.cc and process_limits_windows.cc implement it.

// Call once, before any thread starts. From then on a write past the file
// size limit fails (the file is not saved) instead of ending the process;
// under a limit on the address space, every thread allocates from the one
// shared heap, since a thread's heap of its own first reserves 64 MiB of
// address space. Nothing to do on Windows.
void AdaptToProcessLimits();

#endif  // XMLTR_XMLTR_PROCESS_LIMITS_H_
