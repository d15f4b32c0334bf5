#ifndef XMLTR_TABLE_STRING_INDEX_H_
#define XMLTR_TABLE_STRING_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <string_view>
#include <utility>
#include <vector>

// A hash index from strings to the list elements that hold them, kept beside
// a std::list so that lookups cost the same however long the list grows. It
// stores the element's iterator, the key's hash and where the key's bytes lie
// (32 bytes a slot), so that a lookup reads the slot and the key and not the
// element. Its owner keeps it in step with the list: every element it holds
// must still be in the list with the key it was added under, its bytes where
// they were. Clear() forgets them all.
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
      if (slot.hash == hash && std::string_view(slot.key, slot.keyLength) == key) {
        return &slot.element;
      }
    }
  }

  // For callers that look many keys up in a row: starts loading what a Find
  // with this hash reads first, its slot; some lookups later, PrefetchKey
  // starts loading the key there, and a Find some lookups after that waits
  // for neither.
  void Prefetch(uint64_t hash) const {
    if (!slots_.empty()) PrefetchAddress(&slots_[hash & Mask()]);
  }
  void PrefetchKey(uint64_t hash) const {
    if (slots_.empty()) return;
    const TSlot& slot = slots_[hash & Mask()];
    if (slot.hash == hash) PrefetchAddress(slot.key);
  }

  // Indexes an element whose key is not indexed yet; `hash` is its key's
  // HashOf.
  void Add(Iterator element) { Add(element, HashOf(KeyOf()(element))); }
  void Add(Iterator element, uint64_t hash) {
    if ((count_ + 1) * 8 > slots_.size() * 7) Grow();
    Place(hash, element);
    ++count_;
  }

  // Makes room for `count` elements at once.
  void Reserve(size_t count) {
    size_t capacity = 16;
    while (count * 8 > capacity * 7) capacity *= 2;
    if (capacity > slots_.size()) Rehash(capacity);
  }

  // Forgets every element.
  void Clear() {
    std::vector<TSlot>().swap(slots_);
    count_ = 0;
  }

  size_t size() const { return count_; }

 private:
  struct TSlot {
    uint64_t hash = 0;  // 0: the slot is free.
    Iterator element{};
    const char* key = nullptr;  // KeyOf(element)
    size_t keyLength = 0;
  };

  static void PrefetchAddress(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    static_cast<void>(address);
#endif
  }

  size_t Mask() const { return slots_.size() - 1; }

  void Place(uint64_t hash, Iterator element) {
    const std::string_view key = KeyOf()(element);
    Place(TSlot{hash, element, key.data(), key.size()});
  }
  void Place(const TSlot& slot) {
    size_t i = slot.hash & Mask();
    while (slots_[i].hash != 0) i = (i + 1) & Mask();
    slots_[i] = slot;
  }

  void Grow() { Rehash(slots_.empty() ? 16 : slots_.size() * 2); }

  void Rehash(size_t capacity) {
    std::vector<TSlot> old(capacity);
    old.swap(slots_);
    for (const TSlot& slot : old) {
      if (slot.hash != 0) Place(slot);
    }
  }

  std::vector<TSlot> slots_;  // Open addressing, linear probing; a power of two.
  size_t count_ = 0;
};

// A std::list whose elements are found by a string key (KeyOf of an element)
// through a TStringIndex, in the same time however long the list grows. Of
// equal keys, the first element is the one found.
//
// Read it like a const std::list, which it converts to. It changes only
// through its own members, which keep the index in step: appending, or
// replacing the whole list (assignment, clear). Elements cannot be removed one
// by one, nor changed in place through its iterators; an element that Find
// hands out open to change must keep its key.
template <typename T, typename KeyOf>
class TIndexedList {
 public:
  using List = std::list<T>;
  using value_type = T;
  using size_type = typename List::size_type;
  using const_iterator = typename List::const_iterator;
  using iterator = const_iterator;  // Read-only, also on a list that is not const.

