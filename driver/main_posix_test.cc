// End-to-end tests of what POSIX systems alone have: links, permission bits,
// limits on the files a process writes or holds open, signals and pipes.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/main_testutil.h"
#include "files/testutil.h"
#include "gtest/gtest.h"

namespace {

// A rewrite run over many files, each of which holds a translation.
constexpr int kManyFiles = 300;
const char kOldText[] = "<a caption='" SOHRANIT "'/>\n";
const char kNewText[] = "<a caption='Save'/>\n";

std::string ManyName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "m%03d.xml", i);
  return name;
}

void WriteManyFiles() {
  WriteTestFile("tr.csv", kTable);
  for (int i = 0; i < kManyFiles; ++i) WriteTestFile(ManyName(i), kOldText);
}

// The files that hold their new contents, after checking that the others hold
// their old ones and that nothing else lies beside them.
int CountRewritten() {
  int rewritten = 0;
  std::vector<std::string> names;
  for (int i = 0; i < kManyFiles; ++i) {
    names.push_back(ManyName(i));
    const std::string text = ReadTestFile(names.back());
    if (text == kNewText) {
      ++rewritten;
    } else {
      EXPECT_EQ(kOldText, text) << names.back();
    }
  }
  names.push_back("tr.csv");
  EXPECT_EQ(names, FolderNames("."));
  return rewritten;
}

// xmltr started in the current folder, its standard output a pipe of one
// page, so that it runs at most a page of log lines ahead of the reader.
struct Started {
  pid_t pid = -1;
  int output = -1;
};

