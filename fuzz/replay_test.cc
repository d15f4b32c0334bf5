// Replays every committed input of every fuzz target, the seeds and the
// inputs that once failed, through the target's check.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "gtest/gtest.h"

// Names the target in the test's output.
void PrintTo(const TFuzzTarget& target, std::ostream* out) { *out << target.name; }

namespace {

namespace fs = std::filesystem;

// The files of corpus/<target> and regressions/<target>, sorted.
std::vector<fs::path> CommittedInputs(const std::string& target) {
  std::vector<fs::path> inputs;
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path folder = fs::path(XMLTR_FUZZ_DIR) / kind / target;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class FuzzReplayTest : public testing::TestWithParam<TFuzzTarget> {};

TEST_P(FuzzReplayTest, CommittedInputsPass) {
  const std::vector<fs::path> inputs = CommittedInputs(GetParam().name);
  EXPECT_FALSE(inputs.empty()) << "no seed corpus for " << GetParam().name;
  for (const fs::path& path : inputs) {
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ("", GetParam().check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest,
                         testing::ValuesIn(kFuzzTargets, kFuzzTargets + kFuzzTargetCount),
                         [](const testing::TestParamInfo<TFuzzTarget>& target) {
                           return std::string(target.param.name);
                         });

}  // namespace
