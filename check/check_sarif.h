#ifndef XMLTR_CHECK_CHECK_SARIF_H_
#define XMLTR_CHECK_CHECK_SARIF_H_

// xmltr-check's findings as a SARIF 2.1.0 log: one run of the tool
// "xmltr-check" with one rule per kind of finding, columns in Unicode code
// points (as CTextPositions counts them), and one result per finding. The
// log is written in three pieces so that results go out as they are found.

#include <string_view>

#include "check/check_findings.h"
#include "check/check_output.h"
#include "text/string_helpers.h"

// The log up to the opening of its results array.
String SarifStart();

// One result, with ",\n" before it unless it is the first. `relative` is the
// finding's file relative to the checked folder; it goes in
// artifactLocation.uri with every byte but letters, digits, "-._~/" written
// as %HH.
String SarifResult(const TFinding& finding, std::string_view relative, bool first);

// The end of the log after the last result; with `stats`, the run's
// properties hold the figures: "sentences", "unused" and "languages", an
// array of {"language", "translated"}.
String SarifEnd(const TCheckStats* stats);

#endif  // XMLTR_CHECK_CHECK_SARIF_H_
