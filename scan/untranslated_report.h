#ifndef XMLTR_SCAN_UNTRANSLATED_REPORT_H_
#define XMLTR_SCAN_UNTRANSLATED_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "text/string_helpers.h"

// Literals reported by ReportUntranslated in this run.
extern int32_t notTrCount;

// Logs, as an error in code page 1251, every quoted literal holding Cyrillic
// letters that is not the argument of a tr( call, and counts it. Used by tests
// and the fuzz checks as the plain form of FindUntranslated and
// PrintUntranslated.
void ReportUntranslated(const String& text);

// ReportUntranslated in two halves, which may run in different threads:
// FindUntranslated leaves the lines it would print in *lines, in order, and
// PrintUntranslated prints one of them and counts it. FindUntranslated asks
// `stopRequested` (when given) before each line; once it says so, it makes
// no more lines (the rest of the text is only passed over) and returns
// false.
bool FindUntranslated(const String& text, std::vector<String>* lines,
                      const std::function<bool()>& stopRequested = {});
void PrintUntranslated(const char* line);

// The literals ReportUntranslated reports, in order, each as the offset of
// its opening quote and its bytes in UTF-8 up to the closing quote, cut at the
// first NUL as the report prints them; nothing is logged or counted.
void ForEachUntranslated(const String& text,
                         const std::function<void(size_t quote, const String& literal)>& visit);

#endif  // XMLTR_SCAN_UNTRANSLATED_REPORT_H_
