#ifndef XMLTR_TABLE_TABLE_READER_H_
#define XMLTR_TABLE_TABLE_READER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/string_helpers.h"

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
//
// Older versions cut lines by the parentheses alone, and a row that runs on
// over line feeds between its cells while a bracket is open (a line "Open (",
// then a line "Открыть)") read well there. Such a row is read whole, as
// before, when its parentheses never close more than they opened until they
// balance at a line's end, and its cells past the header's count (once
// SetColumns gave it) hold nothing but brackets: not the cells of the rows
// it would swallow. A header or caption row is read whole only then as well,
// a caption row only when it has as many cells as the header; otherwise it
// ends at its own line's end.
class CTableLines {
 public:
  // [begin, end) holds no NUL.
  CTableLines(const char* begin, const char* end) : begin_(begin), position_(begin), end_(end) {}

  // The number of the header row's cells, for the rows after it.
  void SetColumns(size_t columns) { columns_ = columns; }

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
  // Whether the row from `start` reads whole as older versions read it (see
  // above); then *lineEnd is its end and *feeds the line feeds inside it.
  // A row tried so that fails is followed until its parentheses close more
  // than they opened or the text ends: all tries together follow at most
  // about twice the text (wholeBudget_), then no row is read whole, so that
  // a text of rows that are tried and fail one after another costs no more
  // than that.
  bool ReadsWhole(const char* start, bool dataRow, const char** lineEnd, size_t* feeds);

  const char* const begin_;
  const char* position_;
  const char* const end_;
  size_t number_ = 1;
  size_t columns_ = 0;  // Unknown: no data row is read whole.
  size_t wholeBudget_ =
      static_cast<size_t>(end_ - begin_) * 2 + 4096;  // Bytes ReadsWhole may follow.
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
// strings' memory for the next row). With `ignored`, tells whether the text
// past those cells holds anything but the brackets, commas and white space
// of the cell the writer adds to balance a row: cells the reader passes over.
size_t ReadRowCells(const char* begin, const char* end, size_t columns, std::vector<String>* values,
                    bool* ignored = nullptr);

#endif  // XMLTR_TABLE_TABLE_READER_H_
