// xmltr-check's --baseline reader on any bytes: what it accepts, written out
// again by the JSON writer, reads back to the same findings, and Covers()
// covers each of them as often as it is recorded.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "check/check_baseline.h"
#include "check/check_findings.h"
#include "check/check_output.h"
#include "fuzz/fuzz_checks.h"

namespace {

const TFindingKind kKinds[] = {
    TFindingKind::kUntranslated, TFindingKind::kNewSentence,    TFindingKind::kTable,
    TFindingKind::kRewrite,      TFindingKind::kUntranslatable, TFindingKind::kUnused,
};

// The kind named `name`, when xmltr-check has one of that name.
bool KindNamed(const String& name, TFindingKind* kind) {
  for (TFindingKind k : kKinds) {
    if (name == FindingKindName(k)) {
      *kind = k;
      return true;
    }
  }
  return false;
}

// What a baseline records, by file, kind and text as JsonString writes them
// (the form the baseline compares).
using Written = std::map<std::tuple<String, String, String>, size_t>;

Written WrittenForm(const CBaseline& baseline, std::string* problem) {
  Written written;
  size_t total = 0;
  for (const CBaseline::TRecorded& recorded : baseline.Recorded()) {
    if (recorded.count == 0) *problem = "a finding recorded 0 times";
    size_t& count =
        written[{JsonString(recorded.file), JsonString(recorded.kind), JsonString(recorded.text)}];
    if (count != 0) *problem = "one finding recorded twice: " + Printable(recorded.text);
    count = recorded.count;
    total += recorded.count;
  }
  if (total != baseline.Size()) {
    *problem = "Size() is " + std::to_string(baseline.Size()) + ", the findings count " +
               std::to_string(total);
  }
  return written;
}

// The findings as --format=json writes them (FindingJson for the kinds
// xmltr-check has, the same members through JsonString for any other), and
// the figures of --stats, which are passed over.
String Rewritten(const CBaseline& baseline) {
  String json = "[";
  const char* separator = "\n  ";
  for (const CBaseline::TRecorded& recorded : baseline.Recorded()) {
    TFindingKind kind;
    String object;
    if (KindNamed(recorded.kind, &kind)) {
      object = FindingJson({recorded.file, 7, 3, kind, recorded.text, "x"});
    } else {
      object = "{\"file\": " + JsonString(recorded.file) +
               ", \"kind\": " + JsonString(recorded.kind) +
               ", \"text\": " + JsonString(recorded.text) + "}";
    }
    for (size_t k = 0; k < recorded.count; ++k) {
      json += separator + object;
      separator = ",\n  ";
    }
  }
  TCheckStats stats;
  stats.languages.push_back({"ru", 1});
  stats.sentences = 2;
  String figures = StatsJson(stats);  // Each after ",\n  ".
  if (json.size() == 1) figures.erase(0, 1);
  return json + figures + "\n]\n";
}

}  // namespace

std::string CheckBaseline(const uint8_t* data, size_t size) {
  const String input(reinterpret_cast<const char*>(data), size);
  CBaseline baseline;
  if (!baseline.Read(input)) {
    if (baseline.Size() != 0 || !baseline.Recorded().empty()) {
      return "a refused baseline records findings";
    }
    return "";
  }
  std::string problem;
  const Written written = WrittenForm(baseline, &problem);
  if (!problem.empty()) return problem;

  const String json = Rewritten(baseline);
  CBaseline again;
  if (!again.Read(json)) return "its JSON form is refused: " + Printable(json);
  if (WrittenForm(again, &problem) != written || !problem.empty()) {
    return "its JSON form reads back otherwise: " + Printable(json) + problem;
  }

  // Each finding of a kind xmltr-check has is covered as often as it is
  // recorded, wherever it stands, and no more.
  for (const CBaseline::TRecorded& recorded : baseline.Recorded()) {
    TFindingKind kind;
    if (!KindNamed(recorded.kind, &kind)) continue;
    const TFinding finding = {recorded.file, 1, 1, kind, recorded.text, String()};
    for (size_t k = 0; k <= recorded.count; ++k) {
      if (baseline.Covers(finding) != (k < recorded.count)) {
        return "covered " + std::to_string(k) + " times, recorded " +
               std::to_string(recorded.count) + ": " + Printable(FindingLine(finding));
      }
    }
  }
  return "";
}
