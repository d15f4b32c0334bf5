#ifndef XMLTR_CHECK_CHECK_REPORT_H_
#define XMLTR_CHECK_CHECK_REPORT_H_

// Writes xmltr-check's findings to standard output as they come, in the
// chosen format, leaving out those the baseline covers and counting the rest.
// What it holds is bounded: findings wait in a buffer that goes out once it
// passes 64 KiB (and one finding at a time beyond that), so a run's memory does
// not grow with the number or size of its findings.
//
// A write that fails is remembered and ends all writing; the caller asks
// WriteFailed() and ends the run as it sees fit.

#include <cstddef>

#include "check/check_baseline.h"
#include "check/check_findings.h"
#include "check/check_output.h"
#include "text/string_helpers.h"

enum class TCheckFormat { kText, kJson, kGithub, kSarif };

class CCheckReport {
 public:
  // `folderPrefix` is what every path in the folder starts with ("" or
  // "dir/"); SARIF names the files without it. `baseline` may be null; it
  // must outlive the report.
  CCheckReport(TCheckFormat format, const String& folderPrefix, CBaseline* baseline)
      : format_(format), folderPrefix_(folderPrefix), baseline_(baseline) {}
  CCheckReport(const CCheckReport&) = delete;
  CCheckReport& operator=(const CCheckReport&) = delete;

  // What a document starts with ("[" for JSON, the log's head for SARIF).
  void Begin();
  // Reports a finding, unless the baseline covers it (it is then counted in
  // counts().baseline only).
  void Add(const TFinding& finding);
  // Ends the document, with the figures of `stats` when given, and writes
  // what waits.
  void End(const TCheckStats* stats);

  bool WriteFailed() const { return failed_; }
  const TFindingCounts& counts() const { return counts_; }

 private:
  void Write(const String& text);
  void Flush();

  const TCheckFormat format_;
  const String folderPrefix_;
  CBaseline* const baseline_;
  TFindingCounts counts_;
  String pending_;
  bool first_ = true;
  bool failed_ = false;
};

#endif  // XMLTR_CHECK_CHECK_REPORT_H_
