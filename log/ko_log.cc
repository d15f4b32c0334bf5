#include "log/ko_log.h"

#include <cerrno>
#include <cstring>

#include "log/log_escape.h"
#include "log/log_line.h"
#include "log/log_platform.h"
#include "log/log_registry.h"

namespace {

// A formatted message holds at most this many bytes and its NUL.
constexpr size_t kMessageSize = 14487;

LogClock logClock = LogSystemTimeUs;

// Standard output led to a reader that went away (a closed pipe): nothing
// more is written there. Guarded by the output lock.
bool consoleGone = false;

// Formats a message whose format holds no conversion but %s, %.*s and %%
// into `out` (`size` bytes), as vsnprintf would, cut to size - 1 bytes: most
// messages are of this form, and printf's parsing costs more than the
// copying. Returns the length, or -1 for any other format and for a null
// string argument; the arguments and `out` may then have been used.
long FormatStringsOnly(char* out, size_t size, const char* format, va_list* arguments) {
  size_t length = 0;
  auto put = [&](const char* text, size_t count) {
    if (count > size - 1 - length) count = size - 1 - length;
    std::memcpy(out + length, text, count);
    length += count;
  };
  for (const char* p = format;;) {
    const char* percent = p;
    while (*percent != '\0' && *percent != '%') ++percent;
    put(p, static_cast<size_t>(percent - p));
    if (*percent == '\0') break;
    if (percent[1] == '%') {
      put("%", 1);
      p = percent + 2;
    } else if (percent[1] == 's') {
      const char* text = va_arg(*arguments, const char*);
      if (text == nullptr) return -1;
      put(text, std::strlen(text));
      p = percent + 2;
    } else if (percent[1] == '.' && percent[2] == '*' && percent[3] == 's') {
      // At most `precision` bytes, up to a NUL; a negative one sets no limit.
      const int precision = va_arg(*arguments, int);
      const char* text = va_arg(*arguments, const char*);
      if (text == nullptr) return -1;
      size_t count;
      if (precision < 0) {
        count = std::strlen(text);
      } else {
        const void* nul = std::memchr(text, '\0', static_cast<size_t>(precision));
        count = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text)
                               : static_cast<size_t>(precision);
      }
      put(text, count);
      p = percent + 4;
    } else {
      return -1;
    }
  }
  out[length] = '\0';
  return static_cast<long>(length);
}

}  // namespace

// The channels and the shared state, in the order they must come to life: one
// translation unit fixes the order, and every program links it through trLog.
// They are never destroyed: the registry owns the channels and is never released.
[[maybe_unused]] static CKoLog& mainLog = *new CKoLog("MAIN");
CKoLog::TKoLogStatic& CKoLog::logStatic = *new CKoLog::TKoLogStatic;
[[maybe_unused]] static CKoLog& tsDumpLog = *new CKoLog("TS dump");
CKoLog& trLog = *new CKoLog("tr");
CKoLog& xmlLog = *new CKoLog("XML");

LogClock SetLogClock(LogClock clock) {
  LogClock previous = logClock;
  logClock = clock;
  return previous;
}

void LogPrint(CKoLog& channel, unsigned level, const char* format, ...) {
  if ((level & kLogLevelMask) < channel.minLevel) return;
  va_list arguments;
  va_start(arguments, format);
  channel.Print(level, format, &arguments);
  va_end(arguments);
}

CKoLog::TKoLogStatic::TKoLogStatic() : startTime(logClock()) {}

void CKoLog::TKoLogStatic::Flush(FILE* stream) { std::fflush(stream); }

CKoLog::CKoLog(const char* channelName)
    : CKoLog(channelName, CKoLogs::registry != nullptr ? CKoLogs::registry
                                                       : (CKoLogs::registry = new CKoLogs)) {}

CKoLog::CKoLog(const char* channelName, CKoLogs* registry) : name(channelName), owner(registry) {
  outputs.reserve(3);
  outputs.emplace_back(kLogKindConsole);
  outputs.emplace_back(kLogKindFile);
  activeOutputs = 2;
  outputs.emplace_back(kLogKindStamps);
  owner->Register(this);
}

CKoLog::~CKoLog() {
  RestoreDefaults();
  // A registry must not keep the address of a channel that is gone.
  if (!stampsOff) owner->SetStampsActive(this, false);
}

bool CKoLog::RewindStamps() {
  std::lock_guard<std::mutex> guard(lock);
  bool full = stampWrite == stampLast;
  stampWrite = 0;
  return full;
}

uint32_t CKoLog::PrintStamp(FILE* stream, uint32_t time, const uint32_t* record) {
  if (stampSelector != nullptr && stampSelector(record) == 0) return recordWords;
  if (outputs[2].flags & kLogColumnTitle) {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    std::fprintf(stream, CKoLogs::titleFormat, name.c_str());
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  }
  std::fprintf(stream, "%3d.%03d.%03d: ", static_cast<int>(time / 1000000 % 1000),
               static_cast<int>(time / 1000 % 1000), static_cast<int>(time % 1000));
  if (stampPrinter != nullptr) {
    stampPrinter(stream, record);
  } else if (stampFormat != nullptr) {
    // Never read past a record shorter than the eight words the format may use.
    uint32_t words[8] = {};
    for (uint32_t i = 0; i < 8 && i < recordWords; ++i) words[i] = record[i];
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    std::fprintf(stream, stampFormat, words[0], words[1], words[2], words[3], words[4], words[5],
                 words[6], words[7]);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  }
  std::fputc('\n', stream);
  return recordWords;
}

