#include "files/whole_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files/testutil.h"
#include "files/whole_file_platform.h"
#include "gtest/gtest.h"

namespace {

using Names = std::vector<std::string>;

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";

// A predictable random source for the tests: the n-th batch is all
// scriptedBytes[n] (the last one repeats), so the n-th name drawn is 22 times
// the same character.
std::vector<unsigned char> scriptedBytes;
size_t scriptedBatch = 0;
void ScriptedSource(unsigned char* data, size_t size) {
  size_t index = std::min(scriptedBatch++, scriptedBytes.size() - 1);
  for (size_t i = 0; i < size; ++i) data[i] = scriptedBytes[index];
}
void ScriptRandomNames(std::vector<unsigned char> bytes) {
  scriptedBytes = std::move(bytes);
  scriptedBatch = 0;
  SetRandomSourceForTesting(ScriptedSource);
}
std::string NameOf(char c) { return std::string(22, c); }

mode_t PermissionBits(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 ? status.st_mode & 07777 : 0;
}

struct WholeFileTest : testing::Test {
  void SetUp() override { dir.CreateAndEnter("xmltr-whole-file"); }
  void TearDown() override {
    SetRandomSourceForTesting(nullptr);
    dir.Cleanup();
  }
  ScopedTempDir dir;
};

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
  ASSERT_EQ(0, mkdir("x.xml", 0777));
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

TEST_F(WholeFileTest, NewFileKeepsPermissionBitsOfTheOneItReplaces) {
  for (mode_t bits : {0640, 0604, 0755}) {
    SCOPED_TRACE(bits);
    WriteTestFile("a.xml", "old");
    ASSERT_EQ(0, chmod("a.xml", bits));
    ASSERT_TRUE(WriteWholeFile("a.xml", "new", 3));
    EXPECT_EQ(bits, PermissionBits("a.xml"));
  }
  // A new file gets the defaults: 0666 less the umask.
  mode_t mask = umask(022);
  ASSERT_TRUE(WriteWholeFile("b.xml", "new", 3));
  umask(mask);
  EXPECT_EQ(0644u, PermissionBits("b.xml"));
}

TEST_F(WholeFileTest, WriteWhereNoFileCanBeCreatedFails) {
  WriteTestFile("file", "file");
  ASSERT_EQ(0, mkdir("folder.xml", 0777));
  // A missing folder, a file taken for a folder, a folder as the target.
  for (const char* path : {"missing/a.xml", "file/a.xml", "folder.xml"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(WriteWholeFile(path, "new", 3));
    EXPECT_EQ((Names{"file", "folder.xml"}), FolderNames("."));
    EXPECT_EQ("file", ReadTestFile("file"));
  }
}

enum class User { kSame, kOrdinary };

// Runs WriteWholeFile in a child process, which may write no more than
// `limit` bytes to any file and, when the tests run as the superuser, may work
// as an ordinary user (whom folder permissions bind). True when the write
// reported success.
bool WriteInChild(const char* path, const std::string& data, rlim_t limit, User user) {
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);  // A write past the limit then fails with EFBIG.
    struct rlimit rl = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(2);
    if (user == User::kOrdinary && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(2);
    _exit(WriteWholeFile(path, data.data(), static_cast<uint32_t>(data.size())) ? 1 : 0);
  }
  int status = 0;
  EXPECT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(2, WEXITSTATUS(status));
  return WEXITSTATUS(status) == 1;
}

TEST_F(WholeFileTest, WriteIntoReadOnlyFolderFailsAndKeepsTarget) {
  ASSERT_EQ(0, chmod(".", 0777));  // The child may be another user.
  ASSERT_EQ(0, mkdir("ro", 0777));
  WriteTestFile("ro/a.xml", "old");
  ASSERT_EQ(0, chmod("ro/a.xml", 0666));
  ASSERT_EQ(0, chmod("ro", 0555));
  EXPECT_FALSE(WriteInChild("ro/a.xml", "new", RLIM_INFINITY, User::kOrdinary));
  EXPECT_EQ("old", ReadTestFile("ro/a.xml"));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("ro"));
  // The same child writes where it may.
  ASSERT_EQ(0, chmod("ro", 0777));
  EXPECT_TRUE(WriteInChild("ro/a.xml", "new", RLIM_INFINITY, User::kOrdinary));
  EXPECT_EQ("new", ReadTestFile("ro/a.xml"));
}

