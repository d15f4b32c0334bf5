#include "files/whole_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "files/testutil.h"
#include "files/whole_file_testutil.h"
#include "gtest/gtest.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";

TEST_F(WholeFileTest, ReadKeepsEveryByte) {
  static const std::string kContents[] = {
      "",
      std::string("a\0b\r\nc\r\n", 8),
      "\xEF\xBB\xBFtr('\xD0\x94\xD0\xB0')",
      std::string(100000, 'x') + "end",
  };
  for (const std::string& contents : kContents) {
    SCOPED_TRACE(contents.size());
    WriteTestFile("a.xml", contents);
    String text = "old";
    ASSERT_TRUE(ReadWholeFile("a.xml", &text));
    EXPECT_EQ(contents, text);
  }
}

TEST_F(WholeFileTest, ReadOfWhatIsNoFileFailsAndKeepsTheString) {
  ASSERT_TRUE(std::filesystem::create_directory("x.xml"));
  for (const char* path : {"missing.xml", "x.xml", "."}) {
    SCOPED_TRACE(path);
    String text = "kept";
    EXPECT_FALSE(ReadWholeFile(path, &text));
    EXPECT_EQ("kept", text);
  }
}

TEST_F(WholeFileTest, WriteCreatesAndReplacesTargetAndLeavesNothingBeside) {
  ASSERT_TRUE(WriteWholeFile("a.xml", "old", 3));
  EXPECT_EQ("old", ReadTestFile("a.xml"));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("."));
  ASSERT_TRUE(WriteWholeFile("a.xml", "new\0text", 8));
  EXPECT_EQ(std::string("new\0text", 8), ReadTestFile("a.xml"));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("."));
  ASSERT_TRUE(WriteWholeFile("a.xml", "", 0));
  EXPECT_EQ("", ReadTestFile("a.xml"));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("."));
}

// Names are UTF-8 on every platform, and no byte of the contents is
// translated: line ends stay as they are.
TEST_F(WholeFileTest, NamesBeyondAsciiAndLineEndsStayAsTheyAre) {
  const Names names = {"\xD1\x84.xml", "\xE4\xB8\xAD.xml"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(WriteWholeFile(name, "old", 3));
    ASSERT_TRUE(WriteWholeFile(name, "a\nb\r\n\n", 6));
    String text;
    ASSERT_TRUE(ReadWholeFile(name.c_str(), &text));
    EXPECT_EQ("a\nb\r\n\n", text);
    EXPECT_EQ("a\nb\r\n\n", ReadTestFile(name));
  }
  EXPECT_EQ(names, FolderNames("."));
}

