#ifndef XMLTR_XMLTR_STOP_SIGNALS_H_
#define XMLTR_XMLTR_STOP_SIGNALS_H_

// The requests to stop that a run heeds at the next file, or within the work
// on one (between the chunks of a long read or write, the sentences of a
// scan, the steps of a substitution, the lines told, the rows of the merged
// table: well within a second), instead of dying at once with temporary
// files left beside the targets: SIGINT, SIGTERM and SIGHUP on POSIX
// systems, the console's Ctrl-C, Ctrl-Break and close events on Windows.
// stop_signals_posix.cc and stop_signals_windows.cc implement it.

// From now on a request to stop only sets what StopRequested() tells. A signal
// ignored when the program started (nohup, a background job) stays ignored.
// A closed output pipe no longer ends the program: writes to it fail instead.
void CatchStopSignals();

// From now on a request to stop ends the process at once again, as it would
// have untouched; one that came before is still told by StopRequested(). For
// the last lines of a run, which leave nothing behind: ask StopRequested()
// once more after this, so that no request falls between the two.
void StopCatchingStopSignals();

// Whether a request to stop came; safe to ask from any thread.
bool StopRequested();

// Ends the process as the request would have ended it untouched: by the
// signal, or with the exit code of a Ctrl-C on Windows. REQUIRES:
// StopRequested().
[[noreturn]] void EndAsStopRequestWould();

#endif  // XMLTR_XMLTR_STOP_SIGNALS_H_