TEST_F(WholeFileTest, WriteThatFailsMidwayKeepsTargetAndLeavesNoTemporaryFile) {
  const std::string data(100000, 'n');
  WriteTestFile("a.xml", "old");
  EXPECT_FALSE(WriteInChild("a.xml", data, 4096, User::kSame));
  EXPECT_EQ("old", ReadTestFile("a.xml"));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("."));
  EXPECT_FALSE(WriteInChild("b.xml", data, 4096, User::kSame));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("."));
  // The same write within the limit goes through.
  EXPECT_TRUE(WriteInChild("a.xml", data, data.size(), User::kSame));
  EXPECT_EQ(data, ReadTestFile("a.xml"));
}

TEST_F(WholeFileTest, LinkPlantedAtTemporaryNameIsNeverFollowed) {
  // The link points at a file that exists, or at one that does not yet.
  for (bool victimExists : {true, false}) {
    SCOPED_TRACE(victimExists);
    if (victimExists) WriteTestFile("victim", "victim");
    const std::string planted = "a.xml-" + NameOf('A');
    ASSERT_EQ(0, symlink("victim", planted.c_str()));
    // The first name drawn is the planted one, the next one is free.
    ScriptRandomNames({0, 1, 2});
    ASSERT_TRUE(WriteWholeFile("a.xml", "new", 3));
    EXPECT_EQ("new", ReadTestFile("a.xml"));
    EXPECT_EQ(victimExists ? "victim" : "<missing>", ReadTestFile("victim"));
    Names expected = {"a.xml", planted};
    if (victimExists) expected.push_back("victim");
    EXPECT_EQ(expected, FolderNames("."));
    ASSERT_EQ(0, unlink(planted.c_str()));
    unlink("victim");
    unlink("a.xml");
  }
}

TEST_F(WholeFileTest, NamesTakenAgainAndAgainGiveUp) {
  // Every temporary name is "a.xml-" and 22 characters: a link at the one
  // name drawn each time stops the write.
  const std::string planted = "a.xml-" + NameOf('A');
  ASSERT_EQ(0, symlink("victim", planted.c_str()));
  WriteTestFile("a.xml", "old");
  ScriptRandomNames({0});
  EXPECT_FALSE(WriteWholeFile("a.xml", "new", 3));
  EXPECT_EQ("old", ReadTestFile("a.xml"));
  EXPECT_EQ((Names{"a.xml", planted}), FolderNames("."));
  ASSERT_EQ(0, unlink(planted.c_str()));

  // Every backup name is "a.xml" and 22 characters, no hyphen: a file there
  // is never replaced, and when every draw hits it the target stays as it was.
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
  WriteTestFile("a.xml", "old");
  // The temporary file is gone when its turn comes: the target went to the
  // backup name already and must come back.
  EXPECT_FALSE(SafeReplace("a.xml-gone", "a.xml"));
  EXPECT_EQ("old", ReadTestFile("a.xml"));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("."));
}

TEST_F(WholeFileTest, BatchReplacesTargetsOnlyOnCommit) {
  WriteTestFile("a.xml", "old a");
  WriteTestFile("b.xml", "old b");
  ASSERT_EQ(0, chmod("b.xml", 0640));
  CWholeFileBatch batch;
  ASSERT_TRUE(batch.Add("a.xml", "new a", 5));
  ASSERT_TRUE(batch.Add("b.xml", "new b!", 6));
  ASSERT_TRUE(batch.Add("c.xml", "", 0));
  EXPECT_EQ(3u, batch.Size());
  // Nothing has changed under the targets' names yet.
  EXPECT_EQ("old a", ReadTestFile("a.xml"));
  EXPECT_EQ("<missing>", ReadTestFile("c.xml"));
  EXPECT_EQ(5u, FolderNames(".").size());  // Two targets, three temporary files.

  EXPECT_EQ(std::vector<String>{}, batch.Commit());
  EXPECT_EQ(0u, batch.Size());
  EXPECT_EQ("new a", ReadTestFile("a.xml"));
  EXPECT_EQ("new b!", ReadTestFile("b.xml"));
  EXPECT_EQ("", ReadTestFile("c.xml"));
  EXPECT_EQ(0640u, PermissionBits("b.xml"));
  EXPECT_EQ((Names{"a.xml", "b.xml", "c.xml"}), FolderNames("."));
}

