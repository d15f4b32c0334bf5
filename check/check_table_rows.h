#ifndef XMLTR_CHECK_CHECK_TABLE_ROWS_H_
#define XMLTR_CHECK_CHECK_TABLE_ROWS_H_

// How tr.csv holds sentences, as xmltr-check needs to know it: which
// sentences a row can carry at all, and at which line each row stands.

#include <cstddef>
#include <functional>

#include "text/string_helpers.h"

// Whether the table writer can give `sentence` a row, with `languages` empty
// cells or alone, that the reader reads back as the same sentence (the
// writer's own rule, TableHoldsSentence). When it cannot (an empty sentence,
// a line feed outside brackets, some odd double quotes), collect mode leaves it out of tr.tr.csv
// with "Can't keep" and adds it again on every run.
bool SentenceFitsTable(const String& sentence, size_t languages);

// Calls visit(sentence, line) for each data row of the table file's text that
// names a sentence, in file order, as CTrFactory::Load reads them: the row's
// first non-empty cell, at the file line where the row starts (from 1).
// Nothing for a text without a header and a caption row.
void ForEachTableRow(const String& text,
                     const std::function<void(const String& sentence, size_t line)>& visit);

#endif  // XMLTR_CHECK_CHECK_TABLE_ROWS_H_
