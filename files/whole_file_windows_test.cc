// Whole-file tests of what Windows alone does: attributes, names that must be
// UTF-8 to reach the system, names the system would take for devices or find
// too long, and files that other programs hold open for a moment.

#include <windows.h>
// windows.h first: the security headers need its types.
#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "files/testutil_windows.h"
#include "files/whole_file.h"
#include "files/whole_file_testutil.h"
#include "gtest/gtest.h"

namespace {

bool IsReadOnly(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The steps that move a target aside would leave a read-only one beside the
// new file, since it cannot be removed: it is kept as it is instead.
TEST_F(WholeFileTest, ReadOnlyTargetIsLeftAsItIsWithNothingBeside) {
  WriteTestFile("a.xml", "old");
  ASSERT_TRUE(SetFileAttributesA("a.xml", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WriteWholeFile("a.xml", "new", 3));
  EXPECT_EQ("old", ReadTestFile("a.xml"));
  EXPECT_TRUE(IsReadOnly("a.xml"));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("."));
  // A new file is not read-only; once the attribute is gone, the write goes through.
  ASSERT_TRUE(WriteWholeFile("b.xml", "new", 3));
  EXPECT_FALSE(IsReadOnly("b.xml"));
  ASSERT_TRUE(SetFileAttributesA("a.xml", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(WriteWholeFile("a.xml", "new", 3));
  EXPECT_EQ("new", ReadTestFile("a.xml"));
  EXPECT_EQ((Names{"a.xml", "b.xml"}), FolderNames("."));
}

TEST_F(WholeFileTest, BatchLeavesReadOnlyTargetsAsTheyAre) {
  WriteTestFile("a.xml", "old a");
  WriteTestFile("b.xml", "old b");
  ASSERT_TRUE(SetFileAttributesA("b.xml", FILE_ATTRIBUTE_READONLY));
  CWholeFileBatch batch;
  ASSERT_TRUE(batch.Add("a.xml", "new a", 5));
  EXPECT_FALSE(batch.Add("b.xml", "new b", 5));
  EXPECT_EQ(std::vector<String>{}, batch.Commit());
  EXPECT_EQ("new a", ReadTestFile("a.xml"));
  EXPECT_EQ("old b", ReadTestFile("b.xml"));
  EXPECT_EQ((Names{"a.xml", "b.xml"}), FolderNames("."));
}

// Windows names are UTF-16: a name that is not UTF-8 stands for none.
TEST_F(WholeFileTest, NameThatIsNotUtf8IsRefused) {
  String text = "kept";
  EXPECT_FALSE(WriteWholeFile("\xFF.xml", "new", 3));
  EXPECT_FALSE(ReadWholeFile("\xFF.xml", &text));
  EXPECT_EQ("kept", text);
  EXPECT_EQ(Names{}, FolderNames("."));
}

// A target's attributes and creation time stay as they were: a hidden or
// system file is not made plain by being rewritten.
TEST_F(WholeFileTest, RewriteKeepsAttributesAndCreationTime) {
  static const DWORD kAttributes[] = {
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE,                          // 0x22
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE,  // 0x26
      FILE_ATTRIBUTE_ARCHIVE,
  };
  // 2001-09-09, long before the test ran.
  FILETIME created;
  const uint64_t ticks = 126444672000000000u;
  created.dwLowDateTime = static_cast<DWORD>(ticks);
  created.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  for (DWORD attributes : kAttributes) {
    SCOPED_TRACE(attributes);
    WriteTestFile("a.xml", "old");
    ASSERT_TRUE(SetFileAttributesW(FullTestName("a.xml").c_str(), attributes));
    HANDLE file = CreateFileW(FullTestName("a.xml").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_TRUE(SetFileTime(file, &created, nullptr, nullptr));
    CloseHandle(file);
    WIN32_FILE_ATTRIBUTE_DATA before;
    ASSERT_TRUE(
        GetFileAttributesExW(FullTestName("a.xml").c_str(), GetFileExInfoStandard, &before));
    // Wine on Linux keeps no creation time of its own to set.
    const bool systemSetsCreationTime = CompareFileTime(&before.ftCreationTime, &created) == 0;

    ASSERT_TRUE(WriteWholeFile("a.xml", "new", 3));
    EXPECT_EQ("new", ReadFullTestFile("a.xml"));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(FullTestName("a.xml").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(attributes, data.dwFileAttributes);
    if (systemSetsCreationTime) {
      EXPECT_EQ(0, CompareFileTime(&data.ftCreationTime, &created));
    }
    EXPECT_EQ(Names{"a.xml"}, FolderNames("."));
    ASSERT_TRUE(SetFileAttributesW(FullTestName("a.xml").c_str(), FILE_ATTRIBUTE_NORMAL));
  }
}

// The access list of the file, in the system's own text form; "<none>" when
// it cannot be read.
std::wstring AccessListOf(const std::string& name) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(FullTestName(name).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return L"<none>";
  }
  wchar_t* text = nullptr;
  std::wstring list = L"<none>";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    list = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return list;
}

// Gives the file the access list written in the system's text form, protected
// from the folder's or not as the text says.
bool SetAccessList(const std::string& name, const wchar_t* text) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return false;
  }
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  const bool done = GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) && present &&
                    GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                    SetNamedSecurityInfoW(
                        const_cast<wchar_t*>(FullTestName(name).c_str()), SE_FILE_OBJECT,
                        DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0
                                                         ? PROTECTED_DACL_SECURITY_INFORMATION
                                                         : UNPROTECTED_DACL_SECURITY_INFORMATION),
                        nullptr, nullptr, list, nullptr) == ERROR_SUCCESS;
  LocalFree(descriptor);
  return done;
}

// A target with an access list of its own keeps it: the new file does not
// take the one its folder hands down. Every list lets everyone remove the
// file, so that the test's folder can be cleared. Wine keeps a list only as
// the owner, group and other bits of the disk's file and reports one made
// from them: there, only those bits are compared.
TEST_F(WholeFileTest, RewriteKeepsTheTargetsOwnAccessList) {
  static const wchar_t* const kLists[] = {
      L"D:P(A;;FA;;;WD)",              // protected, everyone
      L"D:P(A;;FA;;;BA)(A;;FA;;;WD)",  // protected, two entries
      L"D:P(A;;FR;;;BU)(A;;FA;;;WD)",  // protected, read for users
      L"D:AI(A;;FA;;;WD)",             // an entry of its own, with the folder's
  };
  // A new file's list, for the case where the system keeps none.
  WriteTestFile("plain.xml", "plain");
  const std::wstring plain = AccessListOf("plain.xml");
  for (const wchar_t* list : kLists) {
    SCOPED_TRACE(testing::Message() << std::string(list, list + wcslen(list)));
    WriteTestFile("a.xml", "old");
    ASSERT_TRUE(SetAccessList("a.xml", list));
    const std::wstring before = AccessListOf("a.xml");
    if (before == plain) {
      GTEST_SKIP() << "this system keeps no access list of a file's own";
    }
    ASSERT_TRUE(WriteWholeFile("a.xml", "new", 3));
    EXPECT_EQ("new", ReadFullTestFile("a.xml"));
    EXPECT_EQ(before, AccessListOf("a.xml"));
    EXPECT_EQ((Names{"a.xml", "plain.xml"}), FolderNames("."));
    // A batch hands it over on the thread that flushes the file.
    CWholeFileBatch batch;
    ASSERT_TRUE(batch.Add("a.xml", "newer", 5));
    EXPECT_EQ(std::vector<String>{}, batch.Commit());
    EXPECT_EQ("newer", ReadFullTestFile("a.xml"));
    EXPECT_EQ(before, AccessListOf("a.xml"));
    EXPECT_EQ((Names{"a.xml", "plain.xml"}), FolderNames("."));
  }
  // A target whose list is all the folder's still gets the folder's.
  ASSERT_TRUE(WriteWholeFile("plain.xml", "new", 3));
  EXPECT_EQ(plain, AccessListOf("plain.xml"));
}

// A folder where the user may create no file stays so: each file is tried
// once, twice when its own access list is asked to be kept, and not again
// and again as if another program held it.
TEST_F(WholeFileTest, FolderThatDeniesCreatingIsNotWaitedFor) {
  WriteTestFile("a.xml", "old");
  WriteTestFile("b.xml", "old");
  ASSERT_TRUE(SetAccessList("b.xml", L"D:P(A;;FA;;;WD)"));
  static const struct {
    const char* name;
    bool batch;
  } kCases[] = {{"a.xml", false}, {"a.xml", true}, {"b.xml", false}, {"b.xml", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.name << c.batch);
    int tries = 0;
    DenyCreatingForTesting(&tries);
    if (c.batch) {
      CWholeFileBatch batch;
      EXPECT_FALSE(batch.Add(c.name, "new", 3));
      EXPECT_EQ(std::vector<String>{}, batch.Commit());
    } else {
      EXPECT_FALSE(WriteWholeFile(c.name, "new", 3));
    }
    DenyCreatingForTesting(nullptr);
    EXPECT_GE(tries, 1);
    EXPECT_LE(tries, 2);
    EXPECT_EQ("old", ReadTestFile(c.name));
    EXPECT_EQ((Names{"a.xml", "b.xml"}), FolderNames("."));
  }
}

// The system is handed full "\\?\" names: the names of devices are files
// like any other.
TEST_F(WholeFileTest, DeviceNamesAreFiles) {
  for (const char* name : {"nul.xml", "aux.xml", "com1.xml", "con.xml", "lpt1.xml"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(WriteFullTestFile(name, "old"));
    String text;
    ASSERT_TRUE(ReadWholeFile(name, &text));
    EXPECT_EQ("old", text);
    ASSERT_TRUE(WriteWholeFile(name, "new", 3));
    EXPECT_EQ("new", ReadFullTestFile(name));
    EXPECT_EQ(Names{name}, FolderNames("."));
    // Removed here: the test folder's own clean-up may not reach such a name.
    EXPECT_TRUE(DeleteFileW(FullTestName(name).c_str()));
  }
}

// A folder deeper than the 260 characters of the system's old limit.
TEST_F(WholeFileTest, LongPathsAreReadAndWritten) {
  std::string folder;
  for (int depth = 0; depth < 6; ++depth) {
    folder += (depth == 0 ? "" : "\\") + std::string(60, static_cast<char>('a' + depth));
    ASSERT_TRUE(CreateDirectoryW(FullTestName(folder).c_str(), nullptr)) << depth;
  }
  std::string path = folder + "\\a.xml";
  for (char& c : path) c = c == '\\' ? '/' : c;
  ASSERT_TRUE(WriteWholeFile(path, "old", 3));
  ASSERT_TRUE(WriteWholeFile(path, "new", 3));
  String text;
  ASSERT_TRUE(ReadWholeFile(path.c_str(), &text));
  EXPECT_EQ("new", text);
  EXPECT_EQ("new", ReadFullTestFile(folder + "\\a.xml"));
  ASSERT_TRUE(DeleteFileW(FullTestName(folder + "\\a.xml").c_str()));
  for (; !folder.empty(); folder.resize(folder.size() < 61 ? 0 : folder.size() - 61)) {
    EXPECT_TRUE(RemoveDirectoryW(FullTestName(folder).c_str())) << folder.size();
  }
}

// Another program holds `name` open without sharing it, from now for `ms`
// milliseconds, as virus scanners and sync clients do with new files.
class CHeldOpen {
 public:
  CHeldOpen(const std::string& name, int ms) {
    handle = CreateFileW(FullTestName(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, handle) << name;
    closer = std::thread([this, ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      CloseHandle(handle);
    });
  }
  ~CHeldOpen() { closer.join(); }

 private:
  HANDLE handle;
  std::thread closer;
};

TEST_F(WholeFileTest, FilesHeldOpenForAMomentAreWaitedFor) {
  WriteTestFile("a.xml", "old");
  {
    // Held while it is read, then while it is moved aside.
    CHeldOpen held("a.xml", 300);
    String text;
    ASSERT_TRUE(ReadWholeFile("a.xml", &text));
    EXPECT_EQ("old", text);
    ASSERT_TRUE(WriteWholeFile("a.xml", "new", 3));
  }
  EXPECT_EQ("new", ReadFullTestFile("a.xml"));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("."));
  {
    // Held for longer than is waited: the write fails, nothing is left beside.
    CHeldOpen held("a.xml", 2500);
    EXPECT_FALSE(WriteWholeFile("a.xml", "newer", 5));
  }
  EXPECT_EQ("new", ReadFullTestFile("a.xml"));
  EXPECT_EQ(Names{"a.xml"}, FolderNames("."));
}

// A read of a part of the file that another program locked for a moment is
// tried again, as an open is.
TEST_F(WholeFileTest, ReadsOfALockedPartAreTriedAgain) {
  WriteTestFile("tr.csv", "old");
  LockReadsForTesting(3);
  String text;
  EXPECT_TRUE(ReadWholeFile("tr.csv", &text));
  EXPECT_EQ("old", text);
  // Locked for longer than is waited: the read fails.
  LockReadsForTesting(1000);
  text = "kept";
  EXPECT_FALSE(ReadWholeFile("tr.csv", &text));
  EXPECT_EQ("kept", text);
  LockReadsForTesting(0);
}

// Every flush takes longer than a file held open is waited for, as on a slow
// USB stick or network share, for as long as it lives; at its end, the
// flushes still slowed go on at once and are waited for.
class CSlowFlushes {
 public:
  explicit CSlowFlushes(int ms = 1500) { SlowFlushesForTesting(ms); }
  ~CSlowFlushes() {
    SlowFlushesForTesting(0);
    WaitForFlushesForTesting();
  }
};

struct TFlushCounts {
  int started = 0;
  int ended = 0;
};

// The flushes started and ended since `before` was counted.
TFlushCounts FlushesSince(const TFlushCounts& before) {
  TFlushCounts now;
  CountFlushesForTesting(&now.started, &now.ended);
  now.started -= before.started;
  now.ended -= before.ended;
  return now;
}

// The thread that flushes a file closes it too: an error there is a failed
// write like any other, and the target keeps its old contents.
TEST_F(WholeFileTest, CloseThatFailsAfterTheFlushFailsTheWrite) {
  WriteTestFile("a.xml", "old a");
  WriteTestFile("b.xml", "old b");
  {
    CSlowFlushes slow;  // Closed by the flushing thread, not by Add.
    FailFlushedClosesForTesting(1);
    CWholeFileBatch batch;
    ASSERT_TRUE(batch.Add("a.xml", "new a", 5));
    EXPECT_EQ(std::vector<String>{"a.xml"}, batch.Commit());
    ASSERT_TRUE(batch.Add("b.xml", "new b", 5));
    EXPECT_EQ(std::vector<String>{}, batch.Commit());
  }
  FailFlushedClosesForTesting(0);
  EXPECT_EQ("old a", ReadTestFile("a.xml"));
  EXPECT_EQ("new b", ReadTestFile("b.xml"));
  EXPECT_EQ((Names{"a.xml", "b.xml"}), FolderNames("."));
}

bool stopAsked = false;
bool StopAskedByTest() { return stopAsked; }

// Rewrites `count` files a0.xml, a1.xml... in `batch`, which are all there
// already with "old".
Names AddRewrites(CWholeFileBatch* batch, int count) {
  Names names;
  for (int i = 0; i < count; ++i) {
    names.push_back("a" + std::to_string(i) + ".xml");
    WriteTestFile(names.back(), "old");
  }
  for (const std::string& name : names) EXPECT_TRUE(batch->Add(name, "new", 3)) << name;
  return names;
}

// The threads that flush a group hold its files open meanwhile: the program
// must not take its own handles for another program's.
TEST_F(WholeFileTest, SlowFlushesStillPutEveryFileInPlace) {
  CSlowFlushes slow;
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background);
    CWholeFileBatch batch;
    const Names names = AddRewrites(&batch, 10);
    if (background) {
      EXPECT_EQ(std::vector<String>{}, batch.CommitInBackground());
    }
    EXPECT_EQ(std::vector<String>{}, batch.Commit());
    for (const std::string& name : names) EXPECT_EQ("new", ReadTestFile(name)) << name;
    EXPECT_EQ(names, FolderNames("."));
  }
}

