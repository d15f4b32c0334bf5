/*
 * Reads and scans the folder's *.xml files ahead of the caller, on a thread of its own if it can
 * have one, otherwise inside Next. Work puts finished files in a queue, Next hands them out in
 * order, and the table is formatted after the last one. The lock guards the queue, the byte count
 * and the flags. TakeTableText takes no lock, so call it only after Next has returned false.
 */
#include "driver/collect_ahead.h"

#include <system_error>
#include <utility>

#include "driver/tr_scanner.h"
#include "driver/untranslated_report.h"
#include "files/whole_file.h"

namespace {

// How far the thread may run ahead of the lines.
constexpr size_t kAheadFiles = 8;
constexpr size_t kAheadBytes = size_t{16} << 20;

}  // namespace

CCollectAhead::CCollectAhead(bool ownThread) {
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
  // A worker that is busy with a file sees the request at its next wait, so this may last one
  // file.
  changed_.notify_all();
  worker_.join();
}

size_t CCollectAhead::HeldBytes(const TCollectedFile& file) {
  return file.text.size() + file.sentences.size() * sizeof(std::string_view);
}

bool CCollectAhead::Produce(TCollectedFile* file) {
  bool isDirectory = false;  // Not looked at: a folder named *.xml fails to read.
  const char* path = started_ ? files_.Next(name_) : files_.First(".", &isDirectory, "*.xml", name_);
  started_ = true;
  if (path == nullptr) return false;
  file->path = path;
  // A file that can't be read is still handed out, with `loaded` false, so that the caller can
  // report it.
  file->loaded = ReadWholeFile(path, &file->text);
  if (file->loaded) {
    AddTrCalls(file->text, &file->sentences);
    FindUntranslated(file->text, &file->untranslated);
  }
  return true;
}

void CCollectAhead::Work() {
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(lock_);
      // Checked before a file's size is known, so one file may go past the byte limit: with 15 MiB
      // held, one of 10 MiB is still read.
      changed_.wait(guard, [this] {
        return stop_ || (ready_.size() < kAheadFiles && heldBytes_ < kAheadBytes);
      });
      if (stop_) return;
    }
    auto file = std::make_unique<TCollectedFile>();
    const bool more = Produce(file.get());
    // Done before done_ is set, so the table is complete once Next returns false.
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
  formatted_ = CTrFactory::Instance()->Format(&tableText_, &tableWarnings_);
}

bool CCollectAhead::Next(std::unique_ptr<TCollectedFile>* file) {
  if (!worker_.joinable()) {
    *file = std::make_unique<TCollectedFile>();
    if (Produce(file->get())) return true;
    FormatTable();
    return false;
  }
  std::unique_lock<std::mutex> guard(lock_);
  // The file handed out last counts as held until the caller asks for another.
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
