#ifndef XMLTR_TESTING_STOP_QUERY_TESTUTIL_H_
#define XMLTR_TESTING_STOP_QUERY_TESTUTIL_H_

// For tests of work that asks a stop query as it goes.

#include <functional>

#include "gtest/gtest.h"

// Runs `work` with a query that says "stop" at its n-th question, for n = 1,
// 2, ... until the work ends without giving way to it (false from `work`
// means it gave way; on true, `work` checks its own result). A run that gave
// way must have asked exactly n times, the run that ended fewer. Returns that
// last n, one more than the questions the whole work asks; fails the test
// past `most` runs.
inline int RunsUntilNotStopped(const std::function<bool(const std::function<bool()>&)>& work,
                               int most) {
  for (int n = 1; n <= most; ++n) {
    int asked = 0;
    if (work([&asked, n] { return ++asked >= n; })) {
      EXPECT_LT(asked, n);
      return n;
    }
    EXPECT_EQ(n, asked);
  }
  ADD_FAILURE() << "still stopped after " << most << " runs";
  return most;
}

#endif  // XMLTR_TESTING_STOP_QUERY_TESTUTIL_H_
