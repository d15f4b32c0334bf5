#ifndef XMLTR_DRIVER_TR_SCANNER_H_
#define XMLTR_DRIVER_TR_SCANNER_H_

#include <cstddef>
#include <cstdint>
#include <functional>

#include "files/string_helpers.h"

// Sentences that AddMessage found new to the table in this run.
extern int32_t addedCount;

// Finds every tr('...') / tr("...") call in the text and hands its sentence
// to AddMessage.
void ScanTrCalls(const String& text);

// The calls ScanTrCalls finds, in the order it finds them, each as the offset
// of its opening quote and the sentence it adds (cut at the first NUL);
// nothing is added or logged.
void ForEachTrCall(const String& text,
                   const std::function<void(size_t quote, const String& sentence)>& visit);

// Adds a sentence to the table, counts it when new, and logs it.
void AddMessage(const String& sentence);

#endif  // XMLTR_DRIVER_TR_SCANNER_H_