TEST_F(WholeFileTest, BatchReportsWhatItCouldNotReplaceAndDropsWhatWasNotCommitted) {
  WriteTestFile("a.xml", "old a");
  ASSERT_EQ(0, mkdir("d.xml", 0755));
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

TEST_F(WholeFileTest, BatchKnowsWhichFilesItReplaces) {
  WriteTestFile("a.xml", "a");
  WriteTestFile("other.xml", "other");
  ASSERT_EQ(0, symlink("a.xml", "soft.xml"));
  ASSERT_EQ(0, link("a.xml", "hard.xml"));
  ASSERT_EQ(0, mkdir("sub", 0755));
  ASSERT_EQ(0, symlink("../a.xml", "sub/up.xml"));
  CWholeFileBatch batch;
  EXPECT_FALSE(batch.Replaces("a.xml"));
  ASSERT_TRUE(batch.Add("a.xml", "new a", 5));
  ASSERT_TRUE(batch.Add("new.xml", "new", 3));  // No target yet: replaces nothing.
  // The target under any of its names, and nothing else.
  for (const char* same : {"a.xml", "./a.xml", "soft.xml", "hard.xml", "sub/up.xml"}) {
    EXPECT_TRUE(batch.Replaces(same)) << same;
  }
  for (const char* other : {"other.xml", "new.xml", "missing.xml", "sub"}) {
    EXPECT_FALSE(batch.Replaces(other)) << other;
  }
  EXPECT_EQ(std::vector<String>{}, batch.Commit());
  EXPECT_FALSE(batch.Replaces("a.xml"));
  EXPECT_EQ("new a", ReadTestFile("soft.xml"));
  EXPECT_EQ("a", ReadTestFile("hard.xml"));  // The old file, under its other name.
}

TEST_F(WholeFileTest, BatchPutsFilesOfSeveralFoldersInPlace) {
  ASSERT_EQ(0, mkdir("sub", 0755));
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
  ASSERT_EQ(0, symlink("a.xml", "link.xml"));
  ASSERT_EQ(0, mkdir("d.xml", 0755));
  {
    CWholeFileBatch batch;
    ASSERT_TRUE(batch.Add("a.xml", "new a", 5));
    ASSERT_TRUE(batch.Add("d.xml", "d", 1));  // A folder is never replaced.
    EXPECT_EQ(std::vector<String>{}, batch.CommitInBackground());
    EXPECT_EQ(0u, batch.Size());
    // What the group in the background replaces, under any name.
    EXPECT_TRUE(batch.Replaces("link.xml"));
    ASSERT_TRUE(batch.Add("b.xml", "new b", 5));
    // The next hand-over reports the group before.
    EXPECT_EQ(std::vector<String>{"d.xml"}, batch.CommitInBackground());
    EXPECT_EQ("new a", ReadTestFile("a.xml"));
    EXPECT_FALSE(batch.Replaces("a.xml"));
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
  EXPECT_EQ((Names{"a.xml", "b.xml", "c.xml", "d.xml", "e.xml", "link.xml"}), FolderNames("."));
}

TEST_F(WholeFileTest, PlatformFlushesFoldersAndIdentifiesFiles) {
  ASSERT_EQ(0, mkdir("sub", 0755));
  for (const std::string& path : {std::string("a.xml"), std::string("sub/a.xml"),
                                  dir.path() + "/a.xml", std::string("/a.xml")}) {
    EXPECT_TRUE(FlushFolderOf(path.c_str())) << path;
  }
  EXPECT_FALSE(FlushFolderOf("missing/a.xml"));

  WriteTestFile("a.xml", "a");
  WriteTestFile("b.xml", "b");
  ASSERT_EQ(0, symlink("a.xml", "link.xml"));
  TFileIdentity a = {}, b = {}, link = {}, missing = {};
  ASSERT_TRUE(IdentifyFile("a.xml", &a));
  ASSERT_TRUE(IdentifyFile("b.xml", &b));
  ASSERT_TRUE(IdentifyFile("link.xml", &link));
  EXPECT_FALSE(IdentifyFile("missing.xml", &missing));
  EXPECT_TRUE(a.volume == link.volume && a.file == link.file);
  EXPECT_FALSE(a.volume == b.volume && a.file == b.file);

  // Starting the write-back early changes nothing of what the file holds.
  bool nameTaken = false;
  const int file = CreateExclusive("c.xml", "c.xml", &nameTaken);
  ASSERT_GE(file, 0);
  ASSERT_EQ(3, WriteSome(file, "new", 3));
  StartWriteBack(file);
  EXPECT_TRUE(FlushToDisk(file));
  EXPECT_TRUE(CloseFile(file));
  EXPECT_EQ("new", ReadTestFile("c.xml"));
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

}  // namespace
