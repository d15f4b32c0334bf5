// Whole-file tests of what Windows alone does: the read-only attribute, and
// names that must be UTF-8 to reach the system.

#include <windows.h>

#include <string>
#include <vector>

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

}  // namespace
