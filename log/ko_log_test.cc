/*
 * Checks the log channel through the exact text it prints and the state it leaves in its outputs,
 * stamp buffer and registry. The channel tests share a fixture that gives each one a fresh
 * registry, a configured channel and a clock that moves only when the test moves it, so intervals
 * and times come out the same on every run. Text goes from LogPrint or Print to a captured
 * standard output, or to a temporary file that is read back. The platform tests check time zones
 * and thread ids without a channel. The clock, the time zone and the log file are process-wide, so
 * whatever changes them puts them back.
 */
#include "log/ko_log.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "gtest/gtest.h"
#include "log/log_platform.h"
#include "log/log_registry.h"
#include "testing/stdout_capture_testutil.h"

namespace {

using namespace std::string_literals;

// Everything written to a temporary stream, which is then closed.
std::string ReadBackAndClose(FILE* stream) {
  // The stream stands at its end after the writes. Going back to the start also makes the switch
  // from writing to reading valid, which C requires a flush or a reposition for.
  std::rewind(stream);
  std::string text;
  char buffer[256];
  // Appends by count and not as a C string, so a NUL in the output would survive into the
  // comparison.
  for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
    text.append(buffer, count);
  }
  std::fclose(stream);
  return text;
}

// At namespace scope because LogClock is a plain function pointer and cannot carry state. In
// microseconds, like the clock it replaces.
uint64_t fakeNow = 0;
uint64_t FakeClock() { return fakeNow; }

// A configured channel "tr" of its own registry, printing title and level
// only, on a clock the test moves.
struct KoLogTest : testing::Test {
  void SetUp() override {
    savedClock = SetLogClock(FakeClock);
    fakeNow = 1594805111123456u;  // 2020/07/15 9:25:11.123456 UTC.
    // The registry owns the channel from here on, so TearDown does not delete it.
    channel = new CKoLog("tr", &registry);
    channel->outputs[0].flags = kLogColumnTitle | kLogColumnLevel;
    // Saved after the flags are set, so that RestoreDefaults() in a test brings back these two
    // columns. ApplySettings() must follow, as the channel is silent until then.
    channel->SaveDefaults();
    channel->ApplySettings();
  }
  // The clock belongs to the process; without this, later tests would run on the stopped time.
  void TearDown() override { SetLogClock(savedClock); }

  // What printing does on standard output.
  template <typename... Args>
  std::string Printed(unsigned level, const char* format, Args... args) {
    // The capture has to begin before the print, and Finish() returns what arrived in between.
    CStdoutCapture capture;
    LogPrint(*channel, level, format, args...);
    return capture.Finish();
  }
  // Moves the clock first and then prints, so `ms` is the time since the previous call. The text
  // goes through "%s", so a percent sign in it is not taken as a conversion.
  std::string PrintedAfterMs(unsigned ms, unsigned level, const char* text) {
    fakeNow += ms * 1000u;
    return Printed(level, "%s", text);
  }

  LogClock savedClock;
  // One registry per test, so stampChannels holds only channels the test itself made.
  CKoLogs registry;
  CKoLog* channel;
};

}  // namespace

namespace {

// Sets the time zone for one test and puts back the one that was set.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The value is copied at once, because the pointer from getenv may stop being valid when the
    // environment changes. `wasSet` keeps an unset variable apart from an empty one.
    const char* old = std::getenv("TZ");
    wasSet = old != nullptr;
    if (wasSet) saved = old;
    LogSetTimeZoneForTesting(zone);
  }
  ~ScopedTimeZone() { LogSetTimeZoneForTesting(wasSet ? saved.c_str() : nullptr); }

 private:
  bool wasSet;
  std::string saved;
};

}  // namespace

