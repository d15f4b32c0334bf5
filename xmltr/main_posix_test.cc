// End-to-end tests of what POSIX systems alone have: links, permission bits,
// FIFOs and devices, limits on the files a process writes, holds open or
// keeps in memory, signals and pipes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/testutil.h"
#include "gtest/gtest.h"
#include "testing/cyrillic_words_testutil.h"
#include "testing/main_testutil.h"

namespace {

// AddressSanitizer maps terabytes of shadow memory: a limit on the address
// space cannot be tried in a sanitized build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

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

// Limits of the started program, as `ulimit` sets them in a shell.
struct Limits {
  rlim_t descriptors = RLIM_INFINITY;
  rlim_t fileSize = RLIM_INFINITY;  // Bytes.
  rlim_t addressSpace = RLIM_INFINITY;
};

Started StartXmltr(const std::vector<std::string>& args, const Limits& limits = {}) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  fcntl(pipeFds[1], F_SETPIPE_SZ, 4096);
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
    // As a shell starts a program: whatever the test runner ignores or blocks.
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const struct {
      int resource;
      rlim_t value;
    } kLimits[] = {{RLIMIT_NOFILE, limits.descriptors},
                   {RLIMIT_FSIZE, limits.fileSize},
                   {RLIMIT_AS, limits.addressSpace}};
    for (const auto& limit : kLimits) {
      const rlimit value = {limit.value, limit.value};
      if (limit.value != RLIM_INFINITY && setrlimit(limit.resource, &value) != 0) _exit(126);
    }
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

// How a started run ended: its wait status and log lines, or that it was
// still running after ten seconds, when it is killed. A run that hangs fails
// the test instead of hanging it.
struct Finished {
  bool hung = false;
  int status = -1;
  std::string output;
  LogLines lines;
};

Finished FinishXmltr(const Started& run) {
  Finished finished;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pollfd output = {run.output, POLLIN, 0};
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(&output, 1, static_cast<int>(left.count())) <= 0) {
      finished.hung = true;
      kill(run.pid, SIGKILL);
      break;
    }
    const ssize_t got = ::read(run.output, buffer, sizeof buffer);
    if (got <= 0) break;
    finished.output.append(buffer, static_cast<size_t>(got));
  }
  close(run.output);
  finished.status = WaitFor(run.pid);
  finished.lines = ParseLogLines(finished.output, kConsoleLineEnd);
  return finished;
}

