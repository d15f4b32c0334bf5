#ifndef XMLTR_TESTING_LOG_LINES_TESTUTIL_H_
#define XMLTR_TESTING_LOG_LINES_TESTUTIL_H_

// Reading the tool's log lines back in tests, as (level, message) pairs.

#include <string>
#include <utility>
#include <vector>

#include "log/log_levels.h"

using LogLines = std::vector<std::pair<unsigned, std::string>>;

// True when `head` is a line's start up to its message, as in
// "0000152C 2020/07/15  9:25:11.123         tr: [   msg] ": thread id, date,
// time with milliseconds, the channel right-aligned, the level prefix.
inline bool IsTrLineHead(const std::string& head) {
  // X: upper-case hex digit, 9: digit, _: space or digit; the rest as it stands.
  static const char kStamp[] = "XXXXXXXX 9999/99/99 _9:99:99.999 ";
  const size_t stampLength = sizeof kStamp - 1;
  if (head.size() < stampLength + 6 + 8) return false;
  for (size_t i = 0; i < stampLength; ++i) {
    const char c = head[i];
    const bool digit = c >= '0' && c <= '9';
    const bool fits = kStamp[i] == 'X'   ? digit || (c >= 'A' && c <= 'F')
                      : kStamp[i] == '9' ? digit
                      : kStamp[i] == '_' ? digit || c == ' '
                                         : c == kStamp[i];
    if (!fits) return false;
  }
  const size_t channel = head.size() - 14;  // " tr: [" + six-byte prefix + "] "
  for (size_t i = stampLength; i < channel; ++i) {
    if (head[i] != ' ') return false;
  }
  return head.compare(channel, 6, " tr: [") == 0 && head.compare(head.size() - 2, 2, "] ") == 0;
}

// Splits printed output into lines of the channel "tr", each ending in
// `lineEnd`, and returns each line's level and message. A line that is not a
// "tr" line comes back whole with the level kLogOff, so a comparison with the
// expected lines fails on it; so does a line end of another form, which stays
// in the message.
inline LogLines ParseLogLines(const std::string& output, const std::string& lineEnd = "\n") {
  LogLines lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find(lineEnd, start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + lineEnd.size();
    // The message may hold anything but a line feed, " tr: [" included.
    const size_t channel = line.find(" tr: [");
    const size_t headLength = channel == std::string::npos ? 0 : channel + 14;
    if (headLength == 0 || line.size() < headLength || !IsTrLineHead(line.substr(0, headLength))) {
      lines.emplace_back(kLogOff, line);
      continue;
    }
    const std::string prefix = line.substr(channel + 6, 6);
    const unsigned level = prefix == "   msg"   ? kLogMessage
                           : prefix == "  !wrn" ? kLogWarning
                           : prefix == " !!err" ? kLogError
                                                : kLogOff;
    lines.emplace_back(level, line.substr(headLength));
  }
  return lines;
}

#endif  // XMLTR_TESTING_LOG_LINES_TESTUTIL_H_
