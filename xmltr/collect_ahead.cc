#include "xmltr/collect_ahead.h"

#include <new>
#include <system_error>
#include <utility>

#include "files/whole_file.h"
#include "scan/tr_scanner.h"
#include "scan/untranslated_report.h"

namespace {

// How far the thread may run ahead of the lines: far enough, mostly, to be
// done with the table before the last lines go out.
constexpr size_t kAheadFiles = 4096;
constexpr size_t kAheadBytes = size_t{16} << 20;

}  // namespace

CCollectAhead::CCollectAhead(String tableText, bool ownThread)
    : tableSource_(std::move(tableText)) {
  if (!ownThread) return;
  try {
    worker_ = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
    // Next does the work itself.
  }
}

CCollectAhead::~CCollectAhead() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

size_t CCollectAhead::HeldBytes(const TCollectedFile& file) {
  size_t bytes = file.text.size() + file.sentences.size() * sizeof(std::string_view);
  for (const String& line : file.untranslated) bytes += sizeof line + line.size();
  return bytes;
}

bool CCollectAhead::Produce(TCollectedFile* file) {
  const char* path = started_ ? files_.Next() : files_.First(".");
  started_ = true;
  if (path == nullptr) return false;
  file->path = path;
  String text;
  TFileRead read;
  file->loaded = ReadWholeFile(path, &text, &read);
  file->failure = read.failure;
  if (!file->loaded) return true;
  try {
    std::vector<std::string_view> found;
    AddTrCalls(text, &found);
    FindUntranslated(text, &file->untranslated);
    // Only the sentences are kept, back to back, so that many files fit in
    // the room ahead.
    size_t bytes = 0;
    for (const std::string_view sentence : found) bytes += sentence.size();
    file->text.reserve(bytes);
    for (const std::string_view sentence : found) file->text.append(sentence.data(), sentence.size());
    file->sentences.reserve(found.size());
    size_t at = 0;
    for (const std::string_view sentence : found) {
      file->sentences.emplace_back(file->text.data() + at, sentence.size());
      at += sentence.size();
    }
  } catch (const std::bad_alloc&) {
    // What the scan added to the table stays; the file's findings go.
    file->loaded = false;
    file->failure = TFileRead::kNoMemory;
    file->untranslated.clear();
    file->sentences.clear();
  }
  return true;
}

void CCollectAhead::Work() {
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [this] {
        return stop_ || (ready_.size() < kAheadFiles && heldBytes_ < kAheadBytes);
      });
      if (stop_) return;
    }
    std::unique_ptr<TCollectedFile> file;
    bool more = false;
    try {
      file = std::make_unique<TCollectedFile>();
      more = Produce(file.get());
    } catch (const std::bad_alloc&) {
      // Not even the file's record: as if there were no more files.
      more = false;
    }
    if (!more) FormatTable();
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (more) {
        heldBytes_ += HeldBytes(*file);
        ready_.push_back(std::move(file));
      } else {
        done_ = true;
      }
    }
    changed_.notify_all();
    if (!more) return;
  }
}

void CCollectAhead::FormatTable() {
  // The files' sentences and the table's translations do not touch: these
  // wait until the lines have a head start.
  try {
    CTrFactory::Instance()->ReadTranslations(tableSource_);
    String().swap(tableSource_);
    formatted_ = CTrFactory::Instance()->Format(&tableText_, &tableWarnings_);
  } catch (const std::bad_alloc&) {
    String().swap(tableSource_);
    String().swap(tableText_);
    formatted_ = false;
  }
}

bool CCollectAhead::Next(std::unique_ptr<TCollectedFile>* file) {
  if (!worker_.joinable()) {
    *file = std::make_unique<TCollectedFile>();
    if (Produce(file->get())) return true;
    FormatTable();
    return false;
  }
  std::unique_lock<std::mutex> guard(lock_);
  heldBytes_ -= handedBytes_;
  handedBytes_ = 0;
  changed_.notify_all();
  changed_.wait(guard, [this] { return done_ || !ready_.empty(); });
  if (ready_.empty()) return false;
  *file = std::move(ready_.front());
  ready_.pop_front();
  handedBytes_ = HeldBytes(**file);
  return true;
}

bool CCollectAhead::TakeTableText(String* text, std::vector<TTableWarning>* warnings) {
  text->swap(tableText_);
  warnings->insert(warnings->end(), tableWarnings_.begin(), tableWarnings_.end());
  return formatted_;
}
