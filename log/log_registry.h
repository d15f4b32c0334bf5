#ifndef XMLTR_LOG_LOG_REGISTRY_H_
#define XMLTR_LOG_LOG_REGISTRY_H_

// The list of every log channel, in name order, and the width of the title
// column that fits the longest name. Start-up walks it to configure every
// channel. Not thread-safe: channels register during static initialisation.

#include <cstdint>
#include <list>
#include <vector>

class CKoLog;

class CKoLogs {
 public:
  enum : uint32_t {
    // Start-up has saved every channel's defaults.
    kDefaultsSaved = 0x1,
  };

  CKoLogs() = default;
  CKoLogs(const CKoLogs&) = delete;
  CKoLogs& operator=(const CKoLogs&) = delete;

  // Inserts the channel before the first one whose name is not smaller (bytes
  // compared unsigned) and widens the title column to fit its name. The
  // registry owns the channel from then on.
  virtual void Register(CKoLog* channel);
  virtual void AddRef();
  // At a count of 0 the registry deletes itself: only for one made with new.
  virtual void Release();
  // Deletes every listed channel.
  virtual ~CKoLogs();
  // Forgets every channel without deleting it.
  virtual void Clear();
  // Unlinks the first channel and hands it over to the caller; null when empty.
  virtual CKoLog* TakeFirst();
  // Keeps `stampChannels` in step with the channels' time-stamp buffers.
  virtual void SetStampsActive(CKoLog* channel, bool on);

  std::list<CKoLog*> channels;
  uint32_t count = 0;
  uint32_t referenceCount = 1;
  unsigned titleWidth = 10;
  std::vector<CKoLog*> stampChannels;
  uint32_t flags = 0;

  // The process-wide registry, made by the first channel constructed and
  // never released.
  static CKoLogs* registry;
  // printf format of the title column: "%" titleWidth "s: ". Register writes it.
  static char titleFormat[16];
};

#endif  // XMLTR_LOG_LOG_REGISTRY_H_
