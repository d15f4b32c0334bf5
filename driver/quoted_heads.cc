#include "driver/quoted_heads.h"

#include <algorithm>

void CQuotedHeads::TSeen::NewRound() {
  if (++last == 0) {
    std::fill(round.begin(), round.end(), 0);
    last = 1;
  }
  now = last;
}

void CQuotedHeads::Build(std::vector<TKey> keys) {
  for (TKey& key : keys) {
    key.headLength = static_cast<uint32_t>(key.body.find_first_of("'\""));
  }
  const auto head_of = [](const TKey& key) { return key.body.substr(0, key.headLength); };
  std::sort(keys.begin(), keys.end(), [&head_of](const TKey& a, const TKey& b) {
    const std::string_view head_a = head_of(a);
    const std::string_view head_b = head_of(b);
    return head_a < head_b || (head_a == head_b && a.pair < b.pair);
  });
  keys_ = std::move(keys);
  keys_.shrink_to_fit();
  for (uint32_t at = 0; at < keys_.size(); ++at) {
    const std::string_view head = head_of(keys_[at]);
    if (groups_.empty() || groups_.back().head != head) {
      groups_.push_back({head, at, at});
      shortestHead_ = std::min(shortestHead_, head.size());
      longestHead_ = std::max(longestHead_, head.size());
    }
    groups_.back().end = at + 1;
  }
  groups_.shrink_to_fit();
  // The index holds pointers into groups_, which no longer grows.
  index_.Reserve(groups_.size());
  for (const TGroup& group : groups_) index_.Add(&group);
}

bool CQuotedHeads::AnyStartsWith(std::string_view prefix) const {
  // The heads that start with `prefix` follow one another from the first
  // head not below it; a body starts with it when its head does, for the
  // prefix holds no quote.
  const auto found = std::lower_bound(
      groups_.begin(), groups_.end(), prefix,
      [](const TGroup& group, std::string_view key) { return group.head < key; });
  return found != groups_.end() && found->head.substr(0, prefix.size()) == prefix;
}