// Dropped, the files still being flushed go, and their targets stay as they
// were. Drop waits for the flush of each file it removes; asked to stop, it
// drops a group in the background too, and waits for no flush: there the
// flushes are slowed far beyond what Drop takes on the busiest machine, so
// none can have ended by the time it returns unless it waited for them (the
// flushes still waiting then are cut short).
TEST_F(WholeFileTest, DropLeavesNothingBesideWhileFlushesAreSlow) {
  static const struct {
    bool background;
    bool stop;
    int flushMs;
  } kCases[] = {{false, false, 1500}, {true, true, 30 * 1000}};
  SetStopQuery(StopAskedByTest);
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.background << c.stop);
    Names names;
    TFlushCounts before;
    CountFlushesForTesting(&before.started, &before.ended);
    {
      CSlowFlushes slow(c.flushMs);
      stopAsked = false;
      CWholeFileBatch batch;
      names = AddRewrites(&batch, 10);
      if (c.background) {
        EXPECT_EQ(std::vector<String>{}, batch.CommitInBackground());
      }
      // A flush under way, however loaded the machine.
      for (int i = 0; i < 60 * 1000 && FlushesSince(before).started == 0; ++i) Sleep(1);
      ASSERT_GT(FlushesSince(before).started, 0);
      stopAsked = c.stop;
      EXPECT_EQ(std::vector<String>{}, batch.Drop());
      const TFlushCounts atDrop = FlushesSince(before);
      if (c.stop) {
        EXPECT_EQ(0, atDrop.ended) << atDrop.started << " started";
      } else {
        EXPECT_EQ(10, atDrop.started);
        EXPECT_EQ(10, atDrop.ended);
      }
    }
    // Once the flushes have ended, their files are gone too.
    for (const std::string& name : names) EXPECT_EQ("old", ReadTestFile(name)) << name;
    EXPECT_EQ(names, FolderNames("."));
  }
  stopAsked = false;
  SetStopQuery(nullptr);
}

}  // namespace
