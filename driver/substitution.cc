#include "driver/substitution.h"

#include <memory>

#include "driver/quoted_matcher.h"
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

void SubstituteTranslations(String* text, std::vector<TTextChange>* changes) {
  if (rewriteLanguage == nullptr) return;
  const auto& pairs = rewriteLanguage->translations;
  const void* front = pairs.empty() ? nullptr : &pairs.front();
  const void* back = pairs.empty() ? nullptr : &pairs.back();
  TMatcherCache& cache = MatcherCache();
  if (!cache.matcher || cache.language != rewriteLanguage || cache.count != pairs.size() ||
      cache.front != front || cache.back != back) {
    cache.matcher.reset();  // Free the old automaton before building the new one.
    cache.matcher = std::make_unique<CQuotedMatcher>(pairs);
    cache.language = rewriteLanguage;
    cache.count = pairs.size();
    cache.front = front;
    cache.back = back;
  }
  cache.matcher->Apply(text, CQuotedMatcher::TWay::kChoose, changes);
}

void ForgetSubstitutionMatcher() { MatcherCache().matcher.reset(); }

void ReplaceAll(String* text, const String& pattern, const String& replacement) {
  ReplaceAllRecording(text, pattern, replacement, nullptr);
}
