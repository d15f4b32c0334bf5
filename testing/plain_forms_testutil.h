#ifndef XMLTR_TESTING_PLAIN_FORMS_TESTUTIL_H_
#define XMLTR_TESTING_PLAIN_FORMS_TESTUTIL_H_

// The scanner, the untranslated report and the substitution written the
// plain, step-by-step way, as the references the tests and the fuzz targets
// hold the fast code to.

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "rewrite/substitution.h"
#include "text/string_helpers.h"

// The sentences of the text's tr calls in order, repeats included: one
// FindClosing per candidate call.
std::vector<std::string> PlainScan(const std::string& text);

// The literals ReportUntranslated reports, in order, as UTF-8 (before the
// conversion to code page 1251), each cut at its first NUL.
std::vector<std::string> PlainUntranslated(const std::string& text);

// ReplaceAll, one comparison per position.
void PlainReplaceAll(String* text, const String& pattern, const String& replacement);

// The substitution as pair-by-pair ReplaceAll: for each (sentence,
// translation) pair, 'T' becomes 'S', then "T" becomes "S".
String PlainSubstitute(String text, const std::list<std::pair<String, String>>& pairs);

// Checks the places that a substitution gives for `text`, which became
// `result`: apart, in order, each between the same quote bytes in both texts,
// and the result is the original with every place replaced. Empty when they
// are right, else what is wrong.
std::string WrongPlaces(const String& text, const String& result,
                        const std::vector<TTextChange>& changes);

#endif  // XMLTR_TESTING_PLAIN_FORMS_TESTUTIL_H_
