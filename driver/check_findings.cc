#include "driver/check_findings.h"

#include <algorithm>
#include <string>

#include "driver/tr_scanner.h"
#include "driver/untranslated_report.h"
#include "table/tr_factory.h"

const char* FindingKindName(TFindingKind kind) {
  switch (kind) {
    case TFindingKind::kUntranslated:
      return "untranslated";
    case TFindingKind::kNewSentence:
      return "new sentence";
    case TFindingKind::kTable:
      return "table";
    case TFindingKind::kRewrite:
      return "rewrite";
  }
  return "";
}

void CTextPositions::At(size_t offset, size_t* line, size_t* column) {
  if (offset < offset_) {
    offset_ = 0;
    line_ = 1;
    column_ = 1;
  }
  const size_t end = std::min(offset, text_.size());
  for (; offset_ < end; ++offset_) {
    const unsigned char c = static_cast<unsigned char>(text_[offset_]);
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column_;
    }
  }
  *line = line_;
  *column = column_;
}

void FindInFile(const String& file, const String& text, const CTrFactory& table,
                std::vector<TFinding>* findings) {
  struct TPlace {
    size_t offset;
    TFindingKind kind;
    String text;
  };
  std::vector<TPlace> places;
  ForEachUntranslated(text, [&places](size_t quote, const String& literal) {
    places.push_back({quote, TFindingKind::kUntranslated, literal});
  });
  ForEachTrCall(text, [&places, &table](size_t quote, const String& sentence) {
    if (table.sentences.Find(sentence) != nullptr) return;
    places.push_back({quote, TFindingKind::kNewSentence, sentence});
  });
  // A quote may open both: a literal of a "tr(" with a space before it.
  std::stable_sort(places.begin(), places.end(),
                   [](const TPlace& a, const TPlace& b) { return a.offset < b.offset; });
  CTextPositions positions(text);
  for (TPlace& place : places) {
    TFinding finding{file, 0, 0, place.kind, std::move(place.text), String()};
    positions.At(place.offset, &finding.line, &finding.column);
    findings->push_back(std::move(finding));
  }
}

void AddTableFindings(const String& file, const std::vector<TTableWarning>& warnings,
                      std::vector<TFinding>* findings) {
  for (const TTableWarning& warning : warnings) {
    String text = TableWarningText(warning, file.c_str());
    const String place = file + ":" + std::to_string(warning.line) + ": ";
    if (text.compare(0, place.size(), place) == 0) text.erase(0, place.size());
    findings->push_back({file, warning.line, 1, TFindingKind::kTable, text, String()});
  }
}
