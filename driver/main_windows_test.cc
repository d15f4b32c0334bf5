// End-to-end tests of what Windows alone does: the read-only attribute keeps
// a file as it is.

#include <windows.h>

#include <string>
#include <vector>

#include "driver/main_testutil.h"
#include "files/testutil.h"
#include "gtest/gtest.h"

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
  EXPECT_EQ((LogLines{
                {kLogMessage, "Start"},
                {kLogMessage, "Process a.xml"},
                {kLogError, "Can't save a.xml"},
                {kLogMessage, "Process b.xml"},
                {kLogMessage, "Total 3 sentences (0 added)"},
            }),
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

}  // namespace
