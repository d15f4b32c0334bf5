// The local time of the log lines on Windows: the system's own, whatever TZ
// says.

#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "gtest/gtest.h"
#include "log/log_platform.h"

namespace {

uint64_t SecondsNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return ticks / 10000000u - 11644473600u;
}

TEST(LogPlatformWindowsTest, LocalTimeIsTheSystemsWhateverTzSays) {
  const char* before = std::getenv("TZ");
  const std::string saved = before != nullptr ? before : "";
  // Unset, a form the C runtime reads, and one it does not.
  for (const char* zone : {"", "XYZ-3", "Asia/Tokyo"}) {
    SCOPED_TRACE(zone);
    _putenv_s("TZ", zone);
    _tzset();
    SYSTEMTIME system;
    struct tm local;
    uint64_t seconds;
    // Both readings in one second of the clock.
    do {
      seconds = SecondsNow();
      GetLocalTime(&system);
      ASSERT_TRUE(LogLocalTime(static_cast<time_t>(seconds), &local));
    } while (seconds != SecondsNow());
    EXPECT_EQ(system.wYear, local.tm_year + 1900);
    EXPECT_EQ(system.wMonth, local.tm_mon + 1);
    EXPECT_EQ(system.wDay, local.tm_mday);
    EXPECT_EQ(system.wHour, local.tm_hour);
    EXPECT_EQ(system.wMinute, local.tm_min);
    EXPECT_EQ(system.wSecond, local.tm_sec);
    EXPECT_EQ(system.wDayOfWeek, local.tm_wday);
  }
  _putenv_s("TZ", saved.c_str());
  _tzset();
}

// Standard output is in text mode, where each line feed gains its CR: one
// already there would come out twice.
TEST(LogPlatformWindowsTest, ConsoleLineLosesTheCrThatTextModeAddsAgain) {
  static const struct {
    const char* line;
    const char* out;
  } kCases[] = {
      {"\n", "\n"},
      {"a\n", "a\n"},
      {"a\r\n", "a\n"},
      {"a\r\nb\r\n", "a\nb\n"},
      // A CR of its own, or one of two before a line feed, stays.
      {"a\rb\n", "a\rb\n"},
      {"a\r\r\n", "a\r\n"},
      {"\r", "\r"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    line.resize(LogConsoleLine(&line[0], line.size()));
    EXPECT_EQ(c.out, line);
  }
}

}  // namespace
