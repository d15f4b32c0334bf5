#include "files/file_iterator.h"

#include <filesystem>
#include <string>
#include <vector>

#include "files/file_iterator_platform.h"
#include "files/file_iterator_testutil.h"
#include "files/testutil.h"
#include "gtest/gtest.h"
#include "text/code_page.h"

namespace {

TEST_F(FileIteratorTest, MaskMatchesAsciiLettersInEitherCase) {
  // No two names differ in case alone: on Windows they would name one file.
  for (const char* name : {"b.xml", "a.xml", "C.XML", "Z.Xml", ".xml", "a.xml.bak", "a.txt", "xml",
                           "ab", "\xD0\x94.xml"}) {
    WriteTestFile(name, "");
  }
  static const struct {
    const char* mask;
    Names names;
  } kCases[] = {
      // Sorted by bytes: "." before capitals before small letters before
      // anything past ASCII.
      {"*.xml", {".xml", "C.XML", "Z.Xml", "a.xml", "b.xml", "\xD0\x94.xml"}},
      {"*.XML", {".xml", "C.XML", "Z.Xml", "a.xml", "b.xml", "\xD0\x94.xml"}},
      {"*",
       {".xml", "C.XML", "Z.Xml", "a.txt", "a.xml", "a.xml.bak", "ab", "b.xml", "xml",
        "\xD0\x94.xml"}},
      {"c.xml", {"C.XML"}},
      {"A.xMl", {"a.xml"}},
      {"A*", {"a.txt", "a.xml", "a.xml.bak", "ab"}},
      {"*m*", {".xml", "C.XML", "Z.Xml", "a.xml", "a.xml.bak", "b.xml", "xml", "\xD0\x94.xml"}},
      {"*.*.*", {"a.xml.bak"}},
      {"**b", {"ab"}},
      // A "*" at the end matches nothing too: the name may end where it starts.
      {"ab*", {"ab"}},
      {"a.xml*", {"a.xml", "a.xml.bak"}},
      {"*xml**", {".xml", "C.XML", "Z.Xml", "a.xml", "a.xml.bak", "b.xml", "xml", "\xD0\x94.xml"}},
      // Letters past ASCII match only themselves.
      {"\xD0\xB4*", {}},
      {"\xD0\x94*", {"\xD0\x94.xml"}},
      {"*.csv", {}},
      {"", {}},
  };
  CFileIterator it;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(c.names, ListAll(&it, ".", c.mask));
    EXPECT_EQ(0, OpenSearchCount());
  }
}

TEST_F(FileIteratorTest, MatchingFolderComesOutWithDirectoryFlag) {
  ASSERT_TRUE(std::filesystem::create_directory("a.xml"));
  ASSERT_TRUE(std::filesystem::create_directory("sub"));
  WriteTestFile("b.xml", "");
  ExpectFirstEntries({{"a*", "a.xml", true}, {"b*", "b.xml", false}});
  CFileIterator it;
  EXPECT_EQ((Names{"a.xml", "b.xml"}), ListAll(&it, ".", "*.xml"));
}

TEST_F(FileIteratorTest, NothingMatchingGivesNullAndNoOpenSearch) {
  WriteTestFile("a.txt", "");
  // A folder without a match is no failure; one that cannot be listed is.
  static const struct {
    const char* directory;
    bool failed;
  } kCases[] = {{".", false}, {"missing", true}, {"a.txt", true}};
  CFileIterator it;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.directory);
    bool isDirectory = true;
    EXPECT_EQ(nullptr, it.First(c.directory, &isDirectory, "*.xml"));
    EXPECT_EQ(c.failed, it.Failed());
    EXPECT_TRUE(isDirectory);  // Not written.
    EXPECT_EQ(0, OpenSearchCount());
    EXPECT_EQ(nullptr, it.Next());
  }
  // A pattern that does not fit its buffer finds nothing either, and fails,
  // whether the mask or the folder's name makes it too long.
  const std::string longMask = std::string(4094, '*');
  bool isDirectory = false;
  EXPECT_NE(nullptr, it.First(".", &isDirectory, longMask.c_str() + 1));
  EXPECT_FALSE(it.Failed());
  EXPECT_EQ(nullptr, it.First(".", &isDirectory, longMask.c_str()));
  EXPECT_TRUE(it.Failed());
  WriteTestFile("a.xml", "");
  std::string longFolder;
  for (int i = 0; i < 2044; ++i) longFolder += "./";  // 4088 bytes, the current folder.
  EXPECT_NE(nullptr, it.First(longFolder.c_str(), &isDirectory, "*.xml"));
  EXPECT_FALSE(it.Failed());
  longFolder += "./";
  EXPECT_EQ(nullptr, it.First(longFolder.c_str(), &isDirectory, "*.xml"));
  EXPECT_TRUE(it.Failed());
  EXPECT_EQ(0, OpenSearchCount());
}

