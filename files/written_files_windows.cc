#include "files/written_files_windows.h"

#include <windows.h>
// windows.h first: aclapi.h needs its types.
#include <aclapi.h>
#include <io.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "files/whole_file_platform.h"

namespace {

std::atomic<int> testFlushDelayMs{0};
std::atomic<int> testCloseFailures{0};
std::atomic<int> flushesStarted{0};
std::atomic<int> flushesEnded{0};

// Where the flushes that SlowFlushesForTesting slows wait, so that ending it
// cuts them short. Made on first use: a test's copy of a program slows its
// flushes before main.
struct TSlowFlushes {
  std::mutex lock;
  std::condition_variable ended;
};
TSlowFlushes& SlowFlushes() {
  static TSlowFlushes* slow = new TSlowFlushes;
  return *slow;
}

}  // namespace

HANDLE HandleOf(int file) { return reinterpret_cast<HANDLE>(_get_osfhandle(file)); }

bool IdentityOf(HANDLE handle, TIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION information;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information)) {
    return false;
  }
  identity->volume = information.dwVolumeSerialNumber;
  identity->file =
      (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return true;
}

bool Flush(HANDLE handle) {
  ++flushesStarted;
  const int delayMs = testFlushDelayMs.load();
  if (delayMs > 0) {
    TSlowFlushes& slow = SlowFlushes();
    std::unique_lock<std::mutex> guard(slow.lock);
    slow.ended.wait_for(guard, std::chrono::milliseconds(delayMs),
                        [] { return testFlushDelayMs.load() == 0; });
  }
  const bool flushed = FlushFileBuffers(handle) != 0;
  ++flushesEnded;
  return flushed;
}

