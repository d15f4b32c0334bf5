// Listing tests of what POSIX systems alone have: links, and names that are
// any bytes.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files/file_iterator.h"
#include "files/file_iterator_testutil.h"
#include "files/testutil.h"
#include "gtest/gtest.h"
#include "text/code_page.h"

namespace {

TEST_F(FileIteratorTest, LinkComesOutWithTheFlagOfWhatItNames) {
  ASSERT_EQ(0, mkdir("sub", 0777));
  ASSERT_EQ(0, symlink("sub", "c.xml"));      // A link to a folder.
  ASSERT_EQ(0, symlink("missing", "d.xml"));  // A link to nothing.
  ExpectFirstEntries({{"c*", "c.xml", true}, {"d*", "d.xml", false}});
}

// A POSIX file system keeps names that differ in case alone apart: the mask
// matches both.
TEST_F(FileIteratorTest, NamesThatDifferInCaseAloneComeOutBoth) {
  WriteTestFile("a.xml", "");
  WriteTestFile("A.XML", "");
  CFileIterator it;
  bool isDirectory = true;
  EXPECT_STREQ("A.XML", it.First(".", &isDirectory, "a.xml"));
  EXPECT_STREQ("a.xml", it.Next());
  EXPECT_EQ(nullptr, it.Next());
}

TEST_F(FileIteratorTest, NameThatIsNotUtf8ComesOutAsItIs) {
  const std::string name = "\xFF\xFE.xml";
  WriteTestFile(name, "bytes");
  CFileIteratorUtf8 it;
  bool isDirectory = true;
  char found[kCodePageBufferSize];
  ASSERT_NE(nullptr, it.First(".", &isDirectory, "*.xml", found));
  EXPECT_EQ(name, found);
  EXPECT_EQ("bytes", ReadTestFile(found));
  EXPECT_EQ(nullptr, it.Next(found));
}

}  // namespace
