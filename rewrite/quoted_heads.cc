#include "rewrite/quoted_heads.h"

#include <algorithm>
#include <utility>

void CQuotedHeads::TSeen::NewRound() {
  if (++last == 0) {
    std::fill(round.begin(), round.end(), 0);
    last = 1;
  }
  now = last;
}

void CQuotedHeads::Build(std::vector<TKey> keys) {
  // The heads' first bytes, packed so that they compare as the heads do up
  // to there: most comparisons of the sort never read the heads.
  std::vector<std::pair<uint64_t, TKey>> sorted;
  sorted.reserve(keys.size());
  for (TKey& key : keys) {
    key.headLength = static_cast<uint32_t>(key.body.find_first_of("'\""));
    uint64_t packed = 0;
    for (size_t at = 0; at < sizeof packed; ++at) {
      const uint64_t byte = at < key.headLength ? static_cast<unsigned char>(key.body[at]) : 0;
      packed = packed << 8 | byte;
    }
    sorted.emplace_back(packed, key);
  }
  keys.clear();
  keys.shrink_to_fit();
  const auto head_of = [](const TKey& key) { return key.body.substr(0, key.headLength); };
  std::sort(sorted.begin(), sorted.end(), [&head_of](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const std::string_view head_a = head_of(a.second);
    const std::string_view head_b = head_of(b.second);
    return head_a < head_b || (head_a == head_b && a.second.pair < b.second.pair);
  });
  keys.reserve(sorted.size());
  for (const auto& entry : sorted) keys.push_back(entry.second);
  std::vector<std::pair<uint64_t, TKey>>().swap(sorted);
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
  const auto found =
      std::lower_bound(groups_.begin(), groups_.end(), prefix,
                       [](const TGroup& group, std::string_view key) { return group.head < key; });
  return found != groups_.end() && found->head.substr(0, prefix.size()) == prefix;
}
