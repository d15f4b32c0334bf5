// The POSIX half of the closed pipe: SIGPIPE ignored.

#include <signal.h>

#include "check/closed_pipe.h"

void MakeClosedPipesFailWrites() {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
}
