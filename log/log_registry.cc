/*
 * Registration walks the sorted list to the channel's place and may rewrite the shared title
 * format. Destruction empties the list through TakeFirst, so each channel is unlinked before it is
 * deleted. `count` is kept by hand beside the list: code that changes one must change the other.
 */
#include "log/log_registry.h"

#include <algorithm>
#include <cstdio>

#include "log/ko_log.h"

// Both are initialised before any code runs, so the first channel may be
// constructed from any translation unit's start-up.
CKoLogs* CKoLogs::registry = nullptr;
char CKoLogs::titleFormat[16] = "%10s: ";

void CKoLogs::Register(CKoLog* channel) {
  auto place = channels.begin();
  while (place != channels.end() && (*place)->name.compare(channel->name) < 0) ++place;
  channels.insert(place, channel);
  ++count;
  if (channel->name.size() > titleWidth) {
    titleWidth = static_cast<unsigned>(channel->name.size());
    // "%%" leaves a percent sign and "%u" the width, so 14 gives "%14s: ".
    std::snprintf(titleFormat, sizeof titleFormat, "%%%us: ", titleWidth);
  }
}

void CKoLogs::AddRef() { ++referenceCount; }

void CKoLogs::Release() {
  if (--referenceCount == 0) delete this;
}

CKoLogs::~CKoLogs() {
  while (CKoLog* channel = TakeFirst()) delete channel;
  if (registry == this) registry = nullptr;
}

void CKoLogs::Clear() {
  channels.clear();
  count = 0;
}

CKoLog* CKoLogs::TakeFirst() {
  if (channels.empty()) return nullptr;
  CKoLog* channel = channels.front();
  channels.pop_front();
  --count;
  return channel;
}

void CKoLogs::SetStampsActive(CKoLog* channel, bool on) {
  if (on) {
    // No check for duplicates: a channel switched on twice is listed twice, and switching it off
    // removes the earlier entry.
    stampChannels.push_back(channel);
    return;
  }
  auto found = std::find(stampChannels.begin(), stampChannels.end(), channel);
  if (found != stampChannels.end()) stampChannels.erase(found);
}
