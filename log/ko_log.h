#ifndef XMLTR_LOG_KO_LOG_H_
#define XMLTR_LOG_KO_LOG_H_

// PLACEHOLDER until the logging subsystem lands: the entry point and the
// channel are final, their insides are not.

#include "log/log_levels.h"

class CKoLog {
 public:
  explicit CKoLog(const char* name) : name(name) {}
  CKoLog(const CKoLog&) = delete;
  CKoLog& operator=(const CKoLog&) = delete;
  virtual ~CKoLog() = default;

  virtual void SaveDefaults() {}
  // After this the channel prints messages of level 0x30 and above.
  virtual void ApplySettings() { minLevel = kLogMessage; }

  const char* name;
  unsigned minLevel = kLogOff;
};

// The channel that carries every message of the tool.
extern CKoLog& trLog;

// Prints one line on `channel` when the level (low seven bits of `level`)
// passes the channel's threshold.
void LogPrint(CKoLog& channel, unsigned level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

#endif  // XMLTR_LOG_KO_LOG_H_
