// PLACEHOLDER until the logging subsystem lands.
#include "log/ko_log.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>

CKoLog& trLog = *new CKoLog("tr");

void LogPrint(CKoLog& channel, unsigned level, const char* format, ...) {
  unsigned messageLevel = level & 0x7F;
  if (messageLevel < channel.minLevel) return;
  static const char* const kPrefixes[] = {"   all", "   dbg", "   inf", "   msg",
                                          "  !wrn", " !!err", "!!!emr", "!!!fat"};
  char message[14487];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  long long now = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  time_t seconds = static_cast<time_t>(now / 1000000);
  struct tm local;
  localtime_r(&seconds, &local);
  std::printf("%08X %4i/%02i/%02i %2i:%02i:%02i.%03i %10s: [%s] %s\n",
              static_cast<unsigned>(syscall(SYS_gettid)), local.tm_year + 1900,
              local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
              static_cast<int>(now / 1000 % 1000), channel.name, kPrefixes[messageLevel >> 4],
              message);
  std::fflush(stdout);
}