void CKoLog::SetFilter(const TFilter& expression) { filter = expression; }

void CKoLog::SaveDefaults() {
  for (TLogOutput& output : outputs) output.SaveCurrent();
  savedFilter = filter;
}

void CKoLog::ApplySettings() {
  minLevel = kLogOff;
  const bool fileOpen = logStatic.logFile != nullptr;
  for (uint32_t i = 0; i < activeOutputs && i < outputs.size(); ++i) {
    if (outputs[i].kind == kLogKindFile && !fileOpen) continue;
    if (outputs[i].level < minLevel) minLevel = outputs[i].level;
  }
  SwitchStamps();
}

// Switches the time-stamp buffer on when its output's level is "on", else off.
void CKoLog::SwitchStamps() {
  const bool wanted = outputs[2].level == kLogOn;
  if (wanted == !stampsOff) return;
  stampsOff = !wanted;
  if (wanted) {
    stampWrite = 0;
    stamps.assign(static_cast<size_t>(stampRecords) * recordWords, 0);
    stampLast = static_cast<uint32_t>(stamps.size()) - recordWords;
  }
  owner->SetStampsActive(this, wanted);
}

void CKoLog::Mute() {
  minLevel = kLogOff;
  if (!stampsOff) {
    stampsOff = true;
    owner->SetStampsActive(this, false);
  }
}

CKoLog& CKoLog::SwitchOff(uint32_t kindMask) {
  minLevel = kLogOff;
  for (uint32_t i = 0; i < activeOutputs && i < outputs.size(); ++i) {
    TLogOutput& output = outputs[i];
    if (kindMask & output.KindBit()) {
      output.level = kLogOff;
      if (kindMask & kLogMaskSaveSwitched) output.SaveCurrent();
    }
    if (output.level < minLevel) minLevel = output.level;
  }
  if (kindMask & (1u << kLogKindStamps)) {
    outputs[2].level = kLogOff;
    SwitchStamps();
  }
  return *this;
}

void CKoLog::RestoreDefaults() {
  for (TLogOutput& output : outputs) output.RestoreSaved();
  filter = savedFilter;
}

void CKoLog::SetUserValue(uint32_t value) { userValue = value; }

void CKoLog::SetName(const char* text) { name = text; }

uint32_t* CKoLog::StampAt(uint32_t index) {
  if (index == stampWrite) return nullptr;
  return stamps.data() + index;
}

bool CKoLog::HasStampPrinter() const { return stampPrinter != nullptr; }

TLogOutput* CKoLog::FindOutput(uint32_t kindMask) {
  for (TLogOutput& output : outputs) {
    if (kindMask & output.KindBit()) return &output;
  }
  return nullptr;
}

const TLogOutput* CKoLog::FindOutput(uint32_t kindMask) const {
  for (const TLogOutput& output : outputs) {
    if (kindMask & output.KindBit()) return &output;
  }
  return nullptr;
}

CKoLog::TFilter& CKoLog::Filter() { return filter; }

CKoLog::TFilter& CKoLog::SavedFilter() { return savedFilter; }

uint32_t CKoLog::UserValue() const { return userValue; }

uint32_t CKoLog::OutputMask() const {
  uint32_t mask = 0;
  for (const TLogOutput& output : outputs) mask |= output.KindBit();
  return mask;
}

uint32_t CKoLog::OutputCount() const { return static_cast<uint32_t>(outputs.size()); }

TLogOutput& CKoLog::OutputAt(uint32_t index) { return outputs[index]; }

