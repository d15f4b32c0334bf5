#ifndef XMLTR_TABLE_TABLE_READER_H_
#define XMLTR_TABLE_TABLE_READER_H_

#include <vector>

#include "files/string_helpers.h"

// Cuts a NUL-terminated text into pieces at `separator`, counting parentheses
// over the whole text: a separator cuts only where the text so far holds as
// many "(" as ")" (quotes mean nothing here). With `trim`, bytes 0x00 to 0x20
// are dropped at both ends of each piece; empty pieces are kept only with
// `keepEmpty`. A text ending in the separator gives a last, empty piece.
//
// Returns the number of pieces, 0 for a null text, or -1 when the text ends
// with its parentheses out of balance; the pieces before the unfinished one
// are in *pieces even then.
int SplitText(const char* text, char separator, bool trim, bool keepEmpty,
              std::vector<String>* pieces);

#endif  // XMLTR_TABLE_TABLE_READER_H_