  TIndexedList() = default;
  TIndexedList(std::initializer_list<T> items) : list_(items) { Rebuild(); }
  TIndexedList(const TIndexedList& other) : list_(other.list_) { Rebuild(); }
  // List nodes do not move, so the index goes along with them.
  TIndexedList(TIndexedList&& other) noexcept
      : list_(std::move(other.list_)), index_(std::move(other.index_)) {
    other.clear();
  }
  TIndexedList& operator=(const TIndexedList& other) {
    if (this != &other) Assign(other.list_);
    return *this;
  }
  TIndexedList& operator=(TIndexedList&& other) noexcept {
    if (this != &other) {
      list_ = std::move(other.list_);
      index_ = std::move(other.index_);
      other.clear();
    }
    return *this;
  }
  TIndexedList& operator=(const List& list) { return Assign(list); }
  TIndexedList& operator=(List&& list) {
    list_ = std::move(list);
    Rebuild();
    return *this;
  }
  TIndexedList& operator=(std::initializer_list<T> items) {
    list_ = items;
    Rebuild();
    return *this;
  }

  operator const List&() const { return list_; }  // NOLINT: read like the list.
  const_iterator begin() const { return list_.begin(); }
  const_iterator end() const { return list_.end(); }
  const_iterator cbegin() const { return list_.cbegin(); }
  const_iterator cend() const { return list_.cend(); }
  size_type size() const { return list_.size(); }
  bool empty() const { return list_.empty(); }
  const T& front() const { return list_.front(); }
  const T& back() const { return list_.back(); }
  friend bool operator==(const TIndexedList& a, const List& b) { return a.list_ == b; }
  friend bool operator==(const List& a, const TIndexedList& b) { return a == b.list_; }
  friend bool operator!=(const TIndexedList& a, const List& b) { return a.list_ != b; }
  friend bool operator!=(const List& a, const TIndexedList& b) { return a != b.list_; }

  // The hash that the calls taking one expect for a key.
  static uint64_t HashOf(std::string_view key) { return Index::HashOf(key); }

  // The first element whose key equals `key`, or null; the element stays
  // where it is as long as it is in the list.
  const T* Find(std::string_view key) const { return Find(key, HashOf(key)); }
  const T* Find(std::string_view key, uint64_t hash) const {
    const auto* found = index_.Find(key, hash);
    return found == nullptr ? nullptr : &**found;
  }
  T* Find(std::string_view key) { return Find(key, HashOf(key)); }
  T* Find(std::string_view key, uint64_t hash) {
    const auto* found = index_.Find(key, hash);
    return found == nullptr ? nullptr : &**found;
  }
  // The position of the first element whose key equals `key`, or end().
  const_iterator Position(std::string_view key, uint64_t hash) const {
    const auto* found = index_.Find(key, hash);
    return found == nullptr ? list_.end() : const_iterator(*found);
  }

  // Hints for many lookups in a row (TStringIndex::Prefetch).
  void Prefetch(uint64_t hash) const { index_.Prefetch(hash); }
  void PrefetchKey(uint64_t hash) const { index_.PrefetchKey(hash); }

  // Appends an element whose key no element has yet; `hash` is the key's
  // HashOf. Returns its position.
  const_iterator AppendNew(T value, uint64_t hash) {
    list_.push_back(std::move(value));
    auto last = std::prev(list_.end());
    index_.Add(last, hash);
    return last;
  }
  // Appends an element; Find keeps finding an earlier one with its key.
  void push_back(T value) {
    const uint64_t hash = HashOf(KeyOf()(value));
    if (index_.Find(KeyOf()(value), hash) != nullptr) {
      list_.push_back(std::move(value));
    } else {
      AppendNew(std::move(value), hash);
    }
  }
  void clear() {
    list_.clear();
    index_.Clear();
  }
  // Makes room in the index for `count` elements in all, so that appending
  // up to that many rebuilds nothing.
  void Reserve(size_t count) { index_.Reserve(count); }

 private:
  struct TKeyOfNode {
    std::string_view operator()(typename List::iterator element) const { return KeyOf()(*element); }
  };
  using Index = TStringIndex<typename List::iterator, TKeyOfNode>;

  TIndexedList& Assign(const List& list) {
    list_ = list;
    Rebuild();
    return *this;
  }

  void Rebuild() {
    index_.Clear();
    index_.Reserve(list_.size());
    for (auto it = list_.begin(); it != list_.end(); ++it) {
      const uint64_t hash = HashOf(KeyOf()(*it));
      if (index_.Find(KeyOf()(*it), hash) == nullptr) index_.Add(it, hash);
    }
  }

  List list_;
  Index index_;
};

#endif  // XMLTR_TABLE_STRING_INDEX_H_
