#include "check/check_findings.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "check/check_table_rows.h"
#include "scan/tr_scanner.h"
#include "scan/untranslated_report.h"
#include "table/tr_factory.h"
#include "text/code_page.h"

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
    case TFindingKind::kUntranslatable:
      return "untranslatable";
    case TFindingKind::kUnused:
      return "unused";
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
  const unsigned char* data = reinterpret_cast<const unsigned char*>(text_.data());
  while (offset_ < end) {
    const unsigned char c = data[offset_];
    if (c < 0x80) {
      ++offset_;
      if (c == '\n') {
        ++line_;
        column_ = 1;
      } else {
        ++column_;
      }
      continue;
    }
    // DecodeUtf8 reads up to the NUL that ends a sequence, so decode from a
    // copy of at most four bytes.
    unsigned char sequence[5] = {};
    const size_t available = std::min<size_t>(text_.size() - offset_, 4);
    for (size_t i = 0; i < available; ++i) sequence[i] = data[offset_ + i];
    const unsigned char* cursor = sequence;
    uint32_t code = 0;
    const bool valid = DecodeUtf8(&cursor, &code, false);
    const size_t length = static_cast<size_t>(cursor - sequence);
    if (valid) {
      if (offset_ + length > end) break;  // The offset is inside it.
      offset_ += length;
      ++column_;
    } else {
      // Each byte of an invalid sequence is a column of its own.
      const size_t bytes = std::min(length, end - offset_);
      offset_ += bytes;
      column_ += bytes;
    }
  }
  *line = line_;
  *column = column_;
}

void FindInFile(const String& file, const String& text, const CTrFactory& table,
                const std::function<void(const TFinding&)>& found,
                const std::function<void(const String& sentence)>& used,
                const std::function<bool()>& stopRequested) {
  // The literals are held (they never overlap, so they hold at most the
  // text's bytes); the calls, which may nest and so hold far more, go out as
  // they come, in the order of their quotes, after the literals before them.
  struct TLiteral {
    size_t offset;
    String text;
  };
  std::vector<TLiteral> literals;
  ForEachUntranslated(text, [&literals](size_t quote, const String& literal) {
    literals.push_back({quote, literal});
  });
  CTextPositions positions(text);
  TFinding finding{file, 0, 0, TFindingKind::kUntranslated, String(), String()};
  size_t next = 0;
  const auto literalsUpTo = [&](size_t offset) {
    for (; next < literals.size() && literals[next].offset <= offset; ++next) {
      if (stopRequested && stopRequested()) return;
      finding.kind = TFindingKind::kUntranslated;
      finding.text.swap(literals[next].text);
      positions.At(literals[next].offset, &finding.line, &finding.column);
      found(finding);
      String().swap(finding.text);
    }
  };
  const size_t languages = table.size();
  const auto visit = [&](size_t quote, const String& sentence) {
    const String* known = table.sentences.Find(sentence);
    if (known != nullptr) {
      if (used) used(*known);
      return;
    }
    literalsUpTo(quote);
    finding.kind = SentenceFitsTable(sentence, languages) ? TFindingKind::kNewSentence
                                                          : TFindingKind::kUntranslatable;
    finding.text = sentence;
    positions.At(quote, &finding.line, &finding.column);
    // Asked once more: the literals before may have been the last wanted.
    if (stopRequested && stopRequested()) return;
    found(finding);
    String().swap(finding.text);
  };
  ForEachTrCall(text, visit, stopRequested);
  literalsUpTo(SIZE_MAX);
}

void FindInFile(const String& file, const String& text, const CTrFactory& table,
                std::vector<TFinding>* findings) {
  FindInFile(file, text, table,
             [findings](const TFinding& finding) { findings->push_back(finding); });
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
