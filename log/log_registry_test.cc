/*
 * Checks the order, ownership and title width that the channel registry keeps, on the process-wide
 * registry and on local ones. Constructing a channel with a registry enters it there, so many
 * tests drop the result of `new` and let the registry delete it. A channel that leaves through
 * TakeFirst or Clear belongs to the test again, which must delete it. The title format is static
 * and shared by all registries, so the test that widens it also restores it.
 */
#include "log/log_registry.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "log/ko_log.h"
#include "testing/stdout_capture_testutil.h"

namespace {

std::vector<std::string> Names(const CKoLogs& registry) {
  std::vector<std::string> names;
  for (const CKoLog* channel : registry.channels) names.push_back(channel->name);
  return names;
}

// Counts its own destruction.
struct CountedLog : CKoLog {
  CountedLog(const char* channelName, CKoLogs* registry, int* destroyedCount)
      : CKoLog(channelName, registry), destroyed(destroyedCount) {}
  ~CountedLog() override { ++*destroyed; }
  // The test's counter, which must outlive the channel because the destructor writes to it.
  int* destroyed;
};

// Registering a long name widens the process-wide title format: put it back.
struct TitleFormatKeeper {
  TitleFormatKeeper() { std::memcpy(saved, CKoLogs::titleFormat, sizeof saved); }
  ~TitleFormatKeeper() { std::memcpy(CKoLogs::titleFormat, saved, sizeof saved); }
  char saved[sizeof CKoLogs::titleFormat];
};

}  // namespace

// The list holds the channels linked into this test program: a further process-wide channel
// changes the names and the count, and a name of more than ten bytes the width too. Capitals sort
// before small letters, which puts "tr" last.
TEST(LogRegistryTest, ProcessWideChannelsInNameOrder) {
  ASSERT_NE(nullptr, CKoLogs::registry);
  EXPECT_EQ((std::vector<std::string>{"MAIN", "TS dump", "XML", "tr"}), Names(*CKoLogs::registry));
  EXPECT_EQ(4u, CKoLogs::registry->count);
  EXPECT_EQ(10u, CKoLogs::registry->titleWidth);
  EXPECT_STREQ("%10s: ", CKoLogs::titleFormat);
  EXPECT_EQ("tr", trLog.name);
  EXPECT_EQ("XML", xmlLog.name);
}

TEST(LogRegistryTest, KeepsNamesInByteOrder) {
  CKoLogs registry;
  // 0xD0 is above every ASCII byte only when bytes compare as unsigned; as signed it would be
  // negative and come before the letters.
  for (const char* name : {"tr", "MAIN", "XML", "\xD0\xB0", "trace", "t", ""}) {
    new CKoLog(name, &registry);
  }
  EXPECT_EQ((std::vector<std::string>{"", "MAIN", "XML", "t", "tr", "trace", "\xD0\xB0"}),
            Names(registry));
  EXPECT_EQ(7u, registry.count);
  // An equal name goes before the one already there.
  CKoLog* second = new CKoLog("tr", &registry);
  // Four smaller names ("", "MAIN", "XML", "t") stand before it, hence index 4.
  EXPECT_EQ(second, *std::next(registry.channels.begin(), 4));
}

TEST(LogRegistryTest, LongNameWidensTheTitle) {
  // Comes before any registration, so that it saves the format as it was.
  TitleFormatKeeper keeper;
  CKoLogs registry;
  CKoLog* channel = new CKoLog("tr", &registry);
  new CKoLog("fourteen chars", &registry);
  // Shorter than the 14 bytes registered before it, so the width stays: it grows but does not
  // shrink.
  new CKoLog("twelve chars", &registry);
  EXPECT_EQ(14u, registry.titleWidth);
  EXPECT_STREQ("%14s: ", CKoLogs::titleFormat);

  // "tr" then prints after twelve blanks, although it was another channel's name that widened the
  // column.
  channel->outputs[0].flags = kLogColumnTitle | kLogColumnLevel;
  channel->ApplySettings();
  CStdoutCapture capture;
  LogPrint(*channel, kLogMessage, "x");
  EXPECT_EQ("            tr: [   msg] x\n", capture.Finish());
}

TEST(LogRegistryTest, TakeFirstHandsOverInOrder) {
  CKoLogs registry;
  EXPECT_EQ(nullptr, registry.TakeFirst());
  // `count` is unsigned, so decrementing it for an empty list would wrap.
  EXPECT_EQ(0u, registry.count);
  // Registered in reverse, so that the order of taking shows the names' order and not that of
  // registration.
  CKoLog* b = new CKoLog("b", &registry);
  CKoLog* a = new CKoLog("a", &registry);
  EXPECT_EQ(a, registry.TakeFirst());
  EXPECT_EQ(1u, registry.count);
  EXPECT_EQ((std::vector<std::string>{"b"}), Names(registry));
  delete a;
  EXPECT_EQ(b, registry.TakeFirst());
  delete b;
  EXPECT_TRUE(registry.channels.empty());
}

TEST(LogRegistryTest, LastReleaseDeletesRegistryAndChannels) {
  int destroyed = 0;
  CKoLogs* registry = new CKoLogs;
  new CountedLog("a", registry, &destroyed);
  new CountedLog("b", registry, &destroyed);
  // The count starts at 1 and is now 2, so the first Release leaves everything alive and the
  // second deletes the registry with both channels.
  registry->AddRef();
  registry->Release();
  EXPECT_EQ(0, destroyed);
  registry->Release();
  EXPECT_EQ(2, destroyed);
}

TEST(LogRegistryTest, ClearForgetsWithoutDeleting) {
  int destroyed = 0;
  CKoLogs registry;
  CountedLog* channel = new CountedLog("a", &registry, &destroyed);
  registry.Clear();
  EXPECT_EQ(0u, registry.count);
  EXPECT_TRUE(registry.channels.empty());
  EXPECT_EQ(0, destroyed);
  // The registry no longer knows the channel and will not delete it.
  delete channel;
}

TEST(LogRegistryTest, StampChannelsInSwitchOrder) {
  CKoLogs registry;
  CKoLog* a = new CKoLog("a", &registry);
  CKoLog* b = new CKoLog("b", &registry);
  registry.SetStampsActive(a, false);  // Not there: nothing changes.
  EXPECT_TRUE(registry.stampChannels.empty());
  registry.SetStampsActive(b, true);
  registry.SetStampsActive(a, true);
  // The list is now b, a, b; removing the first b leaves a, b.
  registry.SetStampsActive(b, true);
  registry.SetStampsActive(b, false);  // Only the first entry goes.
  EXPECT_EQ((std::vector<CKoLog*>{a, b}), registry.stampChannels);
  // These are plain pointers, dropped before the registry deletes the channels they point to.
  registry.stampChannels.clear();
}
