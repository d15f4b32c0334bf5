#ifndef XMLTR_DRIVER_UNTRANSLATED_REPORT_H_
#define XMLTR_DRIVER_UNTRANSLATED_REPORT_H_

#include <cstdint>

#include "files/string_helpers.h"

// Literals reported by ReportUntranslated in this run.
extern int32_t notTrCount;

// Logs, as an error in code page 1251, every quoted literal holding Cyrillic
// letters that is not the argument of a tr( call, and counts it.
void ReportUntranslated(const String& text);

#endif  // XMLTR_DRIVER_UNTRANSLATED_REPORT_H_
