#ifndef XMLTR_LOG_KO_LOG_H_
#define XMLTR_LOG_KO_LOG_H_

// Log channels: named sources of log lines, and LogPrint, the one entry that
// every message of the tool goes through.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
// GCC 12 with the sanitizers warns falsely inside the library's regex compiler.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#else
#include <regex>
#endif
#include <string>
#include <vector>

#include "log/log_levels.h"

class CKoLogs;

// A channel writes each message to those of its outputs (console, then log
// file) whose level the message reaches, that are not inside their interval,
// and only when the whole line passes the channel's filter. A third output
// switches the channel's time-stamp buffer on and off.
//
// A new channel registers with the process-wide registry, which owns it from
// then on: never delete a registered channel yourself. It prints nothing
// until ApplySettings() runs.
class CKoLog {
 public:
  // What all channels share: created once at start-up, never destroyed, so a
  // line can be printed until the very end of the process.
  struct TKoLogStatic {
    TKoLogStatic();
    TKoLogStatic(const TKoLogStatic&) = delete;
    TKoLogStatic& operator=(const TKoLogStatic&) = delete;
    virtual ~TKoLogStatic() = default;
    // Flushes a stream after a line was written to it.
    virtual void Flush(FILE* stream);

    uint64_t startTime;     // Microseconds since 1970 when logging started.
    std::mutex outputLock;  // Held while a line is written.
    FILE* logFile = nullptr;
  };
  static TKoLogStatic& logStatic;

  // A compiled filter; copies share one compiled expression.
  using TFilter = std::shared_ptr<const std::regex>;
  using TStampPrinter = void (*)(FILE* stream, const uint32_t* record);
  using TStampSelector = int (*)(const uint32_t* record);

  explicit CKoLog(const char* name);
  // Registers with `registry` in place of the process-wide one.
  CKoLog(const char* name, CKoLogs* registry);
  CKoLog(const CKoLog&) = delete;
  CKoLog& operator=(const CKoLog&) = delete;

  // Whether the time-stamp buffer was full; the next record goes to its start.
  virtual bool RewindStamps();
  // Prints one time-stamp record with its time (microseconds) on a line.
  virtual uint32_t PrintStamp(FILE* stream, uint32_t time, const uint32_t* record);
  virtual ~CKoLog();
  virtual void SetFilter(const TFilter& expression);
  // Keeps every output's settings and the filter as the defaults.
  virtual void SaveDefaults();
  // Makes the outputs' levels take effect (the quick test of LogPrint) and
  // switches the time-stamp buffer as its output's level says.
  virtual void ApplySettings();
  // Prints nothing until the next ApplySettings().
  virtual void Mute();
  // Sets the outputs whose kind bit is in `kindMask` to level "off".
  virtual CKoLog& SwitchOff(uint32_t kindMask);
  virtual void RestoreDefaults();
  virtual void SetUserValue(uint32_t value);
  // The registry's order and title width stay as they were.
  virtual void SetName(const char* text);
  // The address of word `index` of the buffer; null at the write position.
  virtual uint32_t* StampAt(uint32_t index);
  virtual bool HasStampPrinter() const;
  // The first output whose kind bit is in `kindMask`, or null.
  virtual TLogOutput* FindOutput(uint32_t kindMask);
  virtual const TLogOutput* FindOutput(uint32_t kindMask) const;
  virtual TFilter& Filter();
  virtual TFilter& SavedFilter();
  virtual uint32_t UserValue() const;
  // OR of every output's kind bit.
  virtual uint32_t OutputMask() const;
  virtual uint32_t OutputCount() const;
  // REQUIRES: index < OutputCount().
  virtual TLogOutput& OutputAt(uint32_t index);

  // The print path behind LogPrint. `arguments` is the format's argument
  // list, or null to print the format text itself.
  void Print(unsigned levelWord, const char* format, va_list* arguments);

  std::string name;
  std::vector<TLogOutput> outputs;
  TFilter filter;
  bool stampsOff = true;
  std::vector<uint32_t> stamps;
  const char* stampFormat = nullptr;
  TStampPrinter stampPrinter = nullptr;
  TStampSelector stampSelector = nullptr;
  std::mutex lock;  // Guards stampWrite.
  uint32_t stampRecords = 10000;
  uint32_t recordWords = 0;
  uint32_t stampWrite = 0;
  uint32_t stampLast = 0;
  unsigned minLevel = kLogOff;  // Lowest level any printing output takes.
  uint32_t activeOutputs = 2;   // How many leading outputs print lines.
  TFilter savedFilter;
  uint32_t userValue = 0;

 private:
  void SwitchStamps();

  CKoLogs* owner;  // The registry told about the time-stamp buffer.
};

// The channels of the tool: "tr" carries every message, "XML" is the XML
// model's. Both live as long as the process.
extern CKoLog& trLog;
extern CKoLog& xmlLog;

// Where the log reads the time (microseconds since 1970-01-01 UTC): the
// real-time clock unless a test sets another. Returns the previous clock.
using LogClock = uint64_t (*)();
LogClock SetLogClock(LogClock clock);

// Prints one line on `channel` when the level (low seven bits of `level`)
// passes the channel's threshold. A message longer than 14486 bytes is cut.
// The message's terminal controls go out escaped, as EscapeTerminalControls
// does for UTF-8 text, or windows-1251 text with kLogCp1251 in `level`; a
// file name in it must have been passed through LogName (log/log_escape.h).
void LogPrint(CKoLog& channel, unsigned level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

#endif  // XMLTR_LOG_KO_LOG_H_
