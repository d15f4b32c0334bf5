// End-to-end tests of xmltr-check on what POSIX systems alone have: FIFOs,
// links to devices, names with control bytes, unreadable folders, a full
// disk or a closed pipe behind standard output, a limit on memory. Each run
// has a deadline, so a run that hangs fails instead of holding up the tests.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files/testutil.h"
#include "gtest/gtest.h"
#include "testing/cyrillic_words_testutil.h"
#include "testing/main_testutil.h"

namespace {

struct TTimedRun {
  bool ended = false;  // False when the deadline passed and the run was killed.
  int status = -1;     // The exit status, or -1 when it ended by a signal.
  int signal = 0;      // The signal that ended it, if one did.
  std::string output;
  std::string errors;
};

constexpr uid_t kNobody = 65534;

// Where a run's standard output goes and what the test does meanwhile.
struct TRunSetup {
  // The file at `outputPath` (read back when it is the default), or a device
  // such as /dev/full; when `output` is set, that descriptor instead (a pipe).
  const char* outputPath = "../check.out";
  int output = -1;
  rlim_t memory = 0;  // At most this many bytes of address space, when set.
  // Run by the tests as root, the run becomes the user and group nobody, for
  // whom permissions hold.
  bool unprivileged = false;
  // Called with the child's id as soon as it is started, before the deadline
  // counts: to signal it once it shows that it runs, say.
  std::function<void(pid_t)> whileRunning;
};

// Runs xmltr-check with `args` in the current folder, standard error to a
// file it reads back, as `setup` says, and kills it after ten seconds.
TTimedRun RunCheckTimed(const std::vector<std::string>& args, const TRunSetup& setup = {}) {
  TTimedRun run;
  const char* errorPath = "../check.err";
  const pid_t child = fork();
  if (child == 0) {
    const int out = setup.output >= 0 ? setup.output
                                      : open(setup.outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errorPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (setup.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(125);
    }
    if (setup.memory != 0) {
      const rlimit limit = {setup.memory, setup.memory};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char*> argv = {const_cast<char*>(XMLTR_CHECK_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(XMLTR_CHECK_BINARY, argv.data());
    _exit(127);
  }
  if (setup.whileRunning) setup.whileRunning(child);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.ended = true;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  if (setup.output < 0 && std::string(setup.outputPath) == "../check.out") {
    run.output = ReadTestFile(setup.outputPath);
  }
  run.errors = ReadTestFile(errorPath);
  return run;
}

// Whether any line of `text` starts with `start`.
bool SomeLineStartsWith(const std::string& text, const std::string& start) {
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    if (text.compare(at, start.size(), start) == 0) return true;
    if (text.find('\n', at) == std::string::npos) break;
  }
  return false;
}

const char kForged[] = "y\n::warning file=a,line=1::forged\x1B]0;t\x07.xml";

struct CheckPosixTest : testing::Test {
  void SetUp() override {
    // The runs' output lands beside the folder the test works in.
    outer.CreateAndEnter("xmltr-check-posix");
    std::filesystem::create_directory("work");
    std::filesystem::current_path("work");
  }
  void TearDown() override {
    std::filesystem::current_path("..");
    outer.Cleanup();
  }
  ScopedTempDir outer;
};

TEST_F(CheckPosixTest, HostileFolderEndsAtOnceWithStatus2AndReportsTheRest) {
  WriteTestFile("tr.csv", kTable);
  WriteTestFile("good.xml", "<a t=\"" OSHIBKA "\"/>\n</form>\n");
  ASSERT_EQ(0, mkfifo("fifo.xml", 0644));
  ASSERT_EQ(0, symlink("/dev/zero", "zero.xml"));
  // A folder whose name forges a workflow command and sets a terminal's title,
  // and a file named like a workflow command.
  ASSERT_TRUE(std::filesystem::create_directory(kForged));
  WriteTestFile("::warning file=x,line=1::forged.xml", "<a t='" OSHIBKA "'/>\n</form>\n");

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"--format=json"}, {"--format=github"}, {"--format=sarif"}, {"--rewrite"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const TTimedRun run = RunCheckTimed(args);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(2, run.status);
    // Each file that could not be read, named; the good files still reported.
    EXPECT_NE(std::string::npos, run.errors.find("xmltr-check: can't read fifo.xml\n"));
    EXPECT_NE(std::string::npos, run.errors.find("xmltr-check: can't read zero.xml\n"));
    EXPECT_NE(std::string::npos,
              run.errors.find("xmltr-check: can't read y\\n::warning file=a,line=1::forged"
                              "\\x1B]0;t\\x07.xml\n"));
    EXPECT_NE(std::string::npos, run.errors.find("xmltr-check: not everything was checked\n"));
    if (args.empty()) {
      EXPECT_EQ("./::warning file=x,line=1::forged.xml:1:6: untranslated: \"" OSHIBKA
                "\"\n"
                "good.xml:1:6: untranslated: \"" OSHIBKA "\"\n",
                run.output);
    } else if (args[0] != "--rewrite") {
      EXPECT_NE(std::string::npos, run.output.find("good.xml")) << run.output;
    }
    // Nothing raw: no control byte but line feeds, no line that a name starts.
    for (const std::string* text : {&run.output, &run.errors}) {
      EXPECT_EQ(std::string::npos, text->find('\x1B'));
      EXPECT_EQ(std::string::npos, text->find('\x07'));
      if (args.empty() || args[0] != "--format=github") {
        EXPECT_FALSE(SomeLineStartsWith(*text, "::")) << *text;
      }
    }
    EXPECT_FALSE(SomeLineStartsWith(run.errors, "::")) << run.errors;
  }
}

TEST_F(CheckPosixTest, TableThatIsNoFileEndsAtOnce) {
  ASSERT_EQ(0, mkfifo("tr.csv", 0644));
  WriteTestFile("good.xml", "<a/>\n");
  const TTimedRun fifo = RunCheckTimed({});
  ASSERT_TRUE(fifo.ended);
  EXPECT_EQ(2, fifo.status);
  EXPECT_EQ("xmltr-check: Can't open tr: tr.csv\n", fifo.errors);
  std::filesystem::remove("tr.csv");
  ASSERT_EQ(0, symlink("/dev/urandom", "tr.csv"));
  const TTimedRun device = RunCheckTimed({});
  ASSERT_TRUE(device.ended);
  EXPECT_EQ(2, device.status);
  // A baseline that is no file, likewise.
  std::filesystem::remove("tr.csv");
  WriteTestFile("tr.csv", kTable);
  ASSERT_EQ(0, mkfifo("base.json", 0644));
  const TTimedRun baseline = RunCheckTimed({"--baseline", "base.json"});
  ASSERT_TRUE(baseline.ended);
  EXPECT_EQ(2, baseline.status);
  EXPECT_EQ("xmltr-check: can't read the baseline base.json\n", baseline.errors);
}

TEST_F(CheckPosixTest, UnlistableFolderIsStatus2) {
  std::filesystem::create_directory("ui");
  WriteTestFile("ui/tr.csv", kTable);
  WriteTestFile("ui/a.xml", "<a/>\n");
  ASSERT_EQ(0, chmod("ui", 0311));  // Entered, not listed.
  TRunSetup setup;
  setup.unprivileged = true;  // The superuser lists any folder.
  const TTimedRun run = RunCheckTimed({"ui"}, setup);
  chmod("ui", 0755);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(2, run.status);
  EXPECT_NE(std::string::npos, run.errors.find("xmltr-check: can't list the folder ui\n"));
}

// A pipe whose reading end is closed, as `xmltr-check | head -1` leaves it
// once head is done; the writing end is closed with the object.
struct TPipeWithoutReader {
  TPipeWithoutReader() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    close(ends[0]);
    writer = ends[1];
  }
  ~TPipeWithoutReader() {
    if (writer >= 0) close(writer);
  }
  int writer = -1;
};

TEST_F(CheckPosixTest, OutputThatCannotBeWrittenIsStatus2) {
  WriteTestFile("tr.csv", kTable);
  // An untranslated literal, and a translation rewrite mode puts back.
  WriteTestFile("a.xml", "<a t=\"" OSHIBKA "\" u='" SOHRANIT "'/>\n</form>\n");
  // A full disk, and a reader that went away: a write that fails, never a
  // death by SIGPIPE.
  for (const bool pipe : {false, true}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"--format=json"}, {"--format=sarif"}, {"--rewrite"}, {"--stats"}}) {
      SCOPED_TRACE(testing::PrintToString(args) + (pipe ? " to a closed pipe" : " to /dev/full"));
      TPipeWithoutReader closed;
      ASSERT_GE(closed.writer, 0);
      TRunSetup setup;
      setup.outputPath = "/dev/full";
      if (pipe) setup.output = closed.writer;
      const TTimedRun run = RunCheckTimed(args, setup);
      ASSERT_TRUE(run.ended);
      EXPECT_EQ(0, run.signal);
      EXPECT_EQ(2, run.status);
      EXPECT_EQ("xmltr-check: can't write the findings to standard output\n", run.errors);
    }
  }
  // Nothing to write, nothing failed.
  WriteTestFile("a.xml", "<a/>\n");
  TRunSetup full;
  full.outputPath = "/dev/full";
  EXPECT_EQ(0, RunCheckTimed({}, full).status);
  TPipeWithoutReader closed;
  TRunSetup pipe;
  pipe.output = closed.writer;
  EXPECT_EQ(0, RunCheckTimed({}, pipe).status);
}