bool ExitedWithZero(const Finished& run) {
  return !run.hung && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

// As `ulimit -f` in a shell, the signal left as it is: a file past the limit
// fails alone and is told; the walk goes on, and nothing is left beside.
TEST_F(MainTest, FailedWriteBackIsReportedAndTheWalkGoesOn) {
  WriteTestFile("tr.csv", kTable);
  const std::string before = "<form caption='" SOHRANIT "'/>\n" + std::string(4000, ' ');
  WriteTestFile("big.xml", before);
  WriteTestFile("z.xml", "<form caption='" SOHRANIT "'/>\n");
  Limits limits;
  limits.fileSize = 1024;
  const Finished run = FinishXmltr(StartXmltr(kRewrite, limits));
  EXPECT_TRUE(ExitedWithZero(run)) << run.status;
  EXPECT_EQ(RewriteLines(3, {{kLogMessage, "Process big.xml"},
                             {kLogError, "Can't save big.xml"},
                             {kLogMessage, "Process z.xml"}}),
            run.lines);
  EXPECT_EQ(before, ReadTestFile("big.xml"));
  EXPECT_EQ("<form caption='Save'/>\n", ReadTestFile("z.xml"));
  EXPECT_EQ((std::vector<std::string>{"big.xml", "tr.csv", "z.xml"}), FolderNames("."));
}

// A FIFO (read by nobody, or with a writer) and a link to a device, named as
// files: nothing waits for them, none is read, and none is replaced.
TEST_F(MainTest, FifosAndDevicesAreSkippedAndNeverReplaced) {
  WriteTestFile("tr.csv", kTable);
  WriteTestFile("a.xml", "tr('One')\n");
  ASSERT_EQ(0, mkfifo("fifo.xml", 0644));
  ASSERT_EQ(0, mkfifo("written.xml", 0644));
  const int writer = open("written.xml", O_RDWR);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(4, write(writer, "data", 4));
  ASSERT_EQ(0, symlink("/dev/zero", "zero.xml"));
  const LogLines skipped = {{kLogMessage, "Loading fifo.xml"},
                            {kLogMessage, "Loading written.xml"},
                            {kLogMessage, "Loading zero.xml"}};
  static const struct {
    bool rewrite;
    const char* lines[3];  // Before the skipped files, after them.
  } kCases[] = {
      {false, {"Process a.xml", "New message: \"One\"", nullptr}},
      {true, {"Process a.xml", nullptr, nullptr}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rewrite);
    const Finished run = FinishXmltr(StartXmltr(c.rewrite ? kRewrite : kCollect));
    EXPECT_TRUE(ExitedWithZero(run)) << run.output;
    LogLines expected = {{kLogMessage, "Start"}};
    for (const char* line : c.lines) {
      if (line != nullptr) expected.push_back({kLogMessage, line});
    }
    expected.insert(expected.end(), skipped.begin(), skipped.end());
    if (!c.rewrite) expected.push_back({kLogMessage, "Saved to tr.tr.csv"});
    expected.push_back(
        {kLogMessage, c.rewrite ? "Total 3 sentences (0 added)" : "Total 4 sentences (1 added)"});
    EXPECT_EQ(expected, run.lines);
    struct stat info;
    for (const char* fifo : {"fifo.xml", "written.xml"}) {
      ASSERT_EQ(0, lstat(fifo, &info));
      EXPECT_TRUE(S_ISFIFO(info.st_mode)) << fifo;
    }
    ASSERT_EQ(0, lstat("zero.xml", &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ((std::vector<std::string>{"a.xml", "fifo.xml", "tr.csv", "tr.tr.csv", "written.xml",
                                        "zero.xml"}),
              FolderNames("."));
  }
  char left[8] = {};
  EXPECT_EQ(4, read(writer, left, sizeof left));  // Nobody took the bytes.
  close(writer);

  // A FIFO in the table's place is a table that cannot be opened.
  ASSERT_EQ(0, rename("tr.csv", "table.csv"));
  ASSERT_EQ(0, mkfifo("tr.csv", 0644));
  const Finished run = FinishXmltr(StartXmltr(kRewrite));
  EXPECT_TRUE(ExitedWithZero(run)) << run.output;
  EXPECT_EQ((LogLines{{kLogError, "Can't open tr"}}), run.lines);
}

// Another program saves a file after xmltr read it and before its new
// contents are put in place: that save stands, and xmltr says so. The run
// waits on its output pipe (a page) long before its first group of files is
// put in place, which is when the file is saved.
TEST_F(MainTest, FileSavedByAnotherProgramDuringTheRunIsLeftAndTold) {
  WriteTestFile("tr.csv", kTable);
  const auto name = [](int i) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", i);
    return std::string("f") + number + std::string(92, 'x') + ".xml";
  };
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    names.push_back(name(i));
    WriteTestFile(names.back(), kOldText);
  }
  const Started run = StartXmltr(kRewrite);
  std::string output;
  ReadOutput(run.output, "Process " + name(1), &output);
  WriteTestFile(name(0), "saved meanwhile");
  Finished finished = FinishXmltr(run);
  finished.lines = ParseLogLines(output + finished.output, kConsoleLineEnd);
  EXPECT_TRUE(ExitedWithZero(finished));
  LogLines expected = {{kLogMessage, "Start"}};
  for (const std::string& path : names) expected.push_back({kLogMessage, "Process " + path});
  expected.push_back({kLogError, name(0) + " changed while it was rewritten; left as it is"});
  expected.push_back({kLogMessage, "Total 3 sentences (0 added)"});
  EXPECT_EQ(expected, finished.lines);
  EXPECT_EQ("saved meanwhile", ReadTestFile(name(0)));
  for (size_t i = 1; i < names.size(); ++i) EXPECT_EQ(kNewText, ReadTestFile(names[i])) << i;
  names.push_back("tr.csv");
  EXPECT_EQ(names, FolderNames("."));
}

// Out of memory for one file, the run tells it and goes on with the others,
// in both modes.
TEST_F(MainTest, FileTooLargeForTheMemoryIsToldAndTheWalkGoesOn) {
  if (kAddressSanitizer) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  WriteTestFile("tr.csv", kTable);
  WriteTestFile("a.xml", "<a caption='" SOHRANIT "'/>\n");
  // Holes: no room on the disk, but 256 MB to hold.
  std::ofstream("big.xml").close();
  std::filesystem::resize_file("big.xml", std::uintmax_t{256} << 20);
  WriteTestFile("c.xml", "<a caption='" SOHRANIT "'/>\n");
  Limits limits;
  limits.addressSpace = rlim_t{128} << 20;
  // Rewritten first, the files hold no Cyrillic text for collect mode to tell.
  for (bool rewrite : {true, false}) {
    SCOPED_TRACE(rewrite);
    const Finished run = FinishXmltr(StartXmltr(rewrite ? kRewrite : kCollect, limits));
    EXPECT_TRUE(ExitedWithZero(run)) << run.output;
    LogLines expected = {{kLogMessage, "Start"},
                         {kLogMessage, "Process a.xml"},
                         {kLogError, "Not enough memory for big.xml"},
                         {kLogMessage, "Process c.xml"}};
    if (!rewrite) expected.push_back({kLogMessage, "Saved to tr.tr.csv"});
    expected.push_back({kLogMessage, "Total 3 sentences (0 added)"});
    EXPECT_EQ(expected, run.lines);
    std::vector<std::string> names = {"a.xml", "big.xml", "c.xml", "tr.csv"};
    if (!rewrite) names.push_back("tr.tr.csv");
    EXPECT_EQ(names, FolderNames("."));
  }
  EXPECT_EQ("<a caption='Save'/>\n", ReadTestFile("c.xml"));
  EXPECT_EQ(std::uintmax_t{256} << 20, std::filesystem::file_size("big.xml"));
}

// As `ulimit -v 65536`: collect mode and its reading thread work through a
// table of a megabyte.
TEST_F(MainTest, CollectModeWorksInSixtyFourMegabytesOfAddressSpace) {
  if (kAddressSanitizer) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  std::string table = "origin,en,ru\n,English,Russian\n";
  int rows = 0;
  for (; table.size() < (size_t{1} << 20); ++rows) {
    table += "\"Sentence " + std::to_string(rows) + " of the table\",\"\",\"" SOHRANIT " " +
             std::to_string(rows) + "\"\n";
  }
  WriteTestFile("tr.csv", table);
  WriteTestFile("a.xml", "tr('One')\n");
  Limits limits;
  limits.addressSpace = rlim_t{64} << 20;
  const Finished run = FinishXmltr(StartXmltr(kCollect, limits));
  EXPECT_TRUE(ExitedWithZero(run)) << run.status;
  EXPECT_EQ((LogLines{
                {kLogMessage, "Start"},
                {kLogMessage, "Process a.xml"},
                {kLogMessage, "New message: \"One\""},
                {kLogMessage, "Saved to tr.tr.csv"},
                {kLogMessage, "Total " + std::to_string(rows + 1) + " sentences (1 added)"},
            }),
            run.lines);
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
  EXPECT_EQ(RewriteLines(3, {{kLogMessage, "Process a.xml"}, {kLogMessage, "Loading c.xml"}}),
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
  EXPECT_EQ(RewriteLines(3, {{kLogMessage, "Process a.xml"}}), run.lines);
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
  Limits limits;
  limits.descriptors = 16;
  const Started run = StartXmltr(kRewrite, limits);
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
    // The last line says the run was stopped.
    const size_t last = output.rfind('\n', output.size() - 2);
    EXPECT_NE(std::string::npos,
              output.find("[ !!err] Stopped; the files not written yet keep their old contents\n",
                          last == std::string::npos ? 0 : last))
        << output;
    const int rewritten = CountRewritten();
    EXPECT_GE(rewritten, 64);
    EXPECT_EQ(kNewText, ReadTestFile(ManyName(0)));
    EXPECT_EQ(kOldText, ReadTestFile(ManyName(kManyFiles - 1)));
  }
}

// A request to stop is heeded within the work on one file, however long it
// takes: collect mode on nested calls, each a new sentence that holds all the
// calls inside it (a long line each, and a merged table of their squared
// size), rewrite mode on a chain of pairs (each translation the sentence of
// the pair before) over a text full of the first translation, which takes
// every step of the chain. The signal comes once the run is on the file: in
// the middle of the file's first line, or right after its "Process" line.
// The run ends by the signal, says so last, tells no more of the file's
// lines, and leaves the folder as it was.
TEST_F(MainTest, StopSignalEndsTheRunWithinTheWorkOnOneFile) {
  constexpr int kCalls = 3000;
  std::string nested;
  for (int i = 0; i < kCalls; ++i) nested += "tr('(";
  for (int i = 0; i < kCalls; ++i) nested += ")')";
  std::string chainTable = "origin,en,ru\n,English,Russian\n";
  for (int i = 0; i < 10000; ++i) {
    chainTable += "\"w" + std::to_string(i + 1) + "\",\"\",\"w" + std::to_string(i) + "\"\n";
  }
  std::string chainText;
  while (chainText.size() < (size_t{1} << 20)) chainText += "<a t='w0'/>\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string table;
    const std::string& text;
    const char* busy;  // Read before the signal.
  } kCases[] = {
      {"collect", kCollect, "origin,en,ru\n,English,Russian\n", nested, "New message"},
      {"rewrite", kRewrite, chainTable, chainText, "Process busy.xml\n"},
  };
  for (const auto& busy : kCases) {
    SCOPED_TRACE(busy.name);
    ScopedTempDir runDir;
    runDir.CreateAndEnter("xmltr-busy");
    WriteTestFile("tr.csv", busy.table);
    WriteTestFile("busy.xml", busy.text);
    const Started run = StartXmltr(busy.args);
    std::string output;
    ReadOutput(run.output, busy.busy, &output);
    ASSERT_NE(std::string::npos, output.find(busy.busy)) << output;
    ASSERT_EQ(0, kill(run.pid, SIGTERM));
    const Finished finished = FinishXmltr(run);
    output += finished.output;
    ASSERT_FALSE(finished.hung);
    ASSERT_TRUE(WIFSIGNALED(finished.status)) << output.substr(0, 1000);
    EXPECT_EQ(SIGTERM, WTERMSIG(finished.status));
    const size_t last = output.rfind('\n', output.size() - 2);
    EXPECT_NE(std::string::npos,
              output.find("[ !!err] Stopped; the files not written yet keep their old contents\n",
                          last == std::string::npos ? 0 : last))
        << output.substr(last == std::string::npos ? 0 : last);
    size_t told = 0;
    for (size_t at = 0; (at = output.find("New message", at)) != std::string::npos; ++at) ++told;
    EXPECT_LT(told, size_t{kCalls / 2});
    EXPECT_EQ((std::vector<std::string>{"busy.xml", "tr.csv"}), FolderNames("."));
    EXPECT_TRUE(ReadTestFile("busy.xml") == busy.text);
    EXPECT_TRUE(ReadTestFile("tr.csv") == busy.table);
  }
}