TEST_F(KoLogTest, DefaultLayout) {
  // The expected hour, 9, holds only in UTC. The milliseconds are cut, not rounded: .123456 prints
  // as .123.
  ScopedTimeZone utc("UTC0");
  channel->outputs[0].flags = kLogDefaultColumns;
  char expected[100];
  // Composed at run time because the first column is the id of the running thread.
  std::snprintf(expected, sizeof expected,
                "%08X 2020/07/15  9:25:11.123         tr: [   msg] Process a.xml\n", LogThreadId());
  EXPECT_EQ(expected, Printed(kLogMessage, "Process %s", "a.xml"));
}

TEST(LogPlatformTest, TimeZoneSetForATestIsPutBack) {
  const char* before = std::getenv("TZ");
  const std::string expected = before != nullptr ? before : "<unset>";
  {
    // In POSIX notation the sign is what must be added to local time to get UTC, so "-3" lies east
    // and second 0 is 03:00.
    ScopedTimeZone zone("XYZ-3");
    struct tm local;
    ASSERT_TRUE(LogLocalTime(0, &local));
    EXPECT_EQ(3, local.tm_hour);  // Three hours east of UTC.
  }
  const char* after = std::getenv("TZ");
  EXPECT_EQ(expected, after != nullptr ? after : "<unset>");
}

TEST(LogPlatformTest, LocalTimeFollowsTheZone) {
  // The same second, twice in each zone in turn.
  static const struct {
    const char* zone;
    // Hour of the day at second 0 of 1970. For "XYZ+5" that is 0 - 5, which is 19:00 on the day
    // before.
    int hour;
  } kCases[] = {{"UTC0", 0}, {"XYZ-3", 3}, {"XYZ+5", 19}, {"UTC0", 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.zone);
    ScopedTimeZone zone(c.zone);
    // The repeat asks for the same second in an unchanged zone, and the next case asks for it in
    // another. A result remembered by its second alone would fail there.
    for (int i = 0; i < 2; ++i) {
      struct tm local;
      ASSERT_TRUE(LogLocalTime(0, &local));
      EXPECT_EQ(c.hour, local.tm_hour);
    }
  }
}

TEST(LogPlatformTest, ThreadIdIsEachThreadsOwn) {
  const uint32_t mine = LogThreadId();
  EXPECT_EQ(mine, LogThreadId());
  uint32_t other = 0;
  uint32_t otherAgain = 0;
  // The join makes both ids complete before they are compared below.
  std::thread([&] {
    other = LogThreadId();
    otherAgain = LogThreadId();
  }).join();
  EXPECT_NE(0u, other);
  EXPECT_NE(mine, other);
  EXPECT_EQ(other, otherAgain);
#if !defined(_WIN32)
  // The first thread of a process carries the process's id, in a child made
  // by fork as well.
  EXPECT_EQ(static_cast<uint32_t>(getpid()), mine);
  const pid_t child = fork();
  // A thread id remembered from the parent would differ from the child's getpid(). _exit skips the
  // exit handlers and the flushing of stdio buffers copied from the parent, which would print
  // their contents twice.
  if (child == 0) _exit(LogThreadId() == static_cast<uint32_t>(getpid()) ? 0 : 1);
  int status = -1;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif
}

TEST_F(KoLogTest, PrintsNothingBeforeItsSettingsApply) {
  CKoLog* fresh = new CKoLog("fresh", &registry);
  EXPECT_EQ(kLogOff, fresh->minLevel);
  CStdoutCapture capture;
  LogPrint(*fresh, kLogFatal, "dropped");
  EXPECT_EQ("", capture.Finish());
}

TEST_F(KoLogTest, MessagesAndAboveReachTheConsole) {
  static const struct {
    // Only the low seven bits decide: 0x80 & 0x7F is 0 and is dropped, while 0x130 & 0x7F is 0x30
    // and prints. 0x2F is one below the threshold.
    unsigned levelWord;
    const char* line;
  } kCases[] = {
      {0x10, ""},
      {0x2F, ""},
      {0x80, ""},  // Counts as level 0.
      {0x30, "        tr: [   msg] text\n"},
      {0x40, "        tr: [  !wrn] text\n"},
      {0x50, "        tr: [ !!err] text\n"},
      {0x7F, "        tr: [!!!fat] text\n"},
      {0x130, "        tr: [   msg] text\n"},
      {0xFFFFFF30, "        tr: [   msg] text\n"},  // Other bits are ignored.
  };
  EXPECT_EQ(kLogMessage, channel->minLevel);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.levelWord);
    EXPECT_EQ(c.line, Printed(c.levelWord, "%s", "text"));
  }
}

