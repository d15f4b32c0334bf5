/*
 * Runs StartLogging on the process-wide channels and checks the levels it leaves and the text that
 * reaches standard output. The state is shared between tests, so each clears the defaults-saved
 * flag first to get a first run. The second test also puts the level of trLog back.
 */
#include "log/log_startup.h"

#include <string>

#include "gtest/gtest.h"
#include "log/ko_log.h"
#include "log/log_registry.h"
#include "testing/stdout_capture_testutil.h"

namespace {

std::string Printed(unsigned level, const char* text) {
  CStdoutCapture capture;
  // Passing the text through "%s" keeps a percent sign in it from being read as a format.
  LogPrint(trLog, level, "%s", text);
  return capture.Finish();
}

}  // namespace

TEST(LogStartupTest, EveryChannelPrintsMessagesAndAbove) {
  CKoLogs* registry = CKoLogs::registry;
  ASSERT_NE(nullptr, registry);
  // Muted channels print nothing, not even an error, so the output seen later is due to
  // StartLogging.
  for (CKoLog* channel : registry->channels) channel->Mute();
  registry->flags &= ~CKoLogs::kDefaultsSaved;
  EXPECT_EQ("", Printed(kLogError, "Before"));

  StartLogging();
  EXPECT_TRUE(registry->flags & CKoLogs::kDefaultsSaved);
  EXPECT_EQ(4u, registry->count);
  for (const CKoLog* channel : registry->channels) {
    EXPECT_EQ(kLogMessage, channel->minLevel) << channel->name;
  }
  EXPECT_EQ("", Printed(kLogInfo, "Quiet"));
  // Only the end of the line is looked for, as the columns before the title change from run to
  // run.
  EXPECT_NE(std::string::npos, Printed(kLogMessage, "Start").find("tr: [   msg] Start\n"));
  EXPECT_NE(std::string::npos, Printed(kLogWarning, "W").find("tr: [  !wrn] W\n"));
  EXPECT_NE(std::string::npos, Printed(kLogError, "E").find("tr: [ !!err] E\n"));
}

TEST(LogStartupTest, SavesDefaultsOnlyTheFirstTime) {
  CKoLogs* registry = CKoLogs::registry;
  registry->flags &= ~CKoLogs::kDefaultsSaved;
  trLog.outputs[0].level = kLogWarning;
  StartLogging();
  EXPECT_EQ(kLogWarning, trLog.outputs[0].savedLevel);
  EXPECT_EQ(kLogWarning, trLog.minLevel);

  // Changed after the save: the second run must apply the new level yet leave the saved one at
  // warning.
  trLog.outputs[0].level = kLogInfo;
  StartLogging();
  EXPECT_EQ(kLogWarning, trLog.outputs[0].savedLevel);
  EXPECT_EQ(kLogInfo, trLog.minLevel);

  trLog.outputs[0].level = kLogMessage;
  trLog.SaveDefaults();
  trLog.ApplySettings();
}
