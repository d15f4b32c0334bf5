/*
 * Goes over the process-wide channels in two passes, so every default is saved before any setting
 * is applied; later calls find the flag set and only apply.
 */
#include "log/log_startup.h"

#include "log/ko_log.h"
#include "log/log_registry.h"

void StartLogging() {
  CKoLogs* registry = CKoLogs::registry;
  if (registry == nullptr) return;
  if (!(registry->flags & CKoLogs::kDefaultsSaved)) {
    registry->flags |= CKoLogs::kDefaultsSaved;
    for (CKoLog* channel : registry->channels) channel->SaveDefaults();
  }
  for (CKoLog* channel : registry->channels) channel->ApplySettings();
}
