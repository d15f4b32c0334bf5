// The libFuzzer entry of one target, chosen by XMLTR_FUZZ_TARGET at build
// time: a finding is any input whose check fails, or that crashes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_checks.h"

namespace {

FuzzCheck TheCheck() {
  for (size_t k = 0; k < kFuzzTargetCount; ++k) {
    if (std::strcmp(kFuzzTargets[k].name, XMLTR_FUZZ_TARGET) == 0) return kFuzzTargets[k].check;
  }
  std::fprintf(stderr, "no fuzz target named %s\n", XMLTR_FUZZ_TARGET);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzCheck check = TheCheck();
  const std::string failure = check(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "%s check failed: %s\n", XMLTR_FUZZ_TARGET, failure.c_str());
    std::abort();
  }
  return 0;
}
