// PLACEHOLDER until the logging subsystem lands.
#include "driver/log_startup.h"

#include "log/ko_log.h"

void StartLogging() {
  trLog.SaveDefaults();
  trLog.ApplySettings();
}
