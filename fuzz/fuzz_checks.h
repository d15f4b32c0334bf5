#ifndef XMLTR_FUZZ_FUZZ_CHECKS_H_
#define XMLTR_FUZZ_FUZZ_CHECKS_H_

// One check per entry point for bytes from outside. Each runs the entry point
// on the input and holds what it did to the plain, step-by-step form the tests
// use; it returns "" when they agree, else what differed. The fuzz targets
// abort on a non-empty result; the tests replay the committed inputs.

#include <cstddef>
#include <cstdint>
#include <string>

using FuzzCheck = std::string (*)(const uint8_t* data, size_t size);

// The calls ScanTrCalls finds (sentences, log lines, table, addedCount) equal
// those of the plain scan.
std::string CheckScanner(const uint8_t* data, size_t size);
// ReportUntranslated prints and counts the literals of the plain reading.
std::string CheckUntranslated(const uint8_t* data, size_t size);
// Pairs and a text drawn from the input (see substitution_check.cc): the
// substitution and ReplaceAll give the bytes of pair-by-pair plain ReplaceAll.
std::string CheckSubstitution(const uint8_t* data, size_t size);
// The table reader takes any bytes; what it accepts, Format then Parse gives
// back, row for row, but for what Format warns it cannot hold.
std::string CheckTable(const uint8_t* data, size_t size);
// Both conversions stay in their 4096-byte output and keep their results'
// promises; 1251 to UTF-8 to 1251 gives back every byte.
std::string CheckCodePages(const uint8_t* data, size_t size);
// PutEscaped leaves none of the escaped bytes raw and changes no meaning;
// DecodeEntity agrees with EntityFor.
std::string CheckXmlText(const uint8_t* data, size_t size);

// xmltr-check's EscapeForLine and LineName leave no control character or
// invalid UTF-8 raw, EscapeForLine reads back to the bytes, and
// CTextPositions gives the lines and columns of the plain count.
std::string CheckCheckOutput(const uint8_t* data, size_t size);
// xmltr-check's --baseline reader takes any bytes; what it accepts, written
// again by the JSON writer, reads back to the same findings and counts, and
// Covers() covers each as often as it is recorded. What it refuses records
// nothing.
std::string CheckBaseline(const uint8_t* data, size_t size);

struct TFuzzTarget {
  const char* name;  // Also the name of its corpus folders.
  FuzzCheck check;
};
extern const TFuzzTarget kFuzzTargets[];
extern const size_t kFuzzTargetCount;

// Text for a failure message: non-printable bytes as \xNN, cut after `limit`.
std::string Printable(const std::string& text, size_t limit = 400);

#endif  // XMLTR_FUZZ_FUZZ_CHECKS_H_