TEST_F(CheckPosixTest, StopSignalsEndARunAtOnce) {
  // Nested calls whose findings (16 MB) fill the pipe long before their end:
  // the run waits on it, unread, until the signal comes.
  WriteTestFile("tr.csv", kTable);
  std::string nested;
  for (int i = 0; i < 2000; ++i) nested += "tr('(";
  for (int i = 0; i < 2000; ++i) nested += ")')";
  WriteTestFile("nested.xml", nested);
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    int ends[2];
    ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
    TRunSetup setup;
    setup.output = ends[1];
    bool printed = false;
    // Signalled once its first findings come: the program itself runs then,
    // not the child on its way to it.
    setup.whileRunning = [&](pid_t child) {
      close(ends[1]);
      pollfd output = {ends[0], POLLIN, 0};
      char byte = 0;
      printed = poll(&output, 1, 10000) == 1 && read(ends[0], &byte, 1) == 1;
      kill(child, signal);
    };
    const TTimedRun run = RunCheckTimed({}, setup);
    close(ends[0]);
    EXPECT_TRUE(printed);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(signal, run.signal);
  }
}

// AddressSanitizer maps its shadow memory at start-up, which a limit on the
// address space refuses.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSpaceLimitWorks = false;
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif

TEST_F(CheckPosixTest, OutOfMemoryIsStatus2WithAMessage) {
  if (!kAddressSpaceLimitWorks) GTEST_SKIP() << "AddressSanitizer needs more address space";
  constexpr rlim_t kLimit = 48u << 20;
  // A table that is read whole but whose sentences do not fit.
  std::string table = "origin,en,ru\n,English,Russian\n";
  for (int i = 0; i < 400000; ++i) {
    table += "\"Sentence number " + std::to_string(i) + " of a long table\",\"\",\"x\"\n";
  }
  // Files larger than the memory itself (sparse: no disk taken), which
  // cannot even be read.
  const auto writeHuge = [](const char* name) {
    WriteTestFile(name, "");
    std::filesystem::resize_file(name, kLimit + (16u << 20));
  };
  static const struct {
    const char* hugeFile;  // Or null: the table above.
    std::vector<std::string> args;
    const char* errors;
  } kCases[] = {
      {nullptr, {}, "xmltr-check: out of memory\n"},
      {"tr.csv", {}, "xmltr-check: Can't open tr: tr.csv (out of memory)\n"},
      {"base.json",
       {"--baseline", "base.json"},
       "xmltr-check: can't read the baseline base.json (out of memory)\n"},
  };
  WriteTestFile("a.xml", "<a/>\n");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.errors);
    WriteTestFile("tr.csv", c.hugeFile == nullptr ? table : kTable);
    if (c.hugeFile != nullptr) writeHuge(c.hugeFile);
    TRunSetup limited;
    limited.memory = kLimit;
    const TTimedRun run = RunCheckTimed(c.args, limited);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(2, run.status);  // Not 134, nor a signal.
    EXPECT_EQ(c.errors, run.errors);
  }
}

}  // namespace