// What the main thread of `pid` waits in, as the kernel names it.
std::string WaitingIn(pid_t pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string name;
  std::getline(wchan, name);
  return name;
}

// A request to stop that comes while the summary line waits for room in the
// output pipe ends the run as the signal does, not with status 0 (the line
// may still get out, when the pipe has room before the signal is taken). Folders
// named *.xml give "Loading" lines; their names are chosen so that every line
// but the summary fits in the pipe's page.
TEST_F(MainTest, StopSignalWhileTheSummaryIsWrittenEndsTheRunAsTheSignalDoes) {
  WriteTestFile("tr.csv", kTable);
  ASSERT_EQ(0, mkdir("d000.xml", 0755));
  // A first run tells the length of each kind of line.
  const Finished sizing = FinishXmltr(StartXmltr(kCollect));
  ASSERT_EQ(4u, sizing.lines.size());
  std::vector<size_t> length;  // Start, Loading d000.xml, Saved, Total.
  for (size_t at = 0, end; (end = sizing.output.find('\n', at)) != std::string::npos;
       at = end + 1) {
    length.push_back(end + 1 - at);
  }
  ASSERT_EQ(4u, length.size());
  const size_t perName = length[1] - 8;  // A "Loading" line, less its name.
  const size_t page = 4096;
  // Every line but the summary takes `before` bytes: the summary does not fit.
  const size_t target = page - length[3] / 2;
  const size_t fixed = length[0] + length[2];
  const size_t count = (target - fixed - perName - 100) / (perName + 8);
  const size_t padding = target - fixed - count * (perName + 8) - perName;
  ASSERT_GE(padding, 5u);
  ASSERT_LE(padding, 255u);
  for (size_t i = 1; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d%03zu.xml", i);
    ASSERT_EQ(0, mkdir(name, 0755));
  }
  ASSERT_EQ(0, mkdir(("z" + std::string(padding - 5, 'z') + ".xml").c_str(), 0755));
  const size_t before = fixed + count * (perName + 8) + perName + padding;
  ASSERT_LE(before, page);
  ASSERT_GT(before + length[3], page);

  const Started run = StartXmltr(kCollect);
  // Wait until every line before the summary is in the pipe and the program
  // waits to write the summary.
  bool waiting = false;
  for (int i = 0; i < 1000 && !waiting; ++i) {
    int inPipe = 0;
    waiting = ioctl(run.output, FIONREAD, &inPipe) == 0 && static_cast<size_t>(inPipe) == before &&
              WaitingIn(run.pid).find("pipe_write") != std::string::npos;
    if (!waiting) usleep(10000);
  }
  EXPECT_TRUE(waiting) << WaitingIn(run.pid);
  ASSERT_EQ(0, kill(run.pid, SIGTERM));
  const Finished finished = FinishXmltr(run);
  ASSERT_FALSE(finished.hung);
  ASSERT_TRUE(WIFSIGNALED(finished.status)) << finished.output;
  EXPECT_EQ(SIGTERM, WTERMSIG(finished.status));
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
  WriteTestFile("c\x1b]2;title\a.xml", "<a t='" OSHIBKA "\x1b]2;t\a'/>      \n");
  WriteTestFile("d\n         tr: [ !!err] Can't save e.xml", "");

  const RunResult run = RunXmltr(kCollect);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ((LogLines{
                {kLogMessage, "Start"},
                {kLogMessage, "Process b\\x1b[1A\\x1b[2K\\r X.xml"},
                {kLogMessage, "New message: \"Two"},
                {kLogOff, "lines\\x1b[2J\""},
                {kLogMessage, "Process c\\x1b]2;title\\a.xml"},
                {kLogError, Cp1251(OSHIBKA) + "\\x1b]2;t\\a"},
                {kLogMessage, "Process d\\n         tr: [ !!err] Can't save e.xml"},
                {kLogWarning, "Can't keep \"Two"},
                {kLogOff, "lines\\x1b[2J\" in tr.tr.csv"},
                {kLogMessage, "Saved to tr.tr.csv"},
                {kLogError, "has 1 not tr"},
                {kLogMessage, "Total 4 sentences (1 added)"},
            }),
            run.lines);
}