TEST_F(KoLogTest, MessageText) {
  // Line feeds at the end of a message are removed and one is added, while those inside stay.
  // "\n\n" therefore prints as an empty message.
  static const struct {
    const char* text;
    const char* line;
  } kCases[] = {
      {"", "        tr: [   msg] \n"},
      {"a\nb\n\n", "        tr: [   msg] a\nb\n"},
      {"\n\n", "        tr: [   msg] \n"},
      {"100%", "        tr: [   msg] 100%\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.line, Printed(kLogMessage, "%s", c.text));
  }
}

TEST_F(KoLogTest, MessageFormattedAsPrintfDoes) {
  const std::string kLong(10000, 'x');
  const char* volatile kNull = nullptr;  // Unknown to the compiler's format checks.
  static const char* const kFormats[] = {
      "New message: \"%s\"", "%s",        "%s%s",   "100%% %s, %s", "%%s%s%%", "",
      "text only",           "%5s|%-3s|", "%.1s%s",
  };
  // The last pair puts a two-byte character under "%.1s", which splits it, and conversions inside
  // an argument, which must come out as plain text.
  static const char* const kArguments[][2] = {{"a", "bc"}, {"", ""}, {"\xD0\x96", "%s%d"}};
  for (const char* format : kFormats) {
    // Formats that take fewer than two arguments are run as well; C ignores the surplus ones.
    for (const auto& arguments : kArguments) {
      SCOPED_TRACE(format);
      char expected[100];
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
      // The C library's own result is the reference, so no expected texts need to be kept by hand.
      std::snprintf(expected, sizeof expected, format, arguments[0], arguments[1]);
      EXPECT_EQ("        tr: [   msg] "s + expected + "\n",
                Printed(kLogMessage, format, arguments[0], arguments[1]));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    }
  }
  // Two long texts are cut together; a null text prints as printf prints it.
  EXPECT_EQ("        tr: [   msg] " + (kLong + kLong).substr(0, 14486) + "\n",
            Printed(kLogMessage, "%s%s", kLong.c_str(), kLong.c_str()));
  char expected[100];
  std::snprintf(expected, sizeof expected, "<%s>", kNull);
  EXPECT_EQ("        tr: [   msg] "s + expected + "\n", Printed(kLogMessage, "<%s>", kNull));

  // A precision given as an argument: at most that many bytes, fewer at a
  // NUL, no limit when negative.
  static const struct {
    // The last text has a NUL after two bytes, so a precision of 4 still yields "ab".
    int precision;
    const char* text;
  } kPrecisions[] = {{3, "abcdef"}, {0, "abc"}, {10, "ab"}, {-1, "abcdef"}, {4, "ab\0cd"}};
  for (const auto& c : kPrecisions) {
    SCOPED_TRACE(c.precision);
    std::snprintf(expected, sizeof expected, "\"%.*s\" %s %%", c.precision, c.text, "x");
    EXPECT_EQ("        tr: [   msg] "s + expected + "\n",
              Printed(kLogMessage, "\"%.*s\" %s %%", c.precision, c.text, "x"));
  }
  // Not 0-terminated within the precision: nothing past it is read.
  const char kUnterminated[3] = {'a', 'b', 'c'};
  EXPECT_EQ("        tr: [   msg] ab|\n", Printed(kLogMessage, "%.*s|", 2, kUnterminated));
}

TEST_F(KoLogTest, LongMessageIsCut) {
  std::string text(20000, 'x');
  std::string prefix = "        tr: [   msg] ";
  // The limit counts the message alone; the prefix and the final line feed come on top of it.
  EXPECT_EQ(prefix + std::string(14486, 'x') + "\n", Printed(kLogMessage, "%s", text.c_str()));
  // Printed without an argument list, the format text is cut alike.
  CStdoutCapture capture;
  channel->Print(kLogMessage, text.c_str(), nullptr);
  EXPECT_EQ(prefix + std::string(14486, 'x') + "\n", capture.Finish());
}

TEST_F(KoLogTest, IntervalCountsDroppedLines) {
  // The interval is in milliseconds. The calls fall at 0, 10, 20, 999 and 1000 ms: the line at
  // exactly 1000 prints and reports the three dropped before it. The interval then starts again
  // from that line, so "f", 999 ms later, is dropped.
  channel->outputs[0].interval = 1000;
  EXPECT_EQ("        tr: [   msg] a\n", PrintedAfterMs(0, kLogMessage, "a"));
  EXPECT_EQ("", PrintedAfterMs(10, kLogMessage, "b"));
  EXPECT_EQ("", PrintedAfterMs(10, kLogMessage, "c"));
  EXPECT_EQ(2u, channel->outputs[0].suppressed);
  EXPECT_EQ("", PrintedAfterMs(979, kLogMessage, "d"));  // 999 ms after a.
  EXPECT_EQ("        tr: [   msg] [+  3] e\n", PrintedAfterMs(1, kLogMessage, "e"));
  EXPECT_EQ(0u, channel->outputs[0].suppressed);
  EXPECT_EQ("", PrintedAfterMs(999, kLogMessage, "f"));
}

TEST_F(KoLogTest, UnthrottledLinePassesTheInterval) {
  channel->outputs[0].interval = 1000;
  EXPECT_NE("", PrintedAfterMs(0, kLogMessage, "a"));
  // Kept to show that the unthrottled line leaves the interval alone. "c" at 20 ms neither reports
  // nor clears the dropped "b", and "d" at 20 + 980 = 1000 ms after "a" prints with that count.
  const uint64_t last = channel->outputs[0].last;
  EXPECT_EQ("", PrintedAfterMs(10, kLogMessage, "b"));
  EXPECT_EQ("        tr: [   msg] c\n", PrintedAfterMs(10, kLogMessage | kLogUnthrottled, "c"));
  EXPECT_EQ(1u, channel->outputs[0].suppressed);
  EXPECT_EQ(last, channel->outputs[0].last);
  EXPECT_EQ("        tr: [   msg] [+  1] d\n", PrintedAfterMs(980, kLogMessage, "d"));
}

TEST_F(KoLogTest, DtSincePreviousLine) {
  channel->outputs[0].flags = kLogColumnDt;
  // With no earlier line the difference is 0. The number is padded to three digits but may grow
  // wider, as 1500 does.
  EXPECT_EQ("dt:000 a\n", PrintedAfterMs(0, kLogMessage, "a"));
  EXPECT_EQ("dt:1500 b\n", PrintedAfterMs(1500, kLogMessage, "b"));
}

TEST_F(KoLogTest, FilterSearchesTheLine) {
  static const struct {
    const char* expression;
    bool withArguments;
    bool printed;
  } kCases[] = {
      // Found anywhere in the formatted text, not matched whole.
      {"a\\.xml", true, true},
      {"^Process", true, true},
      {"^a", true, false},
      {"b\\.xml", true, false},
      // Without arguments the format text itself is searched.
      {"a\\.xml", false, true},
      {"%s", false, false},
      // An expression that matches the empty context text lets everything pass.
      {"^$", true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expression);
    // Each case replaces the filter of the one before, so the cases do not add up.
    channel->SetFilter(std::make_shared<const std::regex>(c.expression));
    CStdoutCapture capture;
    if (c.withArguments) {
      LogPrint(*channel, kLogMessage, "Process %s", "a.xml");
    } else {
      channel->Print(kLogMessage, "Process a.xml", nullptr);
    }
    EXPECT_EQ(c.printed ? "        tr: [   msg] Process a.xml\n" : "", capture.Finish());
  }
}

TEST_F(KoLogTest, SettingsDecideTheThreshold) {
  channel->outputs[1].level = kLogOn;  // The log file counts only while one is open.
  channel->ApplySettings();
  EXPECT_EQ(kLogMessage, channel->minLevel);
  channel->outputs[0].level = kLogDebug;
  channel->ApplySettings();
  EXPECT_EQ(kLogDebug, channel->minLevel);
  // Mute() raises the threshold but keeps the outputs' levels, which is why the next
  // ApplySettings() returns to debug without setting anything again.
  channel->Mute();
  EXPECT_EQ(kLogOff, channel->minLevel);
  EXPECT_EQ("", Printed(kLogFatal, "%s", "muted"));
  channel->ApplySettings();
  EXPECT_EQ(kLogDebug, channel->minLevel);
  // Restoring changes only the stored settings; the threshold follows with ApplySettings().
  channel->RestoreDefaults();
  channel->ApplySettings();
  EXPECT_EQ(kLogMessage, channel->minLevel);
}

TEST_F(KoLogTest, SwitchOffSelectedOutputs) {
  channel->outputs[1].level = kLogWarning;
  // The mask holds kind bits, not indexes: 0x01 selects the console. The threshold changes at
  // once, with no ApplySettings() in between.
  EXPECT_EQ(channel, &channel->SwitchOff(0x01));
  EXPECT_EQ(kLogOff, channel->outputs[0].level);
  EXPECT_EQ(kLogWarning, channel->minLevel);  // Here the closed log file counts.
  channel->RestoreDefaults();
  EXPECT_EQ(kLogMessage, channel->outputs[0].level);
  // With the save bit the switched output keeps "off" as its default.
  channel->SwitchOff(kLogMaskSaveSwitched | 0x03);
  EXPECT_EQ(kLogOff, channel->minLevel);
  channel->RestoreDefaults();
  EXPECT_EQ(kLogOff, channel->outputs[0].level);
  EXPECT_EQ(kLogOff, channel->outputs[1].level);
}

TEST_F(KoLogTest, DefaultsIncludeTheFilter) {
  auto expression = std::make_shared<const std::regex>("x");
  channel->SetFilter(expression);
  channel->outputs[0].interval = 5;
  channel->SaveDefaults();
  channel->SetFilter(nullptr);
  channel->outputs[0].interval = 0;
  channel->RestoreDefaults();
  // Compares pointers, so it passes only if the defaults share the compiled expression and do not
  // hold a new one.
  EXPECT_EQ(expression, channel->Filter());
  EXPECT_EQ(expression, channel->SavedFilter());
  EXPECT_EQ(5u, channel->outputs[0].interval);
}

TEST_F(KoLogTest, Outputs) {
  // 0x13 is 0x01 | 0x02 | 0x10: console, log file and the time-stamp switch. Only the first two
  // print lines, hence two active outputs out of three.
  EXPECT_EQ(0x13u, channel->OutputMask());
  EXPECT_EQ(3u, channel->OutputCount());
  EXPECT_EQ(2u, channel->activeOutputs);
  EXPECT_EQ(&channel->OutputAt(1), channel->FindOutput(0x02));
  EXPECT_EQ(&channel->OutputAt(0), channel->FindOutput(kLogMaskAll));
  // The cast picks the const overload, which the other calls do not reach.
  EXPECT_EQ(&channel->OutputAt(2), static_cast<const CKoLog*>(channel)->FindOutput(0x10));
  EXPECT_EQ(nullptr, channel->FindOutput(0x0C));
  EXPECT_EQ(0x13u, trLog.OutputMask());
  channel->SetUserValue(42);
  EXPECT_EQ(42u, channel->UserValue());
}

TEST_F(KoLogTest, TimeStampBuffer) {
  // Must be set before ApplySettings(), which sizes the buffer: 10000 records of 2 words make
  // 20000 words, and the last record starts at 20000 - 2 = 19998.
  channel->recordWords = 2;
  channel->outputs[2].level = kLogOn;
  channel->ApplySettings();
  EXPECT_FALSE(channel->stampsOff);
  EXPECT_EQ(20000u, channel->stamps.size());
  EXPECT_EQ(19998u, channel->stampLast);
  EXPECT_EQ((std::vector<CKoLog*>{channel}), registry.stampChannels);

  EXPECT_EQ(nullptr, channel->StampAt(0));  // The write position.
  EXPECT_EQ(&channel->stamps[2], channel->StampAt(2));
  EXPECT_FALSE(channel->RewindStamps());
  // Stands in for filling the buffer: it counts as full once the write position reaches the start
  // of the last record.
  channel->stampWrite = channel->stampLast;
  EXPECT_TRUE(channel->RewindStamps());
  EXPECT_EQ(0u, channel->stampWrite);

  channel->Mute();
  EXPECT_TRUE(channel->stampsOff);
  EXPECT_TRUE(registry.stampChannels.empty());
  // Switches the buffer on again, so that SwitchOff() has something to turn off. It too acts
  // without a further ApplySettings().
  channel->ApplySettings();
  channel->SwitchOff(0x10);
  EXPECT_TRUE(channel->stampsOff);
  EXPECT_TRUE(registry.stampChannels.empty());
}

TEST_F(KoLogTest, DestroyedChannelLeavesStampChannels) {
  CKoLog* other = new CKoLog("other", &registry);
  other->outputs[2].level = kLogOn;
  other->ApplySettings();
  EXPECT_EQ(1u, registry.stampChannels.size());
  // The registry owns the channels it lists, so this one has to leave the list before it is
  // deleted by hand. Its entry in stampChannels is left for the destructor to remove.
  registry.channels.remove(other);
  delete other;
  EXPECT_TRUE(registry.stampChannels.empty());
}

TEST_F(KoLogTest, PrintStamp) {
  static const uint32_t kRecord[2] = {7, 8};
  channel->recordWords = 2;
  channel->stampFormat = "%u-%u";
  FILE* stream = std::tmpfile();
  ASSERT_NE(nullptr, stream);
  // Returns the words in the record, and the time 1234567 prints as seconds, milliseconds and
  // microseconds: 1.234.567.
  EXPECT_EQ(2u, channel->PrintStamp(stream, 1234567, kRecord));
  channel->outputs[2].flags = 0;
  // A printer takes precedence over stampFormat, which is still set here.
  channel->stampPrinter = [](FILE* out, const uint32_t* record) {
    std::fprintf(out, "<%u>", *record);
  };
  EXPECT_TRUE(channel->HasStampPrinter());
  channel->PrintStamp(stream, 5, kRecord);
  // A selector that returns 0 suppresses the line, yet the record's length is still returned, so a
  // caller can step on to the next record.
  channel->stampSelector = [](const uint32_t*) { return 0; };
  EXPECT_EQ(2u, channel->PrintStamp(stream, 5, kRecord));
  EXPECT_EQ("        tr:   1.234.567: 7-8\n  0.000.005: <7>\n", ReadBackAndClose(stream));
}

TEST_F(KoLogTest, LogFileTakesLinesWhileOpen) {
  FILE* file = std::tmpfile();
  ASSERT_NE(nullptr, file);
  channel->outputs[1].flags = channel->outputs[0].flags;
  channel->outputs[1].suppressed = 4;
  channel->outputs[0].suppressed = 4;
  // Shared by all channels. It is set back to null and the settings are applied again before the
  // file is closed below; otherwise later lines would go to a closed stream.
  CKoLog::logStatic.logFile = file;
  channel->ApplySettings();
  // Same columns and count: the console shows the file's prefix.
  EXPECT_EQ("        tr: [   msg] [+  4] a\n", Printed(kLogMessage, "%s", "a"));
  EXPECT_EQ(0u, channel->outputs[0].suppressed);
  // A different count: the console composes its own prefix.
  channel->outputs[1].suppressed = 2;
  EXPECT_EQ("        tr: [   msg] x\n", Printed(kLogMessage, "%s", "x"));
  channel->outputs[1].flags = kLogColumnLevel;
  EXPECT_EQ("        tr: [   msg] b\n", Printed(kLogMessage, "%s", "b"));
  // An output's own level is tested for each line, so this works without ApplySettings(): "c"
  // reaches the console only.
  channel->outputs[1].level = kLogError;
  EXPECT_EQ("        tr: [   msg] c\n", Printed(kLogMessage, "%s", "c"));
  CKoLog::logStatic.logFile = nullptr;
  channel->ApplySettings();

  const std::string text = ReadBackAndClose(file);
  // Two lines of 30 bytes and one of 11, so nothing was written for "c".
  EXPECT_EQ(size_t{71}, text.size());
  EXPECT_EQ("        tr: [   msg] [+  4] a\n        tr: [   msg] [+  2] x\n[   msg] b\n", text);
}

TEST(KoLogStartTest, ProcessChannelsSilentUntilConfigured) {
  // Holds only while no test in this process applies settings to the process-wide channels; the
  // fixture's channels live in a registry of their own.
  for (const CKoLog* channel : CKoLogs::registry->channels) {
    EXPECT_EQ(kLogOff, channel->minLevel) << channel->name;
  }
  CStdoutCapture capture;
  LogPrint(trLog, kLogFatal, "dropped");
  EXPECT_EQ("", capture.Finish());
  EXPECT_LE(CKoLog::logStatic.startTime, LogSystemTimeUs());
}

TEST_F(KoLogTest, PrintStampReadsNoFurtherThanTheRecord) {
  // One word for a format that names two: the second prints as 0 and nothing beyond the array is
  // read.
  static const uint32_t kRecord[1] = {7};
  channel->recordWords = 1;
  channel->stampFormat = "%u-%u";
  channel->outputs[2].flags = 0;
  FILE* stream = std::tmpfile();
  ASSERT_NE(nullptr, stream);
  EXPECT_EQ(1u, channel->PrintStamp(stream, 0, kRecord));
  EXPECT_EQ("  0.000.000: 7-0\n", ReadBackAndClose(stream));
}

TEST_F(KoLogTest, MessageTerminalControlsEscaped) {
  static const struct {
    unsigned level;
    // Some literals are split after "\x9B" because a hex escape takes every hex digit that
    // follows, and the "2" would become part of it.
    const char* text;
    const char* line;
  } kCases[] = {
      // A sentence keeps its line feeds; ESC and BEL go out escaped.
      {kLogMessage, "New message: \"a\nb\x1b]2;t\a\"",
       "        tr: [   msg] New message: \"a\nb\\x1b]2;t\\a\"\n"},
      // C1 in UTF-8; in windows-1251 the same bytes are letters.
      {kLogError,
       "\xC2\x9B"
       "2J",
       "        tr: [ !!err] \\xc2\\x9b2J\n"},
      {kLogError | kLogCp1251,
       "\xC2\x9B"
       "2J\x1b",
       "        tr: [ !!err] \xC2\x9B"
       "2J\\x1b\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.line, Printed(c.level, "%s", c.text));
  }
  // An escaped message is cut like any other, between escapes.
  const std::string text(14480, 'x');
  // The first escape takes the text to 14480 + 4 = 14484 bytes. The second would end at 14488,
  // past the limit of 14486, so it is left out whole and two bytes stay unused.
  EXPECT_EQ("        tr: [   msg] " + text + "\\x1b\n",
            Printed(kLogMessage, "%s\x1b\x1b", text.c_str()));
}
