// PLACEHOLDER until the driver lands.
#include "driver/log_startup.h"
#include "log/ko_log.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  StartLogging();
  LogPrint(trLog, kLogMessage, "Start");
  return 0;
}
