// End-to-end tests of what Windows alone does: the read-only attribute keeps
// a file as it is, names of devices are files, files that another program
// holds open for a moment are waited for, a slow disk changes nothing but the
// time taken, a message's CR LF comes out as it is, and both programs carry
// their manifest.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "files/testutil.h"
#include "files/testutil_windows.h"
#include "gtest/gtest.h"
#include "testing/main_testutil.h"
#include "testing/program_testutil.h"

namespace {

void MakeReadOnly(const char* path) {
  ASSERT_TRUE(SetFileAttributesA(path, FILE_ATTRIBUTE_READONLY)) << path;
}

// A read-only file is never replaced: the rename steps would leave its old
// contents under a backup name beside the new file. It stays as it is, with
// a line that says so, and the walk goes on.
TEST_F(MainTest, ReadOnlyTargetIsLeftUntouchedAndReported) {
  WriteTestFile("tr.csv", kTable);
  const std::string before = "<a caption='" SOHRANIT "'/>\n";
  WriteTestFile("a.xml", before);
  WriteTestFile("b.xml", before);
  MakeReadOnly("a.xml");
  const uint64_t identity = FileIdentity("a.xml");

  const RunResult run = RunXmltr(kRewrite);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(RewriteLines(3, {{kLogMessage, "Process a.xml"},
                             {kLogError, "Can't save a.xml"},
                             {kLogMessage, "Process b.xml"}}),
            run.lines);
  EXPECT_EQ(before, ReadTestFile("a.xml"));
  EXPECT_EQ(identity, FileIdentity("a.xml"));
  EXPECT_EQ("<a caption='Save'/>\n", ReadTestFile("b.xml"));
  EXPECT_EQ((std::vector<std::string>{"a.xml", "b.xml", "tr.csv"}), FolderNames("."));
}

TEST_F(MainTest, SaveOverReadOnlyMergedTableIsReportedAndTheSummaryFollows) {
  WriteTestFile("tr.csv", kTable);
  WriteTestFile("a.xml", kCollectedFile);
  WriteTestFile("tr.tr.csv", "old");
  MakeReadOnly("tr.tr.csv");

  const RunResult run = RunXmltr(kCollect);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(kMergedTableNotSavedLines, run.lines);
  EXPECT_EQ("old", ReadTestFile("tr.tr.csv"));
  EXPECT_EQ((std::vector<std::string>{"a.xml", "tr.csv", "tr.tr.csv"}), FolderNames("."));
}

// The system is handed full names, so these are files like any other.
TEST_F(MainTest, DeviceNamesAreReadAndRewrittenLikeAnyFile) {
  WriteTestFile("tr.csv", kTable);
  ASSERT_TRUE(WriteFullTestFile("aux.xml", "<a caption=\"tr('One')\"/>\n"));
  ASSERT_TRUE(WriteFullTestFile("nul.xml", "<a caption=\"tr('Two')\"/>\n"));
  EXPECT_EQ((LogLines{
                {kLogMessage, "Start"},
                {kLogMessage, "Process aux.xml"},
                {kLogMessage, "New message: \"One\""},
                {kLogMessage, "Process nul.xml"},
                {kLogMessage, "New message: \"Two\""},
                {kLogMessage, "Saved to tr.tr.csv"},
                {kLogMessage, "Total 5 sentences (2 added)"},
            }),
            RunXmltr(kCollect).lines);

  const std::string before = "<a caption='" SOHRANIT "'/>\n";
  ASSERT_TRUE(WriteFullTestFile("aux.xml", before));
  ASSERT_TRUE(WriteFullTestFile("nul.xml", before));
  EXPECT_EQ(RewriteLines(3, {{kLogMessage, "Process aux.xml"}, {kLogMessage, "Process nul.xml"}}),
            RunXmltr(kRewrite).lines);
  for (const char* name : {"aux.xml", "nul.xml"}) {
    EXPECT_EQ("<a caption='Save'/>\n", ReadFullTestFile(name)) << name;
    // Removed here: the test folder's own clean-up may not reach such a name.
    EXPECT_TRUE(DeleteFileW(FullTestName(name).c_str())) << name;
  }
  EXPECT_EQ((std::vector<std::string>{"tr.csv", "tr.tr.csv"}), FolderNames("."));
}

// What a rewrite run left in a folder of its own.
struct TRewritten {
  RunResult run;
  std::vector<std::string> names;  // The folder's, sorted.
  std::vector<std::string> texts;  // The *.xml files' contents, in that order.
};

// Makes the folder `folder`, puts the table and `count` files in it (some with
// translations to put back, some without), runs `program` in rewrite mode
// there and reads what it left.
TRewritten RewriteInFolder(const std::string& program, const char* folder, int count) {
  static const char* const kTexts[] = {
      "<a caption='" SOHRANIT "'/>\n",
      "<a caption='" OTMENA "' title='" SOHRANIT "'/>\n",
      "<a caption='Untouched'/>\n",
  };
  TRewritten result;
  EXPECT_TRUE(CreateDirectoryA(folder, nullptr)) << folder;
  EXPECT_TRUE(SetCurrentDirectoryA(folder)) << folder;
  WriteTestFile("tr.csv", kTable);
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.xml", i);
    WriteTestFile(name, kTexts[i % 3]);
  }
  const TProgramRun run = RunProgram(program, kRewrite);
  result.run = {run.status, ParseLogLines(run.output, kConsoleLineEnd)};
  result.names = FolderNames(".");
  for (const std::string& name : result.names) {
    if (name != "tr.csv") result.texts.push_back(ReadTestFile(name));
  }
  EXPECT_TRUE(SetCurrentDirectoryA("..")) << folder;
  return result;
}

