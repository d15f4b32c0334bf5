#ifndef XMLTR_FUZZ_LOG_CAPTURE_H_
#define XMLTR_FUZZ_LOG_CAPTURE_H_

// Reading back the log lines a check's entry point prints.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "log/log_escape.h"
#include "testing/stdout_capture_testutil.h"  // CStdoutCapture, for the checks.

// `message` as the log prints it: cut to the log's buffer, then its terminal
// controls escaped as the log escapes them, within the same buffer.
std::string AsLogged(const std::string& message, TLogEncoding encoding);

// "" when `output` is exactly one line of the channel "tr" at `level` per
// message, in order, each message as the log prints it (cut to its buffer,
// line feeds at the end dropped); else what differs. A message left out
// stands for any message of at most `anyLimit` bytes. Messages may hold line
// feeds, so the lines are matched against the expected messages, not split.
std::string MatchLogLines(const std::string& output, unsigned level,
                          const std::vector<std::optional<std::string>>& messages,
                          size_t anyLimit = 0);

#endif  // XMLTR_FUZZ_LOG_CAPTURE_H_