TEST_F(FileIteratorTest, NextAfterTheEndKeepsGivingNull) {
  WriteTestFile("a.xml", "");
  WriteTestFile("b.xml", "");
  CFileIterator it;
  EXPECT_EQ(nullptr, it.Next());  // Before any First.
  bool isDirectory = true;
  EXPECT_STREQ("a.xml", it.First(".", &isDirectory, "*.xml"));
  EXPECT_FALSE(isDirectory);
  EXPECT_EQ(1, OpenSearchCount());
  EXPECT_STREQ("b.xml", it.Next());
  EXPECT_EQ(nullptr, it.Next());
  EXPECT_EQ(0, OpenSearchCount());  // Closed at the end, not at destruction.
  WriteTestFile("c.xml", "");
  EXPECT_EQ(nullptr, it.Next());
  EXPECT_EQ(nullptr, it.Next());
}

TEST_F(FileIteratorTest, FirstEndsTheOpenSearchAndStartsAgain) {
  WriteTestFile("a.xml", "");
  WriteTestFile("b.xml", "");
  CFileIterator it;
  bool isDirectory = false;
  EXPECT_STREQ("a.xml", it.First(".", &isDirectory, "*.xml"));
  EXPECT_STREQ("b.xml", it.Next());
  EXPECT_STREQ("a.xml", it.First(".", &isDirectory, "*.xml"));
  EXPECT_EQ(1, OpenSearchCount());
  EXPECT_STREQ("b.xml", it.First(".", &isDirectory, "b*"));
  EXPECT_EQ(1, OpenSearchCount());
  EXPECT_EQ(nullptr, it.First(".", &isDirectory, "c*"));
  EXPECT_EQ(0, OpenSearchCount());
}

TEST_F(FileIteratorTest, DestroyingMidListingClosesTheSearch) {
  WriteTestFile("a.xml", "");
  WriteTestFile("b.xml", "");
  {
    CFileIteratorUtf8 it;
    bool isDirectory = false;
    char name[kCodePageBufferSize];
    ASSERT_NE(nullptr, it.First(".", &isDirectory, "*.xml", name));
    EXPECT_EQ(1, OpenSearchCount());
  }
  EXPECT_EQ(0, OpenSearchCount());
}

TEST_F(FileIteratorTest, Utf8IteratorHandsOutEveryNameAsItIs) {
  // A Cyrillic folder holding Cyrillic names and one with a character that
  // code page 1251 lacks: each one comes out as it is and opens under that
  // name.
  const std::string folder = "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0";
  const Names names = {"a.xml", "\xD0\x94\xD0\xBE\xD0\xBC.xml", "\xE4\xB8\xAD.xml"};
  ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(folder)));
  for (const std::string& name : names) WriteTestFile(folder + "/" + name, name);

  CFileIteratorUtf8 it;
  bool isDirectory = true;
  char name[kCodePageBufferSize];
  Names found;
  for (char* n = it.First(folder.c_str(), &isDirectory, "*.XML", name); n != nullptr;
       n = it.Next(name)) {
    EXPECT_EQ(name, n);
    found.push_back(name);
    EXPECT_EQ(std::string(name), ReadTestFile(folder + "/" + name));
  }
  EXPECT_FALSE(isDirectory);
  EXPECT_EQ(names, found);
  EXPECT_EQ(nullptr, it.Next(name));
  EXPECT_EQ(nullptr, it.First(folder.c_str(), &isDirectory, "*.csv", name));
}

}  // namespace
