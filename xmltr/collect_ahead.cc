#include "xmltr/collect_ahead.h"

#include <atomic>
#include <new>
#include <system_error>
#include <utility>

#include "files/whole_file.h"
#include "scan/tr_scanner.h"
#include "scan/untranslated_report.h"
#include "xmltr/stop_signals.h"

namespace {

// How far the thread may run ahead of the lines: far enough, mostly, to be
// done with the table before the last lines go out.
constexpr size_t kAheadFiles = 4096;
constexpr size_t kAheadBytes = size_t{16} << 20;

// The records still made before one fails, for the tests; -1: none fails.
std::atomic<int> testRecordsBeforeFailure{-1};

// A new, empty record of a file.
std::unique_ptr<TCollectedFile> NewRecord() {
  if (testRecordsBeforeFailure.load() >= 0 && testRecordsBeforeFailure.fetch_sub(1) == 0) {
    throw std::bad_alloc();
  }
  return std::make_unique<TCollectedFile>();
}

}  // namespace

void FailRecordsForTesting(int madeBefore) { testRecordsBeforeFailure.store(madeBefore); }

CCollectAhead::CCollectAhead(std::function<void()> afterLastFile, bool ownThread)
    : afterLastFile_(std::move(afterLastFile)) {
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
    std::lock_guard<std::mutex> guard(mutex_);
    stop_ = true;
  }
  stateChanged_.notify_all();
  worker_.join();
}

size_t CCollectAhead::HeldBytes(const TCollectedFile& file) {
  size_t bytes = file.text.size() + file.sentences.size() * sizeof(std::string_view);
  for (const String& line : file.untranslated) bytes += sizeof line + line.size();
  return bytes;
}

bool CCollectAhead::Produce(TCollectedFile* file) {
  const char* path = listingStarted_ ? xmlFiles_.Next() : xmlFiles_.First(".");
  listingStarted_ = true;
  if (path == nullptr) return false;
  file->path = path;
  String text;
  TFileRead read;
  file->loaded = ReadWholeFile(path, &text, &read);
  file->failure = read.failure;
  if (!file->loaded) return true;
  // Asked to stop, the file is handed out as one whose read was given up.
  const auto stopped = [file] {
    file->loaded = false;
    file->failure = TFileRead::kStopped;
    String().swap(file->text);
    file->untranslated.clear();
    return true;
  };
  try {
    std::vector<std::string_view> found;
    if (!AddTrCalls(text, &found, StopRequested)) return stopped();
    if (!FindUntranslated(text, &file->untranslated, StopRequested)) return stopped();
    // Only the sentences are kept, back to back, so that many files fit in
    // the room ahead. Nested calls make them many times the text: copying
    // them heeds a request to stop too.
    size_t bytes = 0;
    for (const std::string_view sentence : found) bytes += sentence.size();
    file->text.reserve(bytes);
    for (const std::string_view sentence : found) {
      if (StopRequested()) return stopped();
      file->text.append(sentence.data(), sentence.size());
    }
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
      std::unique_lock<std::mutex> guard(mutex_);
      stateChanged_.wait(guard, [this] {
        return stop_ || (readyFiles_.size() < kAheadFiles && readyAndHandedBytes_ < kAheadBytes);
      });
      if (stop_) return;
    }
    std::unique_ptr<TCollectedFile> file;
    bool more = false;
    bool noMemory = false;
    try {
      file = NewRecord();
      more = Produce(file.get());
    } catch (const std::bad_alloc&) {
      // Not even the file's record: Next ends the pass, as without a thread.
      noMemory = true;
    }
    if (!more && !noMemory) afterLastFile_();
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (more) {
        try {
          readyFiles_.push_back(std::move(file));
          readyAndHandedBytes_ += HeldBytes(*readyFiles_.back());
        } catch (const std::bad_alloc&) {
          more = false;
          noMemory = true;
        }
      }
      if (!more) {
        lastFileDone_ = true;
        outOfMemory_ = noMemory;
      }
    }
    stateChanged_.notify_all();
    if (!more) return;
  }
}

bool CCollectAhead::Next(std::unique_ptr<TCollectedFile>* file) {
  if (!worker_.joinable()) {
    *file = NewRecord();
    if (Produce(file->get())) return true;
    if (!lastFileDone_) afterLastFile_();
    lastFileDone_ = true;
    return false;
  }
  std::unique_lock<std::mutex> guard(mutex_);
  readyAndHandedBytes_ -= handedBytes_;
  handedBytes_ = 0;
  stateChanged_.notify_all();
  stateChanged_.wait(guard, [this] { return lastFileDone_ || !readyFiles_.empty(); });
  if (readyFiles_.empty()) {
    if (outOfMemory_) throw std::bad_alloc();
    return false;
  }
  *file = std::move(readyFiles_.front());
  readyFiles_.pop_front();
  handedBytes_ = HeldBytes(**file);
  return true;
}
