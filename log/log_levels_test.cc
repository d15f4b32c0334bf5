/*
 * Checks the level prefixes at band edges, the row order and values of the tables, and the
 * settings a new output starts with.
 */
#include "log/log_levels.h"

#include <cstring>

#include "gtest/gtest.h"

TEST(LogLevelsTest, PrefixOfEveryLevelBand) {
  static const struct {
    unsigned level;
    const char* prefix;
  } kCases[] = {
      {0x00, "   all"}, {0x0F, "   all"}, {0x10, "   dbg"}, {0x2F, "   inf"}, {0x30, "   msg"},
      {0x35, "   msg"}, {0x40, "  !wrn"}, {0x5F, " !!err"}, {0x60, "!!!emr"}, {0x7F, "!!!fat"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.level);
    EXPECT_STREQ(c.prefix, LogLevelPrefix(c.level));
  }
}

TEST(LogLevelsTest, TablesKeepTheirOrder) {
  for (int row = 0; row < 9; ++row) {
    EXPECT_EQ(row * 0x10u, kLogLevels[row].value);
    // ComposeLinePrefix copies exactly six bytes of the prefix, so a shorter one would put its NUL
    // into the line.
    EXPECT_EQ(6u, std::strlen(kLogLevels[row].prefix));
    EXPECT_EQ(1u << row, kLogColumns[row].value);
  }
  EXPECT_STREQ("off", kLogLevels[8].name);
  EXPECT_STREQ("dt", kLogColumns[8].name);
  EXPECT_STREQ("timestamps", kLogOutputKinds[4].name);
  // Bit 0x10, the timestamps kind, is left out of "all".
  EXPECT_EQ(0xEFu, kLogOutputKinds[6].value);
}

TEST(LogLevelsTest, NewOutputCarriesTheDefaults) {
  TLogOutput output(kLogKindStamps);
  EXPECT_EQ(kLogMessage, output.level);
  EXPECT_EQ(0x307Bu, output.flags);
  EXPECT_EQ(0u, output.interval);
  EXPECT_EQ(0u, output.suppressed);
  EXPECT_EQ(0u, output.last);
  EXPECT_EQ(output.level, output.savedLevel);
  EXPECT_EQ(output.flags, output.savedFlags);
  EXPECT_EQ(0x10u, output.KindBit());
  // 32 & 0x1F is 0, so the result is 1 and the shift stays below 32 bits.
  EXPECT_EQ(1u, TLogOutput(32 + kLogKindConsole).KindBit());  // Only five bits of the kind count.
}
