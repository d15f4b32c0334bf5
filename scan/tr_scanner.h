#ifndef XMLTR_SCAN_TR_SCANNER_H_
#define XMLTR_SCAN_TR_SCANNER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "text/string_helpers.h"

// Sentences found new to the table in this run.
extern int32_t addedCount;

// Finds every tr('...') / tr("...") call in the text, adds its sentence to
// the table, counts it when new, and logs it. Used by tests and the fuzz
// checks as the plain form of AddTrCalls and PrintNewMessages.
void ScanTrCalls(const String& text);

// ScanTrCalls in two halves, which may run in different threads, one after
// the other: AddTrCalls adds the sentences to the table and counts the new
// ones, and leaves them in *sentences, in order, as they stand in the text;
// PrintNewMessages logs them.
//
// Both ask `stopRequested` (when given) before each sentence, so that a text
// of many long sentences (nested calls, each holding the ones inside it)
// gives way to a request to stop within one sentence's work. Stopped,
// AddTrCalls returns false: the sentences before stay added and counted, and
// *sentences holds them; PrintNewMessages logs no more lines.
bool AddTrCalls(const String& text, std::vector<std::string_view>* sentences,
                const std::function<bool()>& stopRequested = {});
void PrintNewMessages(const std::vector<std::string_view>& sentences,
                      const std::function<bool()>& stopRequested = {});

// The calls ScanTrCalls finds, in the order it finds them, each as the offset
// of its opening quote and the sentence it adds (cut at the first NUL);
// nothing is added or logged. `stopRequested` (when given) is asked before
// each call is visited; once it says so, no more are.
void ForEachTrCall(const String& text,
                   const std::function<void(size_t quote, const String& sentence)>& visit,
                   const std::function<bool()>& stopRequested = {});

#endif  // XMLTR_SCAN_TR_SCANNER_H_
