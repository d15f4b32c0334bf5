// End-to-end tests of what POSIX systems alone have: links, permission bits
// and a limit on the size of the files a process writes.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/main_testutil.h"
#include "files/testutil.h"
#include "gtest/gtest.h"

namespace {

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

}  // namespace
