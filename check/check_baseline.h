#ifndef XMLTR_CHECK_CHECK_BASELINE_H_
#define XMLTR_CHECK_CHECK_BASELINE_H_

// The findings a team has accepted: an earlier --format=json output of
// xmltr-check. A finding is known when the baseline records one of the same
// file, kind and text; line and column do not matter, so an edit above it
// leaves it known. Each recorded finding covers one finding of a run: three
// recorded and four found leave one to report.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/check_findings.h"
#include "text/string_helpers.h"

class CBaseline {
 public:
  // Reads the JSON text: an array of objects whose values are strings or
  // integers. Objects without a "file", "kind" and "text" (the figures of
  // --stats) are passed over. False when the text is not such a document;
  // the baseline then records nothing.
  bool Read(const String& json);

  // True when the baseline records the finding and has not yet covered as
  // many findings of its file, kind and text as it records; the finding is
  // then covered.
  bool Covers(const TFinding& finding);

  size_t Size() const { return recorded_; }

  // A file, kind and text the baseline records, as first read (texts that
  // JsonString writes alike are one), and how many times; Covers() does not
  // change it.
  struct TRecorded {
    String file;
    String kind;
    String text;
    size_t count = 0;
  };
  // Each of them once, in no set order.
  std::vector<TRecorded> Recorded() const;

 private:
  // File, kind and text, each as JsonString writes it.
  static String Key(const String& file, const String& kind, const String& text);

  struct TEntry {
    TRecorded recorded;
    size_t uncovered = 0;
  };
  std::unordered_map<std::string, TEntry> entries_;
  size_t recorded_ = 0;
};

#endif  // XMLTR_CHECK_CHECK_BASELINE_H_