void CKoLog::Print(unsigned levelWord, const char* format, va_list* arguments) {
  const uint64_t now = logClock();
  const unsigned level = levelWord & kLogLevelMask;
  const bool unthrottled = (levelWord & kLogUnthrottled) != 0;
  const bool fileOpen = logStatic.logFile != nullptr;

  // The message goes at the end of the room for a prefix, so the console
  // line can be written from one buffer.
  char line[kLogPrefixSize + kMessageSize];
  char* const message = line + kLogPrefixSize;
  size_t messageLength = 0;
  bool formatted = false;
  auto formatMessage = [&]() {
    if (arguments != nullptr) {
      va_list again;
      va_copy(again, *arguments);
      const long quick = FormatStringsOnly(message, kMessageSize, format, arguments);
      if (quick >= 0) {
        messageLength = static_cast<size_t>(quick);
      } else {
        int written = std::vsnprintf(message, kMessageSize, format, again);
        messageLength = written < 0                                   ? 0
                        : static_cast<size_t>(written) < kMessageSize ? static_cast<size_t>(written)
                                                                      : kMessageSize - 1;
        if (written < 0) message[0] = '\0';
      }
      va_end(again);
    } else {
      const void* end = std::memchr(format, '\0', kMessageSize - 1);
      messageLength = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - format)
                                     : kMessageSize - 1;
      std::memcpy(message, format, messageLength);
      message[messageLength] = '\0';
    }
    while (messageLength > 0 && message[messageLength - 1] == '\n') message[--messageLength] = '\0';
    // No text of a message drives the terminal: its controls go out escaped.
    const TLogEncoding encoding =
        (levelWord & kLogCp1251) != 0 ? TLogEncoding::kCp1251 : TLogEncoding::kUtf8;
    if (HoldsTerminalControls(message, messageLength, encoding)) {
      const std::string text(message, messageLength);
      messageLength =
          EscapeTerminalControls(text.data(), text.size(), encoding, message, kMessageSize);
    }
    formatted = true;
  };

  TLogOutput* console = nullptr;
  TLogOutput* file = nullptr;
  uint64_t consolePrevious = 0;
  uint64_t filePrevious = 0;
  bool filtered = false;
  for (uint32_t i = 0; i < activeOutputs && i < outputs.size(); ++i) {
    TLogOutput& output = outputs[i];
    if (level < output.level) continue;
    if (output.kind == kLogKindFile && !fileOpen) continue;
    const uint64_t previous = output.last;
    if (!unthrottled) {
      if (output.interval != 0 && now < output.last + uint64_t{output.interval} * 1000) {
        ++output.suppressed;
        continue;
      }
      output.last = now;
    }
    if (!filtered) {
      filtered = true;
      if (filter != nullptr) {
        // The format text of a print without arguments, then the context
        // text (empty here), then the formatted message.
        bool accepted = (arguments == nullptr && std::regex_search(format, *filter)) ||
                        std::regex_search("", *filter);
        if (!accepted && arguments != nullptr) {
          formatMessage();
          accepted = std::regex_search(message, message + messageLength, *filter);
        }
        if (!accepted) return;
      }
    }
    if (output.kind == kLogKindFile && file == nullptr) {
      file = &output;
      filePrevious = previous;
    } else if (output.kind == kLogKindConsole && console == nullptr) {
      console = &output;
      consolePrevious = previous;
    }
  }
  if (console == nullptr && file == nullptr) return;

  struct tm local = {};
  bool wantLocal = (console != nullptr && (console->flags & (kLogColumnDate | kLogColumnTime))) ||
                   (file != nullptr && (file->flags & (kLogColumnDate | kLogColumnTime)));
  if (wantLocal) LogLocalTime(static_cast<time_t>(now / 1000000), &local);
  if (!formatted) formatMessage();

  const bool wantThread = (console != nullptr && (console->flags & kLogColumnThread)) ||
                          (file != nullptr && (file->flags & kLogColumnThread));
  TLogLineInput input = {levelWord,
                         now,
                         0,
                         &local,
                         wantThread ? LogThreadId() : 0,
                         name.c_str(),
                         CKoLogs::titleFormat,
                         logStatic.startTime};
  char filePrefix[kLogPrefixSize];
  size_t filePrefixLength = 0;
  uint32_t fileSuppressed = 0;
  if (file != nullptr) {
    fileSuppressed = file->suppressed;
    input.previous = filePrevious;
    filePrefixLength = ComposeLinePrefix(file, input, filePrefix, sizeof filePrefix);
    std::lock_guard<std::mutex> guard(logStatic.outputLock);
    std::fwrite(filePrefix, 1, filePrefixLength, logStatic.logFile);
    std::fwrite(message, 1, messageLength, logStatic.logFile);
    std::fputc('\n', logStatic.logFile);
    logStatic.Flush(logStatic.logFile);
  }
  if (console != nullptr) {
    // The file's prefix serves the console when it would come out the same.
    const bool reuse = file != nullptr &&
                       (console->flags & kLogColumnMask) == (file->flags & kLogColumnMask) &&
                       console->suppressed == fileSuppressed &&
                       (!(console->flags & kLogColumnDt) || consolePrevious == filePrevious);
    char* start;
    if (reuse) {
      if (!unthrottled) console->suppressed = 0;
      start = message - filePrefixLength;
      std::memcpy(start, filePrefix, filePrefixLength);
    } else {
      char prefix[kLogPrefixSize];
      input.previous = consolePrevious;
      size_t length = ComposeLinePrefix(console, input, prefix, sizeof prefix);
      start = message - length;
      std::memcpy(start, prefix, length);
    }
    // The line feed goes in place of the message's NUL: one write call.
    message[messageLength] = '\n';
    std::lock_guard<std::mutex> guard(logStatic.outputLock);
    if (consoleGone) return;
    const size_t size =
        LogConsoleLine(start, static_cast<size_t>(message + messageLength + 1 - start));
    std::fwrite(start, 1, size, stdout);
    if (std::fflush(stdout) != 0 && errno == EPIPE) consoleGone = true;
  }
}
