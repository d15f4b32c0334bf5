// The Windows half of the requests to stop: a console control handler.

#include <windows.h>

#include <atomic>

#include "xmltr/stop_signals.h"

namespace {

// Set on the thread that the system starts for each console event.
std::atomic<bool> stopAsked{false};

// After a close event the system ends the process as soon as the handler
// returns, and at the latest after five seconds: the program has that long
// to notice and end as asked, and no longer.
constexpr DWORD kCloseGraceMs = 5000;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      stopAsked.store(true);
      // The program ends the process itself once it has dropped what it
      // was writing, within moments: no flush to a slow disk is waited for.
      if (event == CTRL_CLOSE_EVENT) Sleep(kCloseGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// A write to a closed pipe fails on Windows anyway: nothing to do for it.
void CatchStopSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

void StopCatchingStopSignals() { SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

bool StopRequested() { return stopAsked.load(); }

void EndAsStopRequestWould() { ExitProcess(STATUS_CONTROL_C_EXIT); }
