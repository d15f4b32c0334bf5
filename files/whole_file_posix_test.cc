// Whole-file tests of what POSIX systems alone have: permission bits, links,
// other users, and a limit on the size of the files a process writes.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/whole_file.h"
#include "files/whole_file_testutil.h"
#include "gtest/gtest.h"

namespace {

mode_t PermissionBits(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 ? status.st_mode & 07777 : 0;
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

// Where the file system lacks the atomic no-replace rename, the backup name
// is looked at before the target moves there: a file at it is never replaced.
TEST_F(WholeFileTest, BackupNameIsNeverTakenWithoutAtomicNoReplaceRename) {
  UseBackupStepForTesting(true);
  DenyAtomicNoReplaceForTesting(true);
  WriteTestFile("a.xml", "old");
  const std::string precious = "a.xml" + NameOf('B');
  WriteTestFile(precious, "precious");
  // The temporary name, then the backup name that is taken, then a free one.
  ScriptRandomNames({0, 1, 2});
  const bool written = WriteWholeFile("a.xml", "new", 3);
  // Every draw hits the taken name: the target stays as it was.
  ScriptRandomNames({3, 1});
  const bool blocked = WriteWholeFile("a.xml", "newer", 5);
  DenyAtomicNoReplaceForTesting(false);
  EXPECT_TRUE(written);
  EXPECT_FALSE(blocked);
  EXPECT_EQ("new", ReadTestFile("a.xml"));
  EXPECT_EQ("precious", ReadTestFile(precious));
  EXPECT_EQ((Names{"a.xml", precious}), FolderNames("."));
}

TEST_F(WholeFileTest, FoldersAreFlushedAndLinksShareTheirTargetsIdentity) {
  ASSERT_EQ(0, mkdir("sub", 0755));
  for (const std::string& path : {std::string("a.xml"), std::string("sub/a.xml"),
                                  dir.path() + "/a.xml", std::string("/a.xml")}) {
    EXPECT_TRUE(FlushFolderOf(path.c_str())) << path;
  }
  EXPECT_FALSE(FlushFolderOf("missing/a.xml"));

  WriteTestFile("a.xml", "a");
  ASSERT_EQ(0, symlink("a.xml", "link.xml"));
  TFileIdentity a = {}, link = {};
  ASSERT_TRUE(IdentifyFile("a.xml", &a));
  ASSERT_TRUE(IdentifyFile("link.xml", &link));
  EXPECT_TRUE(a.volume == link.volume && a.file == link.file);
}

// Runs `read` in a child process and gives what it returned, 2 when it did
// not return within five seconds (the child is then killed), 3 when the
// child failed otherwise: a read that blocks fails the test instead of
// hanging it.
int WithinFiveSeconds(int (*read)()) {
  const pid_t child = fork();
  if (child == 0) _exit(read());
  int status = 0;
  for (int waited = 0; waited < 500; ++waited) {
    if (waitpid(child, &status, WNOHANG) == child) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    }
    usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return 2;
}

const char* readPath = nullptr;
int ReadPathInChild() {
  String text = "kept";
  TFileRead read;
  const bool done = ReadWholeFile(readPath, &text, &read);
  if (text != "kept") return 4;
  return done ? 1 : read.failure == TFileRead::kNotAFile ? 0 : 5;
}

// A FIFO, with or without a writer, and devices are not files: opening them
// never waits, and nothing is read from them.
TEST_F(WholeFileTest, ReadOfFifosAndDevicesNeverBlocksAndFails) {
  ASSERT_EQ(0, mkfifo("fifo.xml", 0644));
  ASSERT_EQ(0, mkfifo("written-fifo.xml", 0644));
  // Kept open for writing (and reading, so the open does not wait), with
  // bytes in it.
  const int writer = open("written-fifo.xml", O_RDWR);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(4, write(writer, "data", 4));
  ASSERT_EQ(0, symlink("/dev/zero", "zero.xml"));
  ASSERT_EQ(0, symlink("/dev/null", "null.xml"));
  for (const char* path : {"fifo.xml", "written-fifo.xml", "zero.xml", "null.xml"}) {
    SCOPED_TRACE(path);
    readPath = path;
    EXPECT_EQ(0, WithinFiveSeconds(ReadPathInChild));
  }
  close(writer);
}

// A FIFO planted at a temporary file's name while the file waits in a batch:
// it is never waited on nor put in place, and the file is reported.
int CommitOverPlantedFifo() {
  ScriptRandomNames({0});
  CWholeFileBatch batch;
  if (!batch.Add("a.xml", "new a", 5)) return 3;
  const std::string temporary = "a.xml-" + NameOf('A');
  if (unlink(temporary.c_str()) != 0 || mkfifo(temporary.c_str(), 0600) != 0) return 4;
  return batch.Commit() == std::vector<String>{"a.xml"} ? 0 : 1;
}

TEST_F(WholeFileTest, FifoPlantedAtATemporaryNameNeverBlocksTheBatch) {
  WriteTestFile("a.xml", "old a");
  EXPECT_EQ(0, WithinFiveSeconds(CommitOverPlantedFifo));
  EXPECT_EQ("old a", ReadTestFile("a.xml"));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("."));
}

int ReadWithoutDescriptors() {
  const rlimit limit = {8, 8};
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
  while (open("a.xml", O_RDONLY) >= 0) {
  }
  String text;
  TFileRead read;
  return !ReadWholeFile("a.xml", &text, &read) && read.failure == TFileRead::kNoDescriptor ? 0 : 1;
}

TEST_F(WholeFileTest, ReadTellsALackOfDescriptors) {
  WriteTestFile("a.xml", "a");
  EXPECT_EQ(0, WithinFiveSeconds(ReadWithoutDescriptors));
}

// The calls of a replacement, as "rename from to" and "remove path".
std::vector<std::string> calls;
bool RecordCall(const char* call, const char* from, const char* to) {
  calls.push_back(std::string(call) + " " + from + (to != nullptr ? std::string(" ") + to : ""));
  return false;
}

// Readers of the target find the old file or the new one at every moment,
// and a kill at any instant leaves the target in place: one rename does it.
TEST_F(WholeFileTest, TargetIsReplacedInOneRename) {
  WriteTestFile("a.xml", "old");
  ScriptRandomNames({0});
  calls.clear();
  SetFailuresForTesting(RecordCall);
  const bool written = WriteWholeFile("a.xml", "new", 3);
  SetFailuresForTesting(nullptr);
  EXPECT_TRUE(written);
  EXPECT_EQ(std::vector<std::string>{"rename a.xml-" + NameOf('A') + " a.xml"}, calls);
  EXPECT_EQ("new", ReadTestFile("a.xml"));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("."));
}

