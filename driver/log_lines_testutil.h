#ifndef XMLTR_DRIVER_LOG_LINES_TESTUTIL_H_
#define XMLTR_DRIVER_LOG_LINES_TESTUTIL_H_

// Reading the tool's log lines back in tests, as (level, message) pairs.

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "log/log_levels.h"

using LogLines = std::vector<std::pair<unsigned, std::string>>;

// Splits printed output into lines of the channel "tr" and returns each
// line's level and message. A line that is not a "tr" line comes back whole
// with the level kLogOff, so a comparison with the expected lines fails on it.
inline LogLines ParseLogLines(const std::string& output) {
  // 0000152C 2020/07/15  9:25:11.123         tr: [   msg] Process a.xml
  // Only the part before the message goes through the expression: the
  // message may be long, and may hold any byte but the line feed.
  static const std::regex kHead(
      R"(^[0-9A-F]{8} \d{4}/\d\d/\d\d [ \d]\d:\d\d:\d\d\.\d{3} +tr: \[(.{6})\] $)");
  LogLines lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    const size_t channel = line.find(" tr: [");
    const size_t headLength = channel == std::string::npos ? 0 : channel + 14;
    std::smatch match;
    const std::string head = line.substr(0, headLength);
    if (headLength == 0 || line.size() < headLength || !std::regex_match(head, match, kHead)) {
      lines.emplace_back(kLogOff, line);
      continue;
    }
    const std::string prefix = match[1];
    const unsigned level = prefix == "   msg"   ? kLogMessage
                           : prefix == "  !wrn" ? kLogWarning
                           : prefix == " !!err" ? kLogError
                                                : kLogOff;
    lines.emplace_back(level, line.substr(headLength));
  }
  return lines;
}

#endif  // XMLTR_DRIVER_LOG_LINES_TESTUTIL_H_
