/*
 * Turns findings into one of four output formats and streams them through a buffer to standard
 * output. Begin comes first, then Add for each finding, then End, which closes the document and
 * flushes what is left. Add and End share first_, which picks separators that keep the JSON and
 * SARIF arrays valid.
 */
#include "check/check_report.h"

#include "check/check_sarif.h"
#include "files/console.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

}  // namespace

void CCheckReport::Begin() {
  if (format_ == TCheckFormat::kJson) Write("[");
  if (format_ == TCheckFormat::kSarif) Write(SarifStart());
}

void CCheckReport::Add(const TFinding& finding) {
  if (baseline_ != nullptr && baseline_->Covers(finding)) {
    ++counts_.baseline;
    return;
  }
  counts_.Count(finding);
  // Counting goes on after a failed write; only the formatting is skipped.
  if (failed_) return;
  switch (format_) {
    case TCheckFormat::kText:
      Write(FindingLine(finding));
      break;
    case TCheckFormat::kJson:
      Write(first_ ? "\n  " : ",\n  ");
      Write(FindingJson(finding));
      break;
    case TCheckFormat::kGithub:
      Write(FindingGithub(finding));
      break;
    case TCheckFormat::kSarif: {
      std::string_view relative = finding.file;
      // With the prefix "dir/", "dir/a.xml" becomes "a.xml"; a path without the prefix stays
      // whole.
      if (relative.compare(0, folderPrefix_.size(), folderPrefix_) == 0) {
        relative.remove_prefix(folderPrefix_.size());
      }
      Write(SarifResult(finding, relative, first_));
      break;
    }
  }
  first_ = false;
}

void CCheckReport::End(const TCheckStats* stats) {
  switch (format_) {
    case TCheckFormat::kText:
    case TCheckFormat::kGithub:
      if (stats != nullptr) Write(StatsLines(*stats));
      break;
    case TCheckFormat::kJson:
      if (stats != nullptr) {
        // The figures follow the findings as objects of their own.
        String objects = StatsJson(*stats);
        // StatsJson starts with a comma, which would be invalid straight after "[".
        if (first_) objects.replace(0, 1, "");
        Write(objects);
        first_ = false;
      }
      Write(first_ ? "]\n" : "\n]\n");
      break;
    case TCheckFormat::kSarif:
      Write(SarifEnd(stats));
      break;
  }
  Flush();
}

void CCheckReport::Write(const String& text) {
  if (failed_) return;
  pending_ += text;
  if (pending_.size() >= kChunk) Flush();
}

void CCheckReport::Flush() {
  if (!failed_ && !pending_.empty() &&
      !WriteUtf8(TStandardStream::kOutput, pending_.data(), pending_.size())) {
    failed_ = true;
  }
  // clear() may keep the capacity, so a buffer grown past 256 KiB is swapped away to release its
  // memory.
  if (pending_.capacity() > 4 * kChunk) {
    String().swap(pending_);  // Grown by one large finding.
  } else {
    pending_.clear();
  }
}