// Run by root, a rewritten file keeps its owner and group, whoever they are.
TEST_F(WholeFileTest, RootKeepsTheOwnerAndGroupOfARewrittenFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
  WriteTestFile("a.xml", "old");
  ASSERT_EQ(0, chown("a.xml", 1234, 5678));
  ASSERT_EQ(0, chmod("a.xml", 0640));
  ASSERT_TRUE(WriteWholeFile("a.xml", "new", 3));
  CWholeFileBatch batch;
  ASSERT_TRUE(batch.Add("a.xml", "newer", 5));
  EXPECT_EQ(std::vector<String>{}, batch.Commit());
  struct stat status;
  ASSERT_EQ(0, stat("a.xml", &status));
  EXPECT_EQ(1234u, status.st_uid);
  EXPECT_EQ(5678u, status.st_gid);
  EXPECT_EQ(0640u, status.st_mode & 07777);
  EXPECT_EQ("newer", ReadTestFile("a.xml"));
}

// Anyone else gives a file they rewrite their own owner, without failing.
TEST_F(WholeFileTest, OrdinaryUserRewritesAnothersFileAsTheirOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a file of another user, which only root can make";
  ASSERT_EQ(0, chmod(".", 0777));
  WriteTestFile("a.xml", "old");
  ASSERT_EQ(0, chown("a.xml", 1234, 5678));
  EXPECT_TRUE(WriteInChild("a.xml", "new", RLIM_INFINITY, User::kOrdinary));
  struct stat status;
  ASSERT_EQ(0, stat("a.xml", &status));
  EXPECT_EQ(65534u, status.st_uid);
  EXPECT_EQ("new", ReadTestFile("a.xml"));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("."));
}

}  // namespace
