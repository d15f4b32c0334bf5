#include "fuzz/log_capture.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "log/log_levels.h"
#include "testing/log_lines_testutil.h"

namespace {

// The longest message a log line holds.
constexpr size_t kLongestMessage = 14486;

// The length of the head of the line at `at` in `output`, or 0 when no
// line of the channel "tr" at the level of `prefix` starts there.
size_t HeadLength(const std::string& output, size_t at, const std::string& prefix) {
  const size_t channel = output.find(" tr: [", at);
  if (channel == std::string::npos) return 0;
  const size_t length = channel - at + 14;
  if (!IsTrLineHead(output.substr(at, length)) || output.compare(channel + 6, 6, prefix) != 0) {
    return 0;
  }
  return length;
}

}  // namespace

std::string AsLogged(const std::string& message, TLogEncoding encoding) {
  const std::string cut = message.substr(0, kLongestMessage);
  std::vector<char> escaped(kLongestMessage + 1);
  const size_t length =
      EscapeTerminalControls(cut.data(), cut.size(), encoding, escaped.data(), escaped.size());
  return std::string(escaped.data(), length);
}

std::string MatchLogLines(const std::string& output, unsigned level,
                          const std::vector<std::optional<std::string>>& messages,
                          size_t anyLimit) {
  const std::string prefix = level == kLogMessage   ? "   msg"
                             : level == kLogWarning ? "  !wrn"
                                                    : " !!err";
  size_t at = 0;
  for (size_t k = 0; k < messages.size(); ++k) {
    const bool last = k + 1 == messages.size();
    std::string where = "line " + std::to_string(k + 1) + " of " + std::to_string(messages.size());
    const size_t headLength = HeadLength(output, at, prefix);
    if (headLength == 0) return where + ": no line head at " + Printable(output.substr(at, 80));
    at += headLength;
    if (!messages[k]) {
      // Any message: up to the first line feed that ends the output or
      // starts the next line.
      size_t end = at;
      for (;; ++end) {
        end = output.find('\n', end);
        if (end == std::string::npos) return where + ": unfinished line";
        if (last ? end + 1 == output.size() : HeadLength(output, end + 1, prefix) != 0) break;
      }
      if (end - at > anyLimit) {
        return where + ": message of " + std::to_string(end - at) + " bytes, more than " +
               std::to_string(anyLimit);
      }
      at = end + 1;
      continue;
    }
    std::string message = messages[k]->substr(0, kLongestMessage);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    if (output.compare(at, message.size(), message) != 0 ||
        output.compare(at + message.size(), 1, "\n") != 0) {
      return where + ": expected " + Printable(message) + ", got " +
             Printable(output.substr(at, message.size() + 1));
    }
    at += message.size() + 1;
  }
  if (at != output.size()) return "more output: " + Printable(output.substr(at));
  return "";
}
