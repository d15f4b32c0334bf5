#ifndef XMLTR_FILES_FILE_ITERATOR_TESTUTIL_H_
#define XMLTR_FILES_FILE_ITERATOR_TESTUTIL_H_

// The fixture and helpers of the listing tests, shared by the tests of every
// platform and those of one platform only.

#include <string>
#include <vector>

#include "files/file_iterator.h"
#include "files/file_iterator_platform.h"
#include "files/testutil.h"
#include "gtest/gtest.h"

using Names = std::vector<std::string>;

// Every name a listing hands out, First's then Next's.
inline Names ListAll(CFileIterator* it, const char* directory, const char* mask) {
  Names names;
  bool isDirectory = false;
  for (const char* name = it->First(directory, &isDirectory, mask); name != nullptr;
       name = it->Next()) {
    names.push_back(name);
  }
  return names;
}

// The one entry a mask picks out of the current folder, and the folder flag
// First must give it.
struct TFirstEntry {
  const char* mask;
  const char* name;
  bool isDirectory;
};

inline void ExpectFirstEntries(const std::vector<TFirstEntry>& cases) {
  CFileIterator it;
  for (const TFirstEntry& c : cases) {
    SCOPED_TRACE(c.mask);
    bool isDirectory = !c.isDirectory;
    const char* name = it.First(".", &isDirectory, c.mask);
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ(c.name, name);
    EXPECT_EQ(c.isDirectory, isDirectory);
  }
}

struct FileIteratorTest : testing::Test {
  void SetUp() override { dir.CreateAndEnter("xmltr-file-iterator"); }
  void TearDown() override {
    dir.Cleanup();
    EXPECT_EQ(0, OpenSearchCount());
  }
  ScopedTempDir dir;
};

#endif  // XMLTR_FILES_FILE_ITERATOR_TESTUTIL_H_