TEST_F(WholeFileTest, WriteWhereNoFileCanBeCreatedFails) {
  WriteTestFile("file", "file");
  ASSERT_TRUE(std::filesystem::create_directory("folder.xml"));
  // A missing folder, a file taken for a folder, a folder as the target.
  for (const char* path : {"missing/a.xml", "file/a.xml", "folder.xml"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(WriteWholeFile(path, "new", 3));
    EXPECT_EQ((Names{"file", "folder.xml"}), FolderNames("."));
    EXPECT_EQ("file", ReadTestFile("file"));
  }
}

TEST_F(WholeFileTest, NamesTakenAgainAndAgainGiveUp) {
  // Every temporary name is "a.xml-" and 22 characters: a file at the one
  // name drawn each time stops the write (a link there too, on systems that
  // have them: see the link tests).
  const std::string planted = "a.xml-" + NameOf('A');
  WriteTestFile(planted, "planted");
  WriteTestFile("a.xml", "old");
  ScriptRandomNames({0});
  EXPECT_FALSE(WriteWholeFile("a.xml", "new", 3));
  EXPECT_EQ("old", ReadTestFile("a.xml"));
  EXPECT_EQ("planted", ReadTestFile(planted));
  EXPECT_EQ((Names{"a.xml", planted}), FolderNames("."));
  ASSERT_TRUE(std::filesystem::remove(planted));

  // Where a rename cannot replace a file, every backup name is "a.xml" and 22
  // characters, no hyphen: a file there is never replaced, and when every
  // draw hits it the target stays as it was.
  UseBackupStepForTesting(true);
  const std::string precious = "a.xml" + NameOf('B');
  WriteTestFile(precious, "precious");
  ScriptRandomNames({0, 1});
  EXPECT_FALSE(WriteWholeFile("a.xml", "new", 3));
  EXPECT_EQ("old", ReadTestFile("a.xml"));
  EXPECT_EQ("precious", ReadTestFile(precious));
  EXPECT_EQ((Names{"a.xml", precious}), FolderNames("."));
  // A later draw finds a free backup name.
  ScriptRandomNames({0, 1, 2});
  EXPECT_TRUE(WriteWholeFile("a.xml", "new", 3));
  EXPECT_EQ("new", ReadTestFile("a.xml"));
  EXPECT_EQ("precious", ReadTestFile(precious));
  EXPECT_EQ((Names{"a.xml", precious}), FolderNames("."));
}

TEST_F(WholeFileTest, FailedReplaceGivesTargetItsOldContentsBack) {
  // The temporary file is gone when its turn comes: through a backup name,
  // the target went there already and must come back; in one rename it
  // never moved.
  for (bool backupStep : {true, false}) {
    SCOPED_TRACE(backupStep);
    UseBackupStepForTesting(backupStep);
    WriteTestFile("a.xml", "old");
    EXPECT_FALSE(SafeReplace("a.xml-gone", "a.xml"));
    EXPECT_EQ("old", ReadTestFile("a.xml"));
    EXPECT_EQ(Names{"a.xml"}, FolderNames("."));
  }
}

// The steps of a replacement that a test makes fail, by the names they touch:
// the temporary name has a hyphen after "a.xml", the backup name none.
enum : unsigned { kNewIn = 1, kOldBack = 2, kRemoveBackup = 4 };
unsigned failingSteps = 0;
bool IsBackup(const char* path) {
  return std::strlen(path) == 27 && std::strchr(path, '-') == nullptr;
}
bool FailingStep(const char* call, const char* from, const char* to) {
  const bool toTarget = to != nullptr && std::strcmp(to, "a.xml") == 0;
  return ((failingSteps & kNewIn) != 0 && toTarget && !IsBackup(from)) ||
         ((failingSteps & kOldBack) != 0 && toTarget && IsBackup(from)) ||
         ((failingSteps & kRemoveBackup) != 0 && std::strcmp(call, "remove") == 0 &&
          IsBackup(from));
}
std::vector<std::string> keptAside;
void RecordKeptAside(const char* target, const char* oldContents, const char* newContents) {
  keptAside = {target, oldContents, newContents};
}

TEST_F(WholeFileTest, FailedStepsNeverRemoveTheLastCopyOfEitherContents) {
  const std::string temporary = "a.xml-" + NameOf('A'), backup = "a.xml" + NameOf('B');
  static const struct {
    unsigned failing;
    const char* target;  // What stands under each name afterwards.
    const char* backup;
    const char* temporary;
    bool reported;
  } kCases[] = {
      // The old contents go back in place: nothing else is left.
      {kNewIn, "old", "<missing>", "<missing>", false},
      // Neither file can take the target's name: both stay, and are named.
      {kNewIn | kOldBack, "<missing>", "old", "new", true},
      // The new contents are in place; the backup is the old contents' copy.
      {kRemoveBackup, "new", "old", "<missing>", true},
  };
  // The steps of a platform whose rename cannot replace a file.
  UseBackupStepForTesting(true);
  SetKeptAsideReporter(RecordKeptAside);
  SetFailuresForTesting(FailingStep);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.failing);
    for (const std::string& name : FolderNames(".")) std::filesystem::remove(name);
    WriteTestFile("a.xml", "old");
    keptAside.clear();
    failingSteps = c.failing;
    ScriptRandomNames({0, 1});
    EXPECT_FALSE(WriteWholeFile("a.xml", "new", 3));
    failingSteps = 0;
    EXPECT_EQ(c.target, ReadTestFile("a.xml"));
    EXPECT_EQ(c.backup, ReadTestFile(backup));
    EXPECT_EQ(c.temporary, ReadTestFile(temporary));
    const std::string newAt = c.temporary == std::string("new") ? temporary : "a.xml";
    EXPECT_EQ(c.reported ? Names({"a.xml", backup, newAt}) : Names(), keptAside);
  }
  SetFailuresForTesting(nullptr);
  SetKeptAsideReporter(nullptr);
}

