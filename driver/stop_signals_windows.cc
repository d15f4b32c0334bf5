// The Windows half of the requests to stop: a console control handler.

#include <windows.h>

#include <atomic>

#include "driver/stop_signals.h"

namespace {

// Set on the thread that the system starts for each console event.
std::atomic<bool> stopAsked{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      stopAsked.store(true);
      // After a close event the system ends the process as soon as this
      // returns (or after a few seconds): wait for the program to end it.
      if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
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
