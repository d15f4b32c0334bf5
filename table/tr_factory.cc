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
  index_.SyncWith(translations);
}

TTrLanguage& TTrLanguage::operator=(const TTrLanguage& other) {
  if (this != &other) {
    name = other.name;
    translations = other.translations;
    caption = other.caption;
    charset = other.charset;
    index_.Invalidate();  // Rebuild: the index viewed the old nodes.
    index_.SyncWith(translations);
  }
  return *this;
}

TTrLanguage::Pair* TTrLanguage::FindTranslation(const String& sentence) {
  index_.SyncWith(translations);
  const auto* found = index_.Find(sentence);
  return found == nullptr ? nullptr : &**found;
}

void TTrLanguage::SetTranslation(const String& sentence, const String& translation) {
  index_.SyncWith(translations);
  const uint64_t hash = index_.HashOf(sentence);
  const auto* found = index_.Find(sentence, hash);
  if (found != nullptr) {
    (*found)->second = translation;
    return;
  }
  translations.emplace_back(sentence, translation);
  index_.Append(std::prev(translations.end()), hash);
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
  defaultLanguage = nullptr;
}

void CTrFactory::ClearForTest() {
  DropLanguages();
  sentences.clear();
  sentenceIndex_.Clear();
}

std::pair<std::list<String>::iterator, bool> CTrFactory::AddSentence(const String& sentence) {
  sentenceIndex_.SyncWith(sentences);
  const uint64_t hash = sentenceIndex_.HashOf(sentence);
  const auto* found = sentenceIndex_.Find(sentence, hash);
  if (found != nullptr) return {*found, false};
  sentences.push_back(sentence);
  auto last = std::prev(sentences.end());
  sentenceIndex_.Append(last, hash);
  return {last, true};
}

TTrLanguage* CTrFactory::FindLanguage(const String& name) {
  languageIndex_.SyncWith(*this);
  const auto* found = languageIndex_.Find(name);
  return found == nullptr ? nullptr : &**found;
}

TTrLanguage* CTrFactory::GetLanguage(const String& name) {
  TTrLanguage* language = FindLanguage(name);
  if (language != nullptr) return language;
  TTrLanguage& added = emplace_back();
  added.name = name;
  added.caption = name;
  languageIndex_.Append(std::prev(end()), languageIndex_.HashOf(name));
  return &added;
}