TEST_F(WholeFileTest, BatchReportsWhatItCouldNotReplaceAndDropsWhatWasNotCommitted) {
  WriteTestFile("a.xml", "old a");
  ASSERT_TRUE(std::filesystem::create_directory("d.xml"));
  {
    CWholeFileBatch batch;
    EXPECT_FALSE(batch.Add("missing/x.xml", "x", 1));
    ASSERT_TRUE(batch.Add("d.xml", "d", 1));  // A folder is never replaced.
    ASSERT_TRUE(batch.Add("a.xml", "new a", 5));
    EXPECT_EQ(std::vector<String>{"d.xml"}, batch.Commit());
    ASSERT_TRUE(batch.Add("a.xml", "newer a", 7));
  }  // Not committed: dropped.
  EXPECT_EQ("new a", ReadTestFile("a.xml"));
  EXPECT_EQ((Names{"a.xml", "d.xml"}), FolderNames("."));
  EXPECT_EQ(Names{}, FolderNames("d.xml"));
}

TEST_F(WholeFileTest, BatchPutsFilesOfSeveralFoldersInPlace) {
  ASSERT_TRUE(std::filesystem::create_directory("sub"));
  WriteTestFile("sub/a.xml", "old");
  const std::string absolute = dir.path() + "/b.xml";
  CWholeFileBatch batch;
  ASSERT_TRUE(batch.Add("sub/a.xml", "new a", 5));
  ASSERT_TRUE(batch.Add(absolute, "new b", 5));
  ASSERT_TRUE(batch.Add("c.xml", "new c", 5));
  EXPECT_EQ(std::vector<String>{}, batch.Commit());
  EXPECT_EQ("new a", ReadTestFile("sub/a.xml"));
  EXPECT_EQ("new b", ReadTestFile("b.xml"));
  EXPECT_EQ("new c", ReadTestFile("c.xml"));
  EXPECT_EQ((Names{"b.xml", "c.xml", "sub"}), FolderNames("."));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("sub"));
}

TEST_F(WholeFileTest, BatchCommitsInTheBackgroundWhileTheNextGroupIsAdded) {
  WriteTestFile("a.xml", "old a");
  // Another name of the old a.xml: it keeps naming the file replaced, whether
  // the group in the background has put the new one in place yet or not.
  std::filesystem::create_hard_link("a.xml", "old.xml");
  ASSERT_TRUE(std::filesystem::create_directory("d.xml"));
  {
    CWholeFileBatch batch;
    ASSERT_TRUE(batch.Add("a.xml", "new a", 5));
    ASSERT_TRUE(batch.Add("d.xml", "d", 1));  // A folder is never replaced.
    EXPECT_EQ(std::vector<String>{}, batch.CommitInBackground());
    EXPECT_EQ(0u, batch.Size());
    // What the group in the background replaces.
    EXPECT_TRUE(batch.Replaces("old.xml"));
    // A link whose target is being replaced may lead nowhere for a moment.
    EXPECT_TRUE(batch.Replaces("missing.xml"));
    ASSERT_TRUE(batch.Add("b.xml", "new b", 5));
    // The next hand-over reports the group before.
    EXPECT_EQ(std::vector<String>{"d.xml"}, batch.CommitInBackground());
    EXPECT_EQ("new a", ReadTestFile("a.xml"));
    EXPECT_FALSE(batch.Replaces("a.xml"));
    EXPECT_FALSE(batch.Replaces("old.xml"));
    ASSERT_TRUE(batch.Add("c.xml", "new c", 5));
    // Commit waits for the group in the background, then puts the rest in
    // place.
    EXPECT_EQ(std::vector<String>{}, batch.Commit());
    EXPECT_EQ("new b", ReadTestFile("b.xml"));
    EXPECT_EQ("new c", ReadTestFile("c.xml"));
    ASSERT_TRUE(batch.Add("e.xml", "new e", 5));
    EXPECT_EQ(std::vector<String>{}, batch.CommitInBackground());
  }  // The destructor waits for the group in the background.
  EXPECT_EQ("new e", ReadTestFile("e.xml"));
  EXPECT_EQ((Names{"a.xml", "b.xml", "c.xml", "d.xml", "e.xml", "old.xml"}), FolderNames("."));
  EXPECT_EQ("old a", ReadTestFile("old.xml"));
}

