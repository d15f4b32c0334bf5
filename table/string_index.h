#ifndef XMLTR_TABLE_STRING_INDEX_H_
#define XMLTR_TABLE_STRING_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// A hash index from strings to the list elements that hold them, kept beside
// a std::list so that lookups cost the same however long the list grows. It
// stores only the element's iterator and the key's hash (16 bytes a slot);
// the key itself is read through the iterator with KeyOf, so the list's
// strings must not change while they are indexed. Elements are only ever
// added; Clear() forgets them all. SyncWith() rebuilds the index when the list
// was changed behind its back (cleared, say).
template <typename Iterator, typename KeyOf>
class TStringIndex {
 public:
  // The hash Find and Add use for a key, for callers that do both.
  static uint64_t HashOf(std::string_view key) {
    uint64_t hash = std::hash<std::string_view>()(key);
    return hash == 0 ? 1 : hash;
  }

  // The element whose key equals `key`, or null.
  const Iterator* Find(std::string_view key) const { return Find(key, HashOf(key)); }
  const Iterator* Find(std::string_view key, uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      const TSlot& slot = slots_[i];
      if (slot.hash == 0) return nullptr;
      if (slot.hash == hash && KeyOf()(slot.element) == key) return &slot.element;
    }
  }

  // Indexes an element whose key is not indexed yet; `hash` is its key's
  // HashOf.
  void Add(Iterator element) { Add(element, HashOf(KeyOf()(element))); }
  void Add(Iterator element, uint64_t hash) {
    if ((count_ + 1) * 8 > slots_.size() * 7) Grow();
    Place(hash, element);
    ++count_;
  }

  // Indexes `element`, just appended to the list the index follows; `hash`
  // is its key's HashOf, and the key is not indexed yet.
  void Append(Iterator element, uint64_t hash) {
    Add(element, hash);
    ++listSize_;
  }

  // Rebuilds the index from `list` unless it already follows a list of that
  // length; of equal keys, the first element wins.
  template <typename List>
  void SyncWith(List& list) {
    if (listSize_ == list.size()) return;
    Clear();
    Reserve(list.size());
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (Find(KeyOf()(it)) == nullptr) Add(it);
    }
    listSize_ = list.size();
  }

  // Makes the next SyncWith() rebuild, whatever the list's length.
  void Invalidate() { listSize_ = SIZE_MAX; }

  // Makes room for `count` elements at once.
  void Reserve(size_t count) {
    size_t capacity = 16;
    while (count * 8 > capacity * 7) capacity *= 2;
    if (capacity > slots_.size()) Rehash(capacity);
  }

  // Forgets every element: the index follows an empty list.
  void Clear() {
    std::vector<TSlot>().swap(slots_);
    count_ = 0;
    listSize_ = 0;
  }

  size_t size() const { return count_; }

 private:
  struct TSlot {
    uint64_t hash = 0;  // 0: the slot is free.
    Iterator element{};
  };

  size_t Mask() const { return slots_.size() - 1; }

  void Place(uint64_t hash, Iterator element) {
    size_t i = hash & Mask();
    while (slots_[i].hash != 0) i = (i + 1) & Mask();
    slots_[i].hash = hash;
    slots_[i].element = element;
  }

  void Grow() { Rehash(slots_.empty() ? 16 : slots_.size() * 2); }

  void Rehash(size_t capacity) {
    std::vector<TSlot> old(capacity);
    old.swap(slots_);
    for (const TSlot& slot : old) {
      if (slot.hash != 0) Place(slot.hash, slot.element);
    }
  }

  std::vector<TSlot> slots_;  // Open addressing, linear probing; a power of two.
  size_t count_ = 0;
  size_t listSize_ = 0;  // Length of the list the index was built for.
};

#endif  // XMLTR_TABLE_STRING_INDEX_H_