// On a slow disk, where each flush takes longer than a file that another
// program holds open is waited for, the threads that flush a group hold its
// files open meanwhile, and the program must not take them for another
// program's: a rewrite there, of a group put in place in the background and
// then the last one, leaves what it leaves on a quick disk, line for line
// and byte for byte, and nothing beside.
TEST_F(MainTest, RewriteOnASlowDiskLeavesWhatItLeavesOnAQuickOne) {
  const int kFiles = 66;  // Past the group of 64.
  const TRewritten quick = RewriteInFolder(XMLTR_BINARY, "quick", kFiles);
  const TRewritten slow = RewriteInFolder(XMLTR_SLOW_FLUSHES, "slow", kFiles);
  // The quick run as any rewrite: every file rewritten, nothing beside.
  EXPECT_EQ(0, quick.run.status);
  ASSERT_EQ(static_cast<size_t>(kFiles) + 1, quick.names.size());
  ASSERT_EQ(static_cast<size_t>(kFiles), quick.texts.size());
  EXPECT_EQ("<a caption='Save'/>\n", quick.texts[0]);
  EXPECT_EQ("<a caption='Cancel' title='Save'/>\n", quick.texts[1]);
  EXPECT_EQ("<a caption='Untouched'/>\n", quick.texts[2]);
  LogLines processed;
  for (size_t i = 0; i < quick.texts.size(); ++i) {
    processed.push_back({kLogMessage, "Process " + quick.names[i]});
  }
  EXPECT_EQ(RewriteLines(3, processed), quick.run.lines);
  // The slow one as the quick one.
  EXPECT_EQ(quick.run.status, slow.run.status);
  EXPECT_EQ(quick.run.lines, slow.run.lines);
  EXPECT_EQ(quick.names, slow.names);
  EXPECT_EQ(quick.texts, slow.texts);
}

// Standard output is in text mode there, which adds a CR to every line feed:
// the CR of a message's own CR LF does not come out twice.
TEST_F(MainTest, MessageWithCrLfPrintsCrLf) {
  WriteTestFile("tr.csv", kTable);
  WriteTestFile("a.xml", "<a caption=\"tr('one\r\ntwo')\"/>\n");
  const TProgramRun run = RunProgram(XMLTR_BINARY, kCollect);
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.output.find("New message: \"one\r\ntwo\"\r\n")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("\r\r")) << run.output;
}

// Both programs carry a manifest: without one, Windows keeps a program's
// current folder within 260 characters whatever its own setting says, and
// treats the program as one written for an old version.
TEST(ProgramManifestTest, BothProgramsCarryTheirManifest) {
  for (const char* program : {XMLTR_BINARY, XMLTR_CHECK_BINARY}) {
    SCOPED_TRACE(program);
    HMODULE module = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    // A program's manifest is its resource 1 of type 24.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const char* data = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    const std::string manifest =
        data != nullptr ? std::string(data, SizeofResource(module, found)) : "";
    FreeLibrary(module);
    EXPECT_NE(std::string::npos,
              manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                            "WindowsSettings\">true</longPathAware>"));
    // Windows 10 and 11.
    EXPECT_NE(std::string::npos,
              manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"));
  }
}

// Runs the helper that opens every new file of the current folder without
// sharing it and holds it for a moment, as virus scanners and sync clients
// do; Stop() ends it and tells how many files it held.
class CNewFilesHeld {
 public:
  explicit CNewFilesHeld(int ms) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE writeEnd;
    if (!CreatePipe(&output, &writeEnd, &inheritable, 0)) return;
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string commandLine = "\"" XMLTR_HOLD_NEW_FILES "\" " + std::to_string(ms);
    started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &process);
    CloseHandle(writeEnd);
    // It has listed the folder once it says so.
    if (started) ready = ReadAll().rfind("ready", 0) == 0;
  }
  ~CNewFilesHeld() {
    if (started) {
      TerminateProcess(process.hProcess, 1);
      Close();
    }
    CloseHandle(output);
  }
  bool Ready() const { return ready; }

  // The count of files held, -1 when the helper did not say.
  int Stop() {
    if (!started) return -1;
    WriteTestFile("hold-stop", "");
    int held = -1;
    if (std::sscanf(ReadAll().c_str(), "held %d", &held) != 1) held = -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    Close();
    std::remove("hold-stop");
    return held;
  }

 private:
  // What the helper prints next: one line, as it prints a line at a time.
  std::string ReadAll() {
    char buffer[256];
    DWORD got = 0;
    if (!ReadFile(output, buffer, sizeof buffer, &got, nullptr)) return "";
    return std::string(buffer, got);
  }
  void Close() {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    started = false;
  }

  HANDLE output = nullptr;
  PROCESS_INFORMATION process = {};
  bool started = false;
  bool ready = false;
};

TEST_F(MainTest, FilesHeldOpenForAMomentByAnotherProgramAreAllRewritten) {
  WriteTestFile("tr.csv", kTable);
  const std::string before = "<a caption='" SOHRANIT "'/>\n";
  std::vector<std::string> names = {"tr.csv"};
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.xml", i);
    WriteTestFile(name, before);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());

  CNewFilesHeld holder(300);
  ASSERT_TRUE(holder.Ready());
  const RunResult run = RunXmltr(kRewrite);
  const int held = holder.Stop();
  // Without any file held, the test would show nothing.
  EXPECT_GT(held, 0);
  EXPECT_EQ(0, run.status);
  for (const auto& line : run.lines) EXPECT_EQ(kLogMessage, line.first) << line.second;
  for (const std::string& name : names) {
    if (name != "tr.csv") {
      EXPECT_EQ("<a caption='Save'/>\n", ReadTestFile(name)) << name;
    }
  }
  EXPECT_EQ(names, FolderNames("."));
  std::printf("%d new files held for 300 ms\n", held);
}

}  // namespace
