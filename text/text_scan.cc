/*
 * Feeds a range byte by byte to a CClosingGrammar, whose verdict ends the scan.
 */
#include "text/text_scan.h"

const char* FindClosing(char target, const char* start, const char* end) {
  if (start == nullptr) return nullptr;
  CClosingGrammar grammar(target);
  for (const char* p = start; end == nullptr ? *p != '\0' : p < end; ++p) {
    switch (grammar.Step(*p)) {
      case CClosingGrammar::kGoesOn:
        break;
      case CClosingGrammar::kCloses:
        return p;
      // Later bytes cannot mend this: in "a]b)" the search for ')' ends at ']'.
      case CClosingGrammar::kBreaks:
        return nullptr;
    }
  }
  return nullptr;
}
