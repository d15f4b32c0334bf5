// The untranslated-text report against the plain reading.
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "fuzz/log_capture.h"
#include "log/log_levels.h"
#include "log/log_startup.h"
#include "scan/untranslated_report.h"
#include "testing/plain_forms_testutil.h"
#include "text/code_page.h"

std::string CheckUntranslated(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> literals = PlainUntranslated(text);

  StartLogging();
  notTrCount = 0;
  CStdoutCapture capture;
  ReportUntranslated(text);
  const std::string output = capture.Finish();
  const int32_t count = notTrCount;
  notTrCount = 0;
  if (count != static_cast<int32_t>(literals.size())) {
    return "untranslated: notTrCount " + std::to_string(count) + ", expected " +
           std::to_string(literals.size());
  }

  // Each literal in code page 1251, its terminal controls escaped. One too
  // long to convert still gets its line, holding any text that fits the
  // conversion's buffer, each byte of it at most four once escaped.
  std::vector<std::optional<std::string>> messages;
  for (const std::string& literal : literals) {
    char converted[kCodePageBufferSize];
    if (Utf8ToCp1251(literal.c_str(), converted) > 0) {
      messages.emplace_back(AsLogged(converted, TLogEncoding::kCp1251));
    } else {
      messages.emplace_back();
    }
  }
  const std::string error =
      MatchLogLines(output, kLogError, messages, 4 * (kCodePageBufferSize - 1));
  return error.empty() ? "" : "untranslated: " + error;
}