TEST_F(WholeFileTest, BatchPutsWaitingFilesInPlaceWhenATemporaryFileCannotBeWritten) {
  WriteTestFile("a.xml", "old a");
  WriteTestFile("b.xml", "old b");
  ASSERT_TRUE(std::filesystem::create_directory("d.xml"));
  CWholeFileBatch batch;
  // Nothing waits: the file is not tried again.
  FailTemporaryWritesForTesting(1);
  EXPECT_FALSE(batch.Add("a.xml", "new a", 5));
  EXPECT_EQ((Names{"a.xml", "b.xml", "d.xml"}), FolderNames("."));

  // A group in the background is waited for, a waiting group put in place
  // (the folder fails, and is reported), and the file goes in the next group.
  ASSERT_TRUE(batch.Add("a.xml", "new a", 5));
  EXPECT_EQ(std::vector<String>{}, batch.CommitInBackground());
  ASSERT_TRUE(batch.Add("d.xml", "d", 1));
  ASSERT_TRUE(batch.Add("b.xml", "new b", 5));
  FailTemporaryWritesForTesting(1);
  ASSERT_TRUE(batch.Add("c.xml", "new c", 5));
  EXPECT_EQ("new a", ReadTestFile("a.xml"));
  EXPECT_EQ("new b", ReadTestFile("b.xml"));
  EXPECT_EQ(1u, batch.Size());
  EXPECT_EQ(std::vector<String>{"d.xml"}, batch.TakeFailed());

  // It is tried once more, not twice.
  FailTemporaryWritesForTesting(2);
  EXPECT_FALSE(batch.Add("e.xml", "new e", 5));
  EXPECT_EQ("new c", ReadTestFile("c.xml"));
  EXPECT_EQ(0u, batch.Size());
  EXPECT_EQ(std::vector<String>{}, batch.Commit());
  EXPECT_EQ((Names{"a.xml", "b.xml", "c.xml", "d.xml"}), FolderNames("."));
}

