#ifndef XMLTR_FILES_WHOLE_FILE_TESTUTIL_H_
#define XMLTR_FILES_WHOLE_FILE_TESTUTIL_H_

// The fixture and the scripted random names of the whole-file tests, shared
// by the tests of every platform and those of one platform only.

#include <algorithm>
#include <string>
#include <vector>

#include "files/testutil.h"
#include "files/whole_file_platform.h"
#include "gtest/gtest.h"

using Names = std::vector<std::string>;

// A predictable random source for the tests: the n-th batch is all
// scriptedBytes[n] (the last one repeats), so the n-th name drawn is 22 times
// the same character.
inline std::vector<unsigned char> scriptedBytes;
inline size_t scriptedBatch = 0;
inline void ScriptedSource(unsigned char* data, size_t size) {
  size_t index = std::min(scriptedBatch++, scriptedBytes.size() - 1);
  for (size_t i = 0; i < size; ++i) data[i] = scriptedBytes[index];
}
inline void ScriptRandomNames(std::vector<unsigned char> bytes) {
  scriptedBytes = std::move(bytes);
  scriptedBatch = 0;
  SetRandomSourceForTesting(ScriptedSource);
}
inline std::string NameOf(char c) { return std::string(22, c); }

struct WholeFileTest : testing::Test {
  void SetUp() override { dir.CreateAndEnter("xmltr-whole-file"); }
  void TearDown() override {
    SetRandomSourceForTesting(nullptr);
    UseBackupStepForTesting(false);
    RunOutOfMemoryForTesting(0, 0);
    SetStopQuery(nullptr);
    dir.Cleanup();
  }
  ScopedTempDir dir;
};

#endif  // XMLTR_FILES_WHOLE_FILE_TESTUTIL_H_
