// The tr-call scanner against the plain scan.
#include <list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "fuzz/log_capture.h"
#include "log/log_levels.h"
#include "log/log_startup.h"
#include "scan/tr_scanner.h"
#include "table/tr_factory.h"
#include "testing/plain_forms_testutil.h"

std::string CheckScanner(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> expected = PlainScan(text);

  StartLogging();
  CTrFactory* table = CTrFactory::Instance();
  table->ClearForTest();
  addedCount = 0;
  CStdoutCapture capture;
  ScanTrCalls(text);
  const std::string output = capture.Finish();

  // Every call is printed, repeats too; each sentence enters the table once.
  std::vector<std::optional<std::string>> messages;
  std::list<String> sentences;
  std::set<std::string> seen;
  for (const std::string& sentence : expected) {
    messages.emplace_back(AsLogged("New message: \"" + sentence + "\"", TLogEncoding::kUtf8));
    if (seen.insert(sentence).second) sentences.push_back(sentence);
  }
  std::string error = MatchLogLines(output, kLogMessage, messages);
  if (error.empty() && table->sentences != sentences) {
    error = "table holds " + std::to_string(table->sentences.size()) + " sentences, expected " +
            std::to_string(sentences.size());
  }
  if (error.empty() && addedCount != static_cast<int32_t>(sentences.size())) {
    error = "addedCount " + std::to_string(addedCount) + ", expected " +
            std::to_string(sentences.size());
  }
  table->ClearForTest();
  addedCount = 0;
  return error.empty() ? "" : "scanner: " + error;
}