TEST_F(WholeFileTest, BatchTellsAFailureInTheBackgroundAsSoonAsItIsKnown) {
  ASSERT_TRUE(std::filesystem::create_directory("d.xml"));
  CWholeFileBatch batch;
  ASSERT_TRUE(batch.Add("d.xml", "d", 1));
  // The thread may find out before the hand-over returns, or after.
  std::vector<String> failed = batch.CommitInBackground();
  for (int i = 0; i < 2000 && failed.empty(); ++i) {
    failed = batch.TakeFailed();
    if (failed.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Known before the group is joined, and told once.
  EXPECT_EQ(std::vector<String>{"d.xml"}, failed);
  ASSERT_TRUE(batch.Add("a.xml", "new a", 5));
  EXPECT_EQ(std::vector<String>{}, batch.CommitInBackground());

  // Dropping lets the group in the background finish and removes what waits.
  ASSERT_TRUE(batch.Add("b.xml", "new b", 5));
  EXPECT_EQ(std::vector<String>{}, batch.Drop());
  EXPECT_EQ("new a", ReadTestFile("a.xml"));
  EXPECT_EQ((Names{"a.xml", "d.xml"}), FolderNames("."));
  EXPECT_EQ(0u, batch.Size());
  EXPECT_EQ(std::vector<String>{}, batch.Commit());
}

// Memory that runs out anywhere a group is put in place, once or from there
// on, in the background or not: each target holds its new contents, or its
// old ones and is named as failed, and nothing is left beside them. Where not
// even the names could be kept, the batch throws std::bad_alloc instead.
TEST_F(WholeFileTest, BatchOutOfMemoryNamesEveryFileLeftAsItWasAndLeavesNothing) {
  static const struct {
    bool background;
    int failing;  // How many allocations fail, from the one numbered `skip`.
  } kCases[] = {{false, 1}, {false, 1000}, {true, 1}, {true, 1000}};
  ASSERT_TRUE(std::filesystem::create_directory("d.xml"));  // Never replaced: always failed.
  for (const auto& c : kCases) {
    bool allKept = false;  // Some point dropped the whole group.
    bool allPut = false;   // Some point was past the last allocation.
    for (int skip = 0; skip < 8; ++skip) {
      SCOPED_TRACE(std::to_string(c.background) + " " + std::to_string(c.failing) + " from " +
                   std::to_string(skip));
      WriteTestFile("a.xml", "old a");
      WriteTestFile("b.xml", "old b");
      std::filesystem::remove("c.xml");
      std::vector<String> failed;
      bool namesLost = false;
      {
        CWholeFileBatch batch;
        for (const char* target : {"a.xml", "b.xml", "c.xml", "d.xml"}) {
          ASSERT_TRUE(batch.Add(target, target, 5));
        }
        RunOutOfMemoryForTesting(skip, c.failing);
        try {
          if (c.background) failed = batch.CommitInBackground();
          for (const String& path : batch.Commit()) failed.push_back(path);
        } catch (const std::bad_alloc&) {
          namesLost = true;
        }
        RunOutOfMemoryForTesting(0, 0);
      }
      const auto named = [&](const char* path) {
        return std::count(failed.begin(), failed.end(), String(path));
      };
      EXPECT_TRUE(std::filesystem::is_directory("d.xml"));
      EXPECT_TRUE(named("d.xml") == 1 || namesLost);
      size_t kept = 1;
      for (const char* target : {"a.xml", "b.xml", "c.xml"}) {
        SCOPED_TRACE(target);
        const std::string old = target[0] == 'c' ? "<missing>" : "old " + std::string(target, 1);
        if (ReadTestFile(target) == target) {
          EXPECT_EQ(0, named(target));
        } else {
          EXPECT_EQ(old, ReadTestFile(target));
          EXPECT_TRUE(named(target) == 1 || namesLost);
          ++kept;
        }
      }
      if (!namesLost) {
        EXPECT_EQ(kept, failed.size());
      }
      Names expected = {"a.xml", "b.xml", "c.xml", "d.xml"};
      if (ReadTestFile("c.xml") == "<missing>") expected.erase(expected.begin() + 2);
      EXPECT_EQ(expected, FolderNames("."));  // No temporary file left.
      allKept = allKept || kept == 4;
      allPut = allPut || (kept == 1 && !namesLost);
    }
    EXPECT_TRUE(allKept);
    EXPECT_TRUE(allPut);
  }
}

TEST_F(WholeFileTest, PlatformIdentifiesFilesAndStartsWriteBack) {
  WriteTestFile("a.xml", "a");
  WriteTestFile("b.xml", "b");
  TFileIdentity a = {}, again = {}, b = {}, missing = {};
  ASSERT_TRUE(IdentifyFile("a.xml", &a));
  ASSERT_TRUE(IdentifyFile("./a.xml", &again));
  ASSERT_TRUE(IdentifyFile("b.xml", &b));
  EXPECT_FALSE(IdentifyFile("missing.xml", &missing));
  EXPECT_TRUE(a.volume == again.volume && a.file == again.file);
  EXPECT_FALSE(a.volume == b.volume && a.file == b.file);
  EXPECT_TRUE(FlushFolderOf("a.xml"));

  // Starting the write-back early changes nothing of what the file holds.
  bool nameTaken = false;
  const int file = CreateExclusive("c.xml", "c.xml", &nameTaken);
  ASSERT_GE(file, 0);
  ASSERT_EQ(3, WriteSome(file, "new", 3));
  StartWriteBack(file);
  EXPECT_TRUE(CloseFile(file));
  // Opened again, it is flushed.
  const int reopened = OpenForFlush("c.xml");
  ASSERT_GE(reopened, 0);
  EXPECT_TRUE(FlushToDisk(reopened));
  EXPECT_TRUE(CloseFile(reopened));
  EXPECT_EQ("new", ReadTestFile("c.xml"));
  EXPECT_LT(OpenForFlush("missing.xml"), 0);
}

TEST_F(WholeFileTest, RandomNamesUseTheAlphabetEvenly) {
  String first = MakeRandomName();
  String second = MakeRandomName();
  EXPECT_NE(first, second);
  for (const String& name : {first, second}) {
    EXPECT_EQ(22u, name.size());
    EXPECT_EQ(std::string::npos, name.find_first_not_of(kAlphabet)) << name;
  }
  // Bytes of 252 and up are dropped, so that each character has four bytes.
  ScriptRandomNames({255, 252, 62, 63, 251});
  EXPECT_EQ(NameOf('_'), MakeRandomName());
  EXPECT_EQ(NameOf('A'), MakeRandomName());
  EXPECT_EQ(NameOf('_'), MakeRandomName());
}

// The stop query is asked between chunks; `stopAt` is the call that says stop,
// `onCall` runs at each call (to change the file being read, say).
int stopCalls = 0;
int stopAt = 0;
void (*onCall)(int call) = nullptr;
bool ScriptedStop() {
  ++stopCalls;
  if (onCall != nullptr) onCall(stopCalls);
  return stopCalls == stopAt;
}
void StopAfter(int calls, void (*each)(int) = nullptr) {
  stopCalls = 0;
  stopAt = calls;
  onCall = each;
  SetStopQuery(ScriptedStop);
}

// Larger than a few chunks.
const std::string kLarge(size_t{20} << 20, 'x');

TEST_F(WholeFileTest, LongReadAndWriteStopOnRequestAndLeaveNothing) {
  WriteTestFile("a.xml", kLarge);
  StopAfter(2);
  String text = "kept";
  TFileRead read;
  EXPECT_FALSE(ReadWholeFile("a.xml", &text, &read));
  EXPECT_EQ(TFileRead::kStopped, read.failure);
  EXPECT_EQ("kept", text);

  StopAfter(2);
  EXPECT_FALSE(
      WriteWholeFile("a.xml", kLarge.data() + 1, static_cast<uint32_t>(kLarge.size() - 1)));
  EXPECT_EQ(kLarge.size(), ReadTestFile("a.xml").size());
  CWholeFileBatch batch;
  StopAfter(2);
  EXPECT_FALSE(batch.Add("b.xml", kLarge.data(), static_cast<uint32_t>(kLarge.size())));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("."));

  // Never asked to stop, both go to the end.
  StopAfter(0);
  ASSERT_TRUE(ReadWholeFile("a.xml", &text, &read));
  EXPECT_EQ(kLarge, text);
  EXPECT_GT(stopCalls, 1);
}

void AppendToA(int call) {
  if (call == 2) std::ofstream("a.xml", std::ios::binary | std::ios::app) << "more";
}

TEST_F(WholeFileTest, ReadTellsWhichFileItReadAndWhetherItChangedMeanwhile) {
  WriteTestFile("a.xml", kLarge);
  String text;
  TFileRead read;
  ASSERT_TRUE(ReadWholeFile("a.xml", &text, &read));
  EXPECT_EQ(TFileRead::kNone, read.failure);
  EXPECT_TRUE(read.steady);
  TFileIdentity now;
  ASSERT_TRUE(IdentifyFile("a.xml", &now));
  EXPECT_TRUE(SameFileUnchanged(now, read.identity));
  EXPECT_EQ(kLarge.size(), read.identity.size);

  // Saved in place by another program between two chunks.
  StopAfter(0, AppendToA);
  ASSERT_TRUE(ReadWholeFile("a.xml", &text, &read));
  EXPECT_FALSE(read.steady);
}

// How another program saved the target after it was read.
enum class Save { kNone, kInPlace, kByRename, kRemoved };
void SaveTarget(Save save) {
  switch (save) {
    case Save::kNone:
      break;
    case Save::kInPlace:
      // The same size: only the time tells.
      WriteTestFile("a.xml", "OLD");
      std::filesystem::last_write_time(
          "a.xml", std::filesystem::last_write_time("a.xml") + std::chrono::seconds(3));
      break;
    case Save::kByRename:
      WriteTestFile("saved", "OLD");
      std::filesystem::rename("saved", "a.xml");
      break;
    case Save::kRemoved:
      std::filesystem::remove("a.xml");
      break;
  }
}

TEST_F(WholeFileTest, TargetSavedByAnotherProgramAfterTheReadIsLeftAsItIs) {
  static const struct {
    Save save;
    bool batch;
    const char* target;  // What the target holds afterwards.
  } kCases[] = {
      {Save::kNone, false, "new"},          {Save::kNone, true, "new"},
      {Save::kInPlace, false, "OLD"},       {Save::kInPlace, true, "OLD"},
      {Save::kByRename, false, "OLD"},      {Save::kByRename, true, "OLD"},
      {Save::kRemoved, false, "<missing>"}, {Save::kRemoved, true, "<missing>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.save) * 2 + c.batch);
    for (const std::string& name : FolderNames(".")) std::filesystem::remove(name);
    WriteTestFile("a.xml", "old");
    String text;
    TFileRead read;
    ASSERT_TRUE(ReadWholeFile("a.xml", &text, &read));
    bool changed = false;
    bool written = false;
    std::vector<String> failed, left;
    if (c.batch) {
      CWholeFileBatch batch;
      ASSERT_TRUE(batch.Add("a.xml", "new", 3, &read.identity));
      SaveTarget(c.save);
      failed = batch.Commit();
      left = batch.TakeChanged();
      changed = !left.empty();
      written = failed.empty() && left.empty();
    } else {
      String temporary = "a.xml-" + NameOf('A');
      WriteTestFile(temporary, "new");
      SaveTarget(c.save);
      written = SafeReplace(temporary, "a.xml", &read.identity, &changed);
    }
    const bool unchanged = c.save == Save::kNone;
    EXPECT_EQ(unchanged, written);
    EXPECT_EQ(!unchanged, changed);
    EXPECT_EQ(std::vector<String>{}, failed);
    EXPECT_EQ(c.target, ReadTestFile("a.xml"));
    EXPECT_EQ(c.save == Save::kRemoved ? Names{} : Names{"a.xml"}, FolderNames("."));
  }
}

// The longest name a file system takes, in ASCII and in two-byte characters
// (the temporary's name is never cut inside one).
TEST_F(WholeFileTest, NamesUpToTheFileSystemsLimitAreWritten) {
  std::string cyrillic = "x";
  while (cyrillic.size() + 2 <= 251) cyrillic += "\xD1\x84";
  const Names names = {std::string(251, 'a') + ".xml", cyrillic + ".xml",
                       std::string(228, 'b') + ".xml"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    ASSERT_TRUE(WriteWholeFile(name, "old", 3));
    ASSERT_TRUE(WriteWholeFile(name, "new", 3));
    CWholeFileBatch batch;
    ASSERT_TRUE(batch.Add(name, "newer", 5));
    EXPECT_EQ(std::vector<String>{}, batch.Commit());
    EXPECT_EQ("newer", ReadTestFile(name));
  }
  Names sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, FolderNames("."));
}

}  // namespace
