#ifndef XMLTR_LOG_LOG_LEVELS_H_
#define XMLTR_LOG_LOG_LEVELS_H_

// Message levels of the level word passed to LogPrint, and its flag bits.
enum : unsigned {
  kLogOn = 0x00,
  kLogDebug = 0x10,
  kLogInfo = 0x20,
  kLogMessage = 0x30,
  kLogWarning = 0x40,
  kLogError = 0x50,
  kLogEmergency = 0x60,
  kLogFatal = 0x70,
  kLogOff = 0x80,
  // The line skips every output's interval and shows no suppressed count.
  kLogUnthrottled = 0x100,
};

#endif  // XMLTR_LOG_LOG_LEVELS_H_