Started StartXmltr(const std::vector<std::string>& args, rlim_t descriptorLimit = RLIM_INFINITY) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  fcntl(pipeFds[1], F_SETPIPE_SZ, 4096);
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
    // As a shell starts a program: whatever the test runner ignores or blocks.
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit limit = {descriptorLimit, descriptorLimit};
    if (descriptorLimit != RLIM_INFINITY && setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
    std::vector<char*> argv = {const_cast<char*>(XMLTR_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(XMLTR_BINARY, argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  return {child, pipeFds[0]};
}

// Reads the output until it holds `text`, or to its end when `text` is empty.
void ReadOutput(int output, const std::string& text, std::string* read) {
  char buffer[256];
  ssize_t got;
  while ((text.empty() || read->find(text) == std::string::npos) &&
         (got = ::read(output, buffer, sizeof buffer)) > 0) {
    read->append(buffer, static_cast<size_t>(got));
  }
}

int WaitFor(pid_t child) {
  int status = -1;
  EXPECT_EQ(child, waitpid(child, &status, 0));
  return status;
}

TEST_F(MainTest, SaveBeyondTheFileSizeLimitIsReportedAndTheSummaryFollows) {
  WriteTestFile("tr.csv", kTable);
  WriteTestFile("a.xml", kCollectedFile);

  // Any file larger than 64 bytes fails to be written, tr.tr.csv among them.
  const RunResult run = RunXmltr(kCollect, 64);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(kMergedTableNotSavedLines, run.lines);
  EXPECT_EQ((std::vector<std::string>{"a.xml", "tr.csv"}), FolderNames("."));
}

TEST_F(MainTest, LinkToNothingIsSkippedLikeAFolder) {
  WriteTestFile("tr.csv", kTable);
  WriteTestFile("a.xml", "tr('One')\n");
  std::filesystem::create_symlink("nowhere.xml", "c.xml");

  RunResult run = RunXmltr(kCollect);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ((LogLines{
                {kLogMessage, "Start"},
                {kLogMessage, "Process a.xml"},
                {kLogMessage, "New message: \"One\""},
                {kLogMessage, "Loading c.xml"},
                {kLogMessage, "Saved to tr.tr.csv"},
                {kLogMessage, "Total 4 sentences (1 added)"},
            }),
            run.lines);

  run = RunXmltr(kRewrite);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ((LogLines{
                {kLogMessage, "Start"},
                {kLogMessage, "Process a.xml"},
                {kLogMessage, "Loading c.xml"},
                {kLogMessage, "Total 3 sentences (0 added)"},
            }),
            run.lines);
  EXPECT_EQ((std::vector<std::string>{"a.xml", "c.xml", "tr.csv", "tr.tr.csv"}), FolderNames("."));
}

// A file without write permission is rewritten all the same (its folder is
// writable), and the new file keeps its permission bits.
TEST_F(MainTest, ReadOnlyTargetIsRewrittenAndKeepsItsBits) {
  WriteTestFile("tr.csv", kTable);
  WriteTestFile("a.xml", "<a caption='" SOHRANIT "'/>\n");
  ASSERT_EQ(0, chmod("a.xml", 0444));

  const RunResult run = RunXmltr(kRewrite);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ((LogLines{
                {kLogMessage, "Start"},
                {kLogMessage, "Process a.xml"},
                {kLogMessage, "Total 3 sentences (0 added)"},
            }),
            run.lines);
  EXPECT_EQ("<a caption='Save'/>\n", ReadTestFile("a.xml"));
  struct stat status;
  ASSERT_EQ(0, stat("a.xml", &status));
  EXPECT_EQ(0444u, status.st_mode & 07777);
  EXPECT_EQ((std::vector<std::string>{"a.xml", "tr.csv"}), FolderNames("."));
}

TEST_F(MainTest, LinkedFileIsReadAsTheFilesWrittenOneAfterTheOtherLeaveIt) {
  // Pairs (C, B) then (B, A): 'A' becomes 'B', and 'B' becomes 'C'.
  WriteTestFile("tr.csv",
                "origin,en,ru\n"
                ",English,Russian\n"
                "\"C\",\"\",\"B\"\n"
                "\"B\",\"\",\"A\"");
  // b.xml is a link to a.xml, which comes first: by the time b.xml is read,
  // a.xml holds 'B', so b.xml becomes 'C' (a file of its own now).
  WriteTestFile("a.xml", "'A'");
  std::filesystem::create_symlink("a.xml", "b.xml");
  // d.xml is a link to e.xml, which comes after it: e.xml is read as it was.
  WriteTestFile("e.xml", "'A'");
  std::filesystem::create_symlink("e.xml", "d.xml");
  // z.xml is a link to a.xml read a group of files later, while a.xml's group
  // may still be being put in place.
  std::vector<std::string> names = {"a.xml", "b.xml", "d.xml", "e.xml"};
  for (int i = 0; i < 70; ++i) {
    names.push_back("m" + std::to_string(100 + i) + ".xml");
    WriteTestFile(names.back(), "'A'");
  }
  std::filesystem::create_symlink("a.xml", "z.xml");
  names.push_back("tr.csv");
  names.push_back("z.xml");

  const RunResult run = RunXmltr(kRewrite);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("'B'", ReadTestFile("a.xml"));
  EXPECT_EQ("'C'", ReadTestFile("b.xml"));
  EXPECT_EQ("'B'", ReadTestFile("d.xml"));
  EXPECT_EQ("'B'", ReadTestFile("e.xml"));
  EXPECT_EQ("'B'", ReadTestFile("m169.xml"));
  // a.xml holds 'B' after b.xml's rewrite; z.xml reads it and gets 'C'.
  EXPECT_EQ("'C'", ReadTestFile("z.xml"));
  struct stat info;
  ASSERT_EQ(0, lstat("b.xml", &info));
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(names, FolderNames("."));
  EXPECT_EQ(77u, run.lines.size());  // Start, 75 files, the summary: no errors.
}

// Waiting files hold no descriptor: under a low limit every readable file is
// read and rewritten all the same.
TEST_F(MainTest, EveryFileIsRewrittenUnderALowDescriptorLimit) {
  WriteManyFiles();
  const Started run = StartXmltr(kRewrite, 16);
  std::string output;
  ReadOutput(run.output, "", &output);
  close(run.output);
  const int status = WaitFor(run.pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  LogLines expected = {{kLogMessage, "Start"}};
  for (int i = 0; i < kManyFiles; ++i) expected.push_back({kLogMessage, "Process " + ManyName(i)});
  expected.push_back({kLogMessage, "Total 3 sentences (0 added)"});
  EXPECT_EQ(expected, ParseLogLines(output, kConsoleLineEnd));
  EXPECT_EQ(kManyFiles, CountRewritten());
}

// Stopped mid-run, the program leaves every file with its old or its new
// contents and no temporary file beside it; the first group was put in place
// before the stop, the last files were never reached.
TEST_F(MainTest, StopSignalEndsTheRunBetweenFilesAndLeavesNoTemporaryFile) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    ScopedTempDir runDir;
    runDir.CreateAndEnter("xmltr-signal");
    WriteManyFiles();
    const Started run = StartXmltr(kRewrite);
    std::string output;
    // Well past the first group of files.
    ReadOutput(run.output, "Process " + ManyName(100), &output);
    ASSERT_EQ(0, kill(run.pid, signal));
    ReadOutput(run.output, "", &output);
    close(run.output);
    const int status = WaitFor(run.pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << output;
    EXPECT_EQ(signal, WTERMSIG(status));
    EXPECT_EQ(std::string::npos, output.find("Total")) << output;
    const int rewritten = CountRewritten();
    EXPECT_GE(rewritten, 64);
    EXPECT_EQ(kNewText, ReadTestFile(ManyName(0)));
    EXPECT_EQ(kOldText, ReadTestFile(ManyName(kManyFiles - 1)));
  }
}

// As `xmltr x | head -1`: the reader goes away after a line, and the program
// rewrites every file all the same.
TEST_F(MainTest, ClosedOutputPipeDoesNotStopTheRewrite) {
  WriteManyFiles();
  const Started run = StartXmltr(kRewrite);
  std::string output;
  ReadOutput(run.output, "\n", &output);
  close(run.output);
  const int status = WaitFor(run.pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(kManyFiles, CountRewritten());
}

}  // namespace

// No file name or text drives the terminal or starts a line of its own: the
// controls of names are escaped, line feeds and tabs too; those of texts are
// escaped but for the line feeds of a multi-line sentence.
TEST_F(MainTest, NamesAndTextsPrintTheirControlsEscaped) {
  WriteTestFile("tr.csv", kTable);
  WriteTestFile("b\x1b[1A\x1b[2K\r X.xml", "tr('Two\nlines\x1b[2J')\n");
  WriteTestFile("c\x1b]2;title\a.xml", "<a t='" FAIL_RU "\x1b]2;t\a'/>      \n");
  WriteTestFile("d\n         tr: [ !!err] Can't save e.xml", "");

  const RunResult run = RunXmltr(kCollect);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ((LogLines{
                {kLogMessage, "Start"},
                {kLogMessage, "Process b\\x1b[1A\\x1b[2K\\r X.xml"},
                {kLogMessage, "New message: \"Two"},
                {kLogOff, "lines\\x1b[2J\""},
                {kLogMessage, "Process c\\x1b]2;title\\a.xml"},
                {kLogError, Cp1251(FAIL_RU) + "\\x1b]2;t\\a"},
                {kLogMessage, "Process d\\n         tr: [ !!err] Can't save e.xml"},
                {kLogWarning, "Can't keep \"Two"},
                {kLogOff, "lines\\x1b[2J\" in tr.tr.csv"},
                {kLogMessage, "Saved to tr.tr.csv"},
                {kLogError, "has 1 not tr"},
                {kLogMessage, "Total 4 sentences (1 added)"},
            }),
            run.lines);
}
