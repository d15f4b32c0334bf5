#include "table/tr_factory.h"

#include <atomic>
#include <iterator>
#include <mutex>

namespace {

// The process-wide table, and the lock around its creation. Both are
// constant-initialised, so they are ready before any constructor runs.
std::atomic<CTrFactory*> theFactory{nullptr};
std::mutex factoryCreation;

}  // namespace

TTrLanguage::TTrLanguage(const TTrLanguage& other)
    : name(other.name),
      translations(other.translations),
      caption(other.caption),
      charset(other.charset) {
  SyncIndex();
}

TTrLanguage& TTrLanguage::operator=(const TTrLanguage& other) {
  if (this != &other) {
    name = other.name;
    translations = other.translations;
    caption = other.caption;
    charset = other.charset;
    indexedCount_ = static_cast<size_t>(-1);  // Force a rebuild: keys viewed the old nodes.
    SyncIndex();
  }
  return *this;
}

void TTrLanguage::SyncIndex() {
  if (indexedCount_ == translations.size()) return;
  index_.Clear();
  index_.Reserve(translations.size());
  for (auto it = translations.begin(); it != translations.end(); ++it) {
    if (index_.Find(it->first) == nullptr) index_.Add(it);  // The first pair of a sentence wins.
  }
  indexedCount_ = translations.size();
}

TTrLanguage::Pair* TTrLanguage::FindTranslation(const String& sentence) {
  SyncIndex();
  const auto* found = index_.Find(sentence);
  return found == nullptr ? nullptr : &**found;
}

void TTrLanguage::SetTranslation(const String& sentence, const String& translation) {
  SyncIndex();
  const uint64_t hash = index_.HashOf(sentence);
  const auto* found = index_.Find(sentence, hash);
  if (found != nullptr) {
    (*found)->second = translation;
    return;
  }
  translations.emplace_back(sentence, translation);
  index_.Add(std::prev(translations.end()), hash);
  indexedCount_ = translations.size();
}

CTrFactory::CTrFactory() { theFactory.store(this, std::memory_order_release); }

CTrFactory::~CTrFactory() {
  CTrFactory* self = this;
  theFactory.compare_exchange_strong(self, nullptr);
}

CTrFactory* CTrFactory::Instance() {
  CTrFactory* factory = theFactory.load(std::memory_order_acquire);
  if (factory != nullptr) return factory;
  std::lock_guard<std::mutex> lock(factoryCreation);
  factory = theFactory.load(std::memory_order_acquire);
  if (factory == nullptr) {
    factory = new CTrFactory();  // Never deleted: the table lives until the process ends.
    theFactory.store(factory, std::memory_order_release);
  }
  return factory;
}

bool CTrFactory::Load(const String& text) {
  DropLanguages();
  return Parse(text);
}

void CTrFactory::DropLanguages() {
  clear();
  languageIndex_.Clear();
  languageIndexedCount_ = 0;
  defaultLanguage = nullptr;
}

void CTrFactory::ClearForTest() {
  DropLanguages();
  sentences.clear();
  sentenceIndex_.Clear();
  sentenceIndexedCount_ = 0;
}

void CTrFactory::SyncSentenceIndex() {
  if (sentenceIndexedCount_ == sentences.size()) return;
  sentenceIndex_.Clear();
  sentenceIndex_.Reserve(sentences.size());
  for (auto it = sentences.begin(); it != sentences.end(); ++it) {
    if (sentenceIndex_.Find(*it) == nullptr) sentenceIndex_.Add(it);  // The first one wins.
  }
  sentenceIndexedCount_ = sentences.size();
}

std::pair<std::list<String>::iterator, bool> CTrFactory::AddSentence(const String& sentence) {
  SyncSentenceIndex();
  const uint64_t hash = sentenceIndex_.HashOf(sentence);
  const auto* found = sentenceIndex_.Find(sentence, hash);
  if (found != nullptr) return {*found, false};
  sentences.push_back(sentence);
  auto last = std::prev(sentences.end());
  sentenceIndex_.Add(last, hash);
  sentenceIndexedCount_ = sentences.size();
  return {last, true};
}

void CTrFactory::SyncLanguageIndex() {
  if (languageIndexedCount_ == size()) return;
  languageIndex_.Clear();
  for (auto it = begin(); it != end(); ++it) {
    if (languageIndex_.Find(it->name) == nullptr) languageIndex_.Add(it);
  }
  languageIndexedCount_ = size();
}

TTrLanguage* CTrFactory::FindLanguage(const String& name) {
  SyncLanguageIndex();
  const auto* found = languageIndex_.Find(name);
  return found == nullptr ? nullptr : &**found;
}

TTrLanguage* CTrFactory::GetLanguage(const String& name) {
  TTrLanguage* language = FindLanguage(name);
  if (language != nullptr) return language;
  TTrLanguage& added = emplace_back();
  added.name = name;
  added.caption = name;
  languageIndex_.Add(std::prev(end()));
  languageIndexedCount_ = size();
  return &added;
}
