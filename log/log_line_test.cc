/*
 * Checks the text that ComposeLinePrefix writes ahead of a log message, column by column. Compose
 * builds the input from one fixed moment, thread id and title format, and returns the text
 * written; the tests vary the flags, the previous line's time, the start time, the buffer size or
 * the name. The calendar time is supplied by hand, so the results do not depend on the machine's
 * time zone. Two tests fill in their own input, as they need another year or other title formats.
 */
#include "log/log_line.h"

#include <cstdio>
#include <string>

#include "gtest/gtest.h"

namespace {

// 2020/07/15 9:25:11.123456, as local time.
const uint64_t kNow = 1594805111123456u;

// Must show the same moment as kNow. Years count from 1900 and months from 0, so 120 and 6 are
// July 2020.
struct tm Local() {
  struct tm local = {};
  local.tm_year = 120;
  local.tm_mon = 6;
  local.tm_mday = 15;
  local.tm_hour = 9;
  local.tm_min = 25;
  local.tm_sec = 11;
  return local;
}

// Takes the output by pointer because composing can change it: the suppressed count is reset once
// shown. The default start time lies 12.345678 seconds before kNow, which is the " 12.345.678 " of
// the ts column. The buffer starts full of '#', so a NUL found inside it was written by the call.
std::string Compose(TLogOutput* output, unsigned levelWord, uint64_t previous,
                    size_t size = kLogPrefixSize, const char* name = "tr",
                    uint64_t startTime = kNow - 12345678) {
  struct tm local = Local();
  TLogLineInput input = {levelWord, kNow, previous, &local, 0x152C, name, "%10s: ", startTime};
  std::string buffer(size, '#');
  size_t length = ComposeLinePrefix(output, input, &buffer[0], size);
  EXPECT_EQ('\0', buffer[length]);
  return buffer.substr(0, length);
}

}  // namespace

TEST(LogLineTest, ColumnsChosenByTheirBits) {
  // The single-bit rows name the bits used in the others. 0x307B is title, level, thread, date,
  // time and ms (0x7B) plus 0x3000, which adds no text. Columns keep a fixed order whatever their
  // bits: title has the lowest bit but follows the thread, date and time.
  static const struct {
    uint32_t flags;
    const char* prefix;
  } kCases[] = {
      // The defaults: thread, date, time, ms, title and level.
      {0x307B, "0000152C 2020/07/15  9:25:11.123         tr: [   msg] "},
      // Each column alone; time alone ends in a blank.
      {0x008, "0000152C "},
      {0x010, "2020/07/15 "},
      {0x020, " 9:25:11 "},
      {0x040, ".123 "},
      {0x080, ".123.456 "},
      {0x001, "        tr: "},
      {0x002, "[   msg] "},
      {0x3000, ""},
      // Time runs into its fraction; us wins over ms.
      {0x060, " 9:25:11.123 "},
      {0x0A0, " 9:25:11.123.456 "},
      {0x0E0, " 9:25:11.123.456 "},
      // ts only without ms or us.
      {0x004, " 12.345.678 "},
      {0x044, ".123 "},
      {0x084, ".123.456 "},
      {0x00C, "0000152C  12.345.678 "},
      // dt, 1.5 seconds after the previous line.
      {0x100, "dt:1500 "},
      {0x180, ".123.456 dt:1500.000 "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.flags);
    TLogOutput output;
    output.flags = c.flags;
    // Every case gets a previous line, yet only those with bit 0x100 show it: 1500000 us is 1500
    // ms, or 1500.000 when us is on too.
    EXPECT_EQ(c.prefix, Compose(&output, kLogMessage, kNow - 1500000));
  }
}

// dt counts whole milliseconds, padded with zeros to at least three digits; the us column adds the
// remaining microseconds, so 42 us reads 000.042.
TEST(LogLineTest, DtForms) {
  TLogOutput output;
  output.flags = kLogColumnDt;
  EXPECT_EQ("dt:000 ", Compose(&output, kLogMessage, 0));                      // No previous line.
  EXPECT_EQ("dt:1234567 ", Compose(&output, kLogMessage, kNow - 1234567890));  // Not cut to 3.
  output.flags = kLogColumnDt | kLogColumnUs;
  EXPECT_EQ(".123.456 dt:000.042 ", Compose(&output, kLogMessage, kNow - 42));
  // A clock that stepped back since the previous line shows no time passed.
  EXPECT_EQ(".123.456 dt:000.000 ", Compose(&output, kLogMessage, kNow + 1500));
  output.flags = kLogColumnDt;
  // The times are unsigned, so a plain subtraction would wrap to a huge dt here.
  EXPECT_EQ("dt:000 ", Compose(&output, kLogMessage, kNow + 3000000));
}

