#ifndef XMLTR_TABLE_TABLE_READER_H_
#define XMLTR_TABLE_TABLE_READER_H_

#include <cstddef>
#include <cstdint>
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

// Cuts the text of a table file into its lines, as CTrFactory::Parse reads
// them. A line feed ends a line where the line so far holds as many "(" as
// ")"; elsewhere it is kept inside the line, so that a cell can hold a line
// feed within brackets. In a data row such a line feed must fall inside a
// cell, within its quotes or brackets as FindClosing sees them (the header
// and caption rows are cut at commas by the parentheses alone, so any line
// feed kept falls inside a cell). One that falls between cells, or a text
// that ends before the brackets balance, means that a row's brackets are out
// of balance by mistake. That row then ends at that line feed (at the end of
// its own first line when the text ends) and the next line is cut afresh, as
// if the row were not there. Empty lines are passed over.
class CTableLines {
 public:
  // [begin, end) holds no NUL.
  CTableLines(const char* begin, const char* end) : begin_(begin), position_(begin), end_(end) {}

  // The next line, without its line feed, and the number of the file line
  // it starts on, from 1, read as a data row or else as a header or caption
  // row. False when the text is used up.
  bool Next(const char** lineBegin, const char** lineEnd, size_t* number, bool dataRow = true);
  // Whether the line Next gave last was cut short because its brackets do
  // not balance.
  bool CutShort() const { return cutShort_; }

 private:
  // Whether the parentheses counted from `start`, the start of a line,
  // balance at some line feed after it or at the text's end. The first call
  // maps the whole text once, so that a text whose rows never balance again
  // costs no more than one that does.
  bool BalancesAgain(const char* start);

  const char* const begin_;
  const char* position_;
  const char* const end_;
  size_t number_ = 1;
  bool cutShort_ = false;
  bool mapped_ = false;
  std::vector<const char*> feeds_;  // Every line feed, in order.
  std::vector<bool> balances_;      // For the line after each line feed, the
                                    // first line at [0].
};

// The values of a data row's cells, at most `columns` of them, in order:
// cells cut at the commas FindClosing finds, each value between the first
// and the last double quote of the trimmed cell or else the whole cell. The
// line's trailing white space is dropped first. Returns the number of cells;
// (*values)[0] to [count - 1] hold them (the vector only grows, to keep its
// strings' memory for the next row).
size_t ReadRowCells(const char* begin, const char* end, size_t columns,
                    std::vector<String>* values);

#endif  // XMLTR_TABLE_TABLE_READER_H_