CAccessList::CAccessList(const std::wstring& model) {
  PACL modelList = nullptr;
  if (GetNamedSecurityInfoW(model.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &modelList, nullptr, &descriptor) != ERROR_SUCCESS) {
    descriptor = nullptr;
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  // No list at all opens the file to everyone: that is not handed on.
  if (modelList == nullptr || !GetSecurityDescriptorControl(descriptor, &control, &revision) ||
      (control & SE_DACL_PRESENT) == 0) {
    return;
  }
  isProtected = (control & SE_DACL_PROTECTED) != 0;
  bool ownEntries = false;
  for (DWORD i = 0; i < modelList->AceCount && !ownEntries; ++i) {
    ACE_HEADER* entry = nullptr;
    if (GetAce(modelList, i, reinterpret_cast<void**>(&entry)) &&
        (entry->AceFlags & INHERITED_ACE) == 0) {
      ownEntries = true;
    }
  }
  if (isProtected || ownEntries) list = modelList;
}

CAccessList::~CAccessList() {
  if (descriptor != nullptr) LocalFree(descriptor);
}

bool CAccessList::HandTo(HANDLE handle) const {
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION |
      (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
  return SetSecurityInfo(handle, SE_FILE_OBJECT, what, nullptr, nullptr, list, nullptr) ==
         ERROR_SUCCESS;
}
CWrittenFiles* CWrittenFiles::Instance() {
  static CWrittenFiles* files = new CWrittenFiles;
  return files;
}

void CWrittenFiles::KeepList(int file, std::unique_ptr<CAccessList> list) {
  std::lock_guard<std::mutex> guard(lock);
  lists[file] = std::move(list);
}

void CWrittenFiles::HandList(int file) {
  std::unique_ptr<CAccessList> list = TakeList(file);
  if (list) list->HandTo(HandleOf(file));
}

void CWrittenFiles::Start(int file) {
  auto job = std::make_shared<TJob>();
  job->file = file;
  job->handle = HandleOf(file);
  job->list = TakeList(file);
  if (job->handle == INVALID_HANDLE_VALUE || !IdentityOf(job->handle, &job->identity)) {
    if (job->list) job->list->HandTo(job->handle);
    return;
  }
  std::unique_lock<std::mutex> guard(lock);
  jobs.push_back(job);
  if (threads < kThreads && queue.size() >= idle) {
    try {
      std::thread([this] { Work(); }).detach();
      ++threads;
      ++idle;
    } catch (const std::system_error&) {
      if (threads == 0) {
        guard.unlock();
        Run(job);
        return;
      }
    }
  }
  queue.push_back(job);
  wake.notify_all();
}

bool CWrittenFiles::Close(int file) {
  std::unique_lock<std::mutex> guard(lock);
  lists.erase(file);
  for (size_t i = 0; i < jobs.size(); ++i) {
    // A copy: the list may change while the lock is let go.
    const std::shared_ptr<TJob> job = jobs[i];
    if (job->file != file || job->closing) continue;
    if (job->stage != kDone) {
      job->closeAsked = true;
      return true;
    }
    job->closing = true;
    guard.unlock();
    const bool closed = _close(file) == 0;
    guard.lock();
    job->flushed = job->flushed && closed;
    job->closed = true;
    Forget(job);
    done.notify_all();
    return closed;
  }
  guard.unlock();
  return _close(file) == 0;
}

bool CWrittenFiles::Started(const TIdentity& identity) {
  std::lock_guard<std::mutex> guard(lock);
  return Find(identity) != nullptr;
}

CWrittenFiles::TResult CWrittenFiles::Wait(const TIdentity& identity) {
  std::unique_lock<std::mutex> guard(lock);
  const std::shared_ptr<TJob> job = Find(identity);
  if (!job) return kNone;
  while (job->stage != kDone || !job->closed) {
    if (StopAsked()) {
      job->abandoned = true;
      Forget(job);
      return kFailed;
    }
    done.wait_for(guard, std::chrono::milliseconds(kStopPollMs));
  }
  job->abandoned = true;
  Forget(job);
  return job->flushed ? kFlushed : kFailed;
}

void CWrittenFiles::WaitForAll() {
  std::unique_lock<std::mutex> guard(lock);
  done.wait(guard, [this] {
    for (const auto& job : jobs) {
      if (job->stage != kDone || (job->closeAsked && !job->closed)) return false;
    }
    return true;
  });
}

bool CWrittenFiles::AnyStarted() {
  std::lock_guard<std::mutex> guard(lock);
  return !jobs.empty();
}

std::unique_ptr<CAccessList> CWrittenFiles::TakeList(int file) {
  std::lock_guard<std::mutex> guard(lock);
  auto found = lists.find(file);
  if (found == lists.end()) return nullptr;
  std::unique_ptr<CAccessList> list = std::move(found->second);
  lists.erase(found);
  return list;
}

std::shared_ptr<CWrittenFiles::TJob> CWrittenFiles::Find(const TIdentity& identity) {
  for (const auto& job : jobs) {
    if (!job->abandoned && job->identity == identity) return job;
  }
  return nullptr;
}

void CWrittenFiles::Forget(const std::shared_ptr<TJob>& job) {
  if (!job->abandoned || !job->closed) return;
  for (auto i = jobs.begin(); i != jobs.end(); ++i) {
    if (*i == job) {
      jobs.erase(i);
      return;
    }
  }
}

void CWrittenFiles::Run(const std::shared_ptr<TJob>& job) {
  std::unique_lock<std::mutex> guard(lock);
  job->stage = kFlushing;
  const bool skip = job->abandoned || StopAsked();
  guard.unlock();
  // Nothing more is written to the file: its list may now deny writing.
  if (job->list) job->list->HandTo(job->handle);
  const bool flushed = !skip && Flush(job->handle);
  guard.lock();
  job->flushed = flushed;
  job->stage = kDone;
  if (job->closeAsked) {
    // Until the close, the number stays taken, so no other file can be
    // given it; from now on, the job is no longer found by it.
    job->closing = true;
    guard.unlock();
    int failures = testCloseFailures.load();
    const bool failed =
        failures > 0 && testCloseFailures.compare_exchange_strong(failures, failures - 1);
    const bool closed = _close(job->file) == 0 && !failed;
    guard.lock();
    job->flushed = job->flushed && closed;
    job->closed = true;
    Forget(job);
  }
  done.notify_all();
}

void CWrittenFiles::Work() {
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    wake.wait(guard, [this] { return !queue.empty(); });
    const std::shared_ptr<TJob> job = queue.front();
    queue.pop_front();
    --idle;
    guard.unlock();
    Run(job);
    guard.lock();
    ++idle;
  }
}

void SlowFlushesForTesting(int ms) {
  TSlowFlushes& slow = SlowFlushes();
  {
    std::lock_guard<std::mutex> guard(slow.lock);
    testFlushDelayMs = ms;
  }
  slow.ended.notify_all();
}

void CountFlushesForTesting(int* started, int* ended) {
  *started = flushesStarted.load();
  *ended = flushesEnded.load();
}

void FailFlushedClosesForTesting(int count) { testCloseFailures = count; }

void WaitForFlushesForTesting() { CWrittenFiles::Instance()->WaitForAll(); }