// tm_year -1901 is the year -1, which is padded to four places with blanks, as %4d does, not with
// zeros.
TEST(LogLineTest, YearBeforeZeroKeepsPrintfsForm) {
  struct tm local = Local();
  local.tm_year = -1901;
  TLogOutput output;
  output.flags = kLogColumnDate | kLogColumnTime;
  TLogLineInput input = {kLogMessage, kNow, 0, &local, 0, "tr", "%10s: ", 0};
  char buffer[64];
  ComposeLinePrefix(&output, input, buffer, sizeof buffer);
  EXPECT_STREQ("  -1/07/15  9:25:11 ", buffer);
}

// The start lies 2^32 + 5 microseconds back, a little over 71 minutes, and only the 5 is left.
TEST(LogLineTest, TsCountsModulo32Bits) {
  TLogOutput output;
  output.flags = kLogColumnTs;
  EXPECT_EQ("  0.000.005 ",
            Compose(&output, kLogMessage, 0, kLogPrefixSize, "tr", kNow - (uint64_t{1} << 32) - 5));
}

// The three calls share one output, so their order matters: the unthrottled line neither shows nor
// resets the count, the next line does both, and the last has nothing to show.
TEST(LogLineTest, SuppressedCountShownOnceUnlessUnthrottled) {
  TLogOutput output;
  output.flags = kLogColumnLevel;
  output.suppressed = 7;
  EXPECT_EQ("[ !!err] ", Compose(&output, kLogError | kLogUnthrottled, 0));
  EXPECT_EQ(7u, output.suppressed);
  EXPECT_EQ("[   msg] [+  7] ", Compose(&output, kLogMessage, 0));
  EXPECT_EQ(0u, output.suppressed);
  EXPECT_EQ("[   msg] ", Compose(&output, kLogMessage, 0));
}

// One byte of the size goes to the terminator: 15 leaves 14 characters, which end after "2020/",
// and 1 leaves none. The long name fills the whole prefix, so the level column gets no room.
TEST(LogLineTest, ColumnsThatDoNotFitAreCut) {
  TLogOutput output;
  EXPECT_EQ("0000152C 2020/", Compose(&output, kLogMessage, 0, 15));
  EXPECT_EQ("", Compose(&output, kLogMessage, 0, 1));
  std::string name(2000, 'n');
  output.flags = kLogColumnTitle | kLogColumnLevel;
  EXPECT_EQ(std::string(kLogPrefixSize - 1, 'n'),
            Compose(&output, kLogMessage, 0, kLogPrefixSize, name.c_str()));
}

TEST(LogLineTest, TitleColumnIsPrintfsForm) {
  // "%10s: " with "tr" makes 12 characters and needs 13 bytes, so sizes 11 and 12 cut off the
  // blank, and 11 the colon as well. The later formats differ from the plain "%<width>s: " form by
  // a flag, a missing width or other text around the name.
  static const struct {
    const char* format;
    const char* name;
    size_t size;
  } kCases[] = {
      {"%10s: ", "tr", kLogPrefixSize},
      {"%14s: ", "TS dump", kLogPrefixSize},
      {"%2s: ", "longer", kLogPrefixSize},
      {"%70s: ", "wide", kLogPrefixSize},
      {"%70s: ", "wide", 40},
      {"%10s: ", "tr", 11},
      {"%10s: ", "tr", 12},
      {"%-10s: ", "tr", kLogPrefixSize},
      {"%010s: ", "tr", kLogPrefixSize},
      {"<%s> ", "tr", kLogPrefixSize},
      {"%10s:", "tr", kLogPrefixSize},
      {"%10s: %%", "tr", kLogPrefixSize},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.format);
    TLogOutput output;
    output.flags = kLogColumnTitle;
    // With the title as the only column no calendar time is needed, so `local` may be null.
    TLogLineInput input = {kLogMessage, kNow, 0, nullptr, 0, c.name, c.format, 0};
    std::string buffer(c.size, '#');
    size_t length = ComposeLinePrefix(&output, input, &buffer[0], c.size);
    std::string expected(c.size, '#');
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    // Given the same size, snprintf cuts at the same place. Its return value would be the uncut
    // length, so the expected text is read up to its NUL instead.
    std::snprintf(&expected[0], c.size, c.format, c.name);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    EXPECT_EQ(expected.c_str(), buffer.substr(0, length));
  }
}
