#include "rewrite/substitution.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "rewrite/byte_search.h"
#include "rewrite/quoted_matcher.h"
#include "table/tr_factory.h"

TTrLanguage* rewriteLanguage = nullptr;

namespace {

// The matcher for rewriteLanguage's pairs, built on the first file and kept
// for the next ones: the table does not change during a rewrite run.
struct TMatcherCache {
  const TTrLanguage* language = nullptr;
  size_t count = 0;
  const void* front = nullptr;
  const void* back = nullptr;
  std::unique_ptr<CQuotedMatcher> matcher;
};

TMatcherCache& MatcherCache() {
  static TMatcherCache* cache = new TMatcherCache;  // Lives until the process ends.
  return *cache;
}

}  // namespace

bool SubstituteTranslations(String* text, std::vector<TTextChange>* changes,
                            const std::function<bool()>& stopRequested) {
  if (rewriteLanguage == nullptr) return true;
  const auto& pairs = rewriteLanguage->translations;
  const void* front = pairs.empty() ? nullptr : &pairs.front();
  const void* back = pairs.empty() ? nullptr : &pairs.back();
  TMatcherCache& cache = MatcherCache();
  if (!cache.matcher || cache.language != rewriteLanguage || cache.count != pairs.size() ||
      cache.front != front || cache.back != back) {
    cache.matcher.reset();  // Free the old matcher before building the new one.
    cache.matcher = std::make_unique<CQuotedMatcher>(pairs);
    cache.language = rewriteLanguage;
    cache.count = pairs.size();
    cache.front = front;
    cache.back = back;
  }
  return cache.matcher->Apply(text, CQuotedMatcher::TWay::kChoose, changes, stopRequested);
}

void ForgetSubstitutionMatcher() { MatcherCache().matcher.reset(); }

void ReplaceAll(String* text, const String& pattern, const String& replacement) {
  ReplaceAllRecording(text, pattern, replacement, nullptr);
}

size_t ReplaceAllRecording(String* text, const String& pattern, const String& replacement,
                           std::vector<std::pair<size_t, size_t>>* inserted) {
  if (text->empty() || pattern.empty()) return 0;
  // Matches of the text as it stands: each search goes on right after the
  // previous match, which is where the inserted text ends.
  std::vector<size_t> found;
  const std::string_view view(*text);
  for (size_t at = FindBytes(view, pattern, 0); at != CByteSearcher::npos;
       at = FindBytes(view, pattern, at + pattern.size())) {
    found.push_back(at);
  }
  if (found.empty()) return 0;
  const size_t old_size = text->size();
  if (replacement.size() <= pattern.size()) {
    // Shrinks or keeps the length: one pass forward, in place.
    char* bytes = &(*text)[0];
    size_t write = found[0];
    size_t read = found[0];
    for (size_t i = 0; i < found.size(); ++i) {
      std::memmove(bytes + write, bytes + read, found[i] - read);
      write += found[i] - read;
      if (inserted) inserted->emplace_back(write, write + replacement.size());
      std::memcpy(bytes + write, replacement.data(), replacement.size());
      write += replacement.size();
      read = found[i] + pattern.size();
    }
    std::memmove(bytes + write, bytes + read, old_size - read);
    text->resize(write + old_size - read);
  } else {
    String result;
    result.reserve(old_size + found.size() * (replacement.size() - pattern.size()));
    size_t read = 0;
    for (size_t at : found) {
      result.append(*text, read, at - read);
      if (inserted) inserted->emplace_back(result.size(), result.size() + replacement.size());
      result.append(replacement);
      read = at + pattern.size();
    }
    result.append(*text, read, std::string::npos);
    text->swap(result);
  }
  return found.size();
}
