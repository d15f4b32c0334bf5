#ifndef XMLTR_LOG_LOG_LEVELS_H_
#define XMLTR_LOG_LOG_LEVELS_H_

// The values the logging code shares: message levels, the column bits that
// choose what a line shows, output kinds, and the settings of one output.

#include <cstdint>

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
  // The low seven bits of a level word are the message level.
  kLogLevelMask = 0x7F,
  // The line skips every output's interval and shows no suppressed count.
  kLogUnthrottled = 0x100,
  // The message is windows-1251 text, not UTF-8: its bytes 0x80 to 0x9F are
  // letters, never controls (log/log_escape.h).
  kLogCp1251 = 0x200,
};

// Column bits of an output's `flags`, listed in kLogColumns.
enum : uint32_t {
  kLogColumnTitle = 0x001,
  kLogColumnLevel = 0x002,
  kLogColumnTs = 0x004,
  kLogColumnThread = 0x008,
  kLogColumnDate = 0x010,
  kLogColumnTime = 0x020,
  kLogColumnMs = 0x040,
  kLogColumnUs = 0x080,
  kLogColumnDt = 0x100,
  // Only these bits count when two outputs' columns are compared.
  kLogColumnMask = 0xFFF,
  // Thread, date, time, ms, title and level, plus 0x3000 which selects nothing.
  kLogDefaultColumns = 0x307B,
};

// Output kinds (a kind's mask is 1 shifted left by it), and the mask bit
// SwitchOff takes to save the switched outputs' settings as their defaults.
enum : uint32_t {
  kLogKindConsole = 0,
  kLogKindFile = 1,
  kLogKindSqlite = 2,
  kLogKindKos = 3,
  kLogKindStamps = 4,
  kLogMaskAll = 0xEF,
  kLogMaskSaveSwitched = 0x10000000,
};

struct TLogLevelRow {
  unsigned value;
  const char* name;
  const char* shortName;
  const char* prefix;  // Always six characters.
};

struct TLogNamedBits {
  uint32_t value;
  const char* name;
};

// The level table (9 rows, "on" to "off"), the column table (9 rows, "title"
// to "dt") and the output kind table (8 rows of mask and name, "console" to
// "unknown"), in that order.
extern const TLogLevelRow kLogLevels[9];
extern const TLogNamedBits kLogColumns[9];
extern const TLogNamedBits kLogOutputKinds[8];

// The six-character line prefix of a message level ("   msg" for 0x30..0x3F).
const char* LogLevelPrefix(unsigned level);

// The settings of one output of a channel. `last` is in microseconds since
// 1970-01-01 UTC, 0 for none yet; the saved fields are the defaults kept by
// CKoLog::SaveDefaults.
struct TLogOutput {
  explicit TLogOutput(uint32_t outputKind = kLogKindConsole) : kind(outputKind) {}

  // 1 shifted left by `kind`.
  uint32_t KindBit() const { return 1u << (kind & 0x1F); }

  // The saved fields become the current ones, and the other way round.
  void SaveCurrent() {
    savedLevel = level;
    savedFlags = flags;
    savedInterval = interval;
    savedSuppressed = suppressed;
    savedLast = last;
  }
  void RestoreSaved() {
    level = savedLevel;
    flags = savedFlags;
    interval = savedInterval;
    suppressed = savedSuppressed;
    last = savedLast;
  }

  uint32_t level = kLogMessage;
  uint32_t flags = kLogDefaultColumns;
  uint32_t interval = 0;  // Milliseconds between printed lines; 0: no limit.
  uint32_t suppressed = 0;
  uint64_t last = 0;
  uint32_t savedLevel = kLogMessage;
  uint32_t savedFlags = kLogDefaultColumns;
  uint32_t savedInterval = 0;
  uint32_t savedSuppressed = 0;
  uint64_t savedLast = 0;
  uint32_t kind;
};

#endif  // XMLTR_LOG_LOG_LEVELS_H_
