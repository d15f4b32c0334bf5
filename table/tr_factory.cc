#include "table/tr_factory.h"

#include <atomic>
#include <iterator>
#include <mutex>

namespace {

// The process-wide table, and the lock around its creation. Both are
// constant-initialised, so they are ready before any constructor runs.
std::atomic<CTrFactory*> theFactory{nullptr};
std::mutex factoryCreation;

std::string_view View(const String& text) { return std::string_view(text.data(), text.size()); }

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
  index_.clear();
  index_.reserve(translations.size());
  for (auto it = translations.begin(); it != translations.end(); ++it) {
    index_.emplace(View(it->first), it);  // The first pair of a sentence wins.
  }
  indexedCount_ = translations.size();
}

TTrLanguage::Pair* TTrLanguage::FindTranslation(const String& sentence) {
  SyncIndex();
  auto found = index_.find(View(sentence));
  return found == index_.end() ? nullptr : &*found->second;
}

void TTrLanguage::SetTranslation(const String& sentence, const String& translation) {
  SyncIndex();
  auto found = index_.find(View(sentence));
  if (found != index_.end()) {
    found->second->second = translation;
    return;
  }
  translations.emplace_back(sentence, translation);
  auto last = std::prev(translations.end());
  index_.emplace(View(last->first), last);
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
  languageIndex_.clear();
  languageIndexedCount_ = 0;
  defaultLanguage = nullptr;
}

void CTrFactory::ClearForTest() {
  DropLanguages();
  sentences.clear();
  sentenceIndex_.clear();
  sentenceIndexedCount_ = 0;
}

void CTrFactory::SyncSentenceIndex() {
  if (sentenceIndexedCount_ == sentences.size()) return;
  sentenceIndex_.clear();
  sentenceIndex_.reserve(sentences.size());
  for (auto it = sentences.begin(); it != sentences.end(); ++it) {
    sentenceIndex_.emplace(View(*it), it);  // The first of equal sentences wins.
  }
  sentenceIndexedCount_ = sentences.size();
}

std::pair<std::list<String>::iterator, bool> CTrFactory::AddSentence(const String& sentence) {
  SyncSentenceIndex();
  auto found = sentenceIndex_.find(View(sentence));
  if (found != sentenceIndex_.end()) return {found->second, false};
  sentences.push_back(sentence);
  auto last = std::prev(sentences.end());
  sentenceIndex_.emplace(View(*last), last);
  sentenceIndexedCount_ = sentences.size();
  return {last, true};
}

void CTrFactory::SyncLanguageIndex() {
  if (languageIndexedCount_ == size()) return;
  languageIndex_.clear();
  for (TTrLanguage& language : *this) languageIndex_.emplace(View(language.name), &language);
  languageIndexedCount_ = size();
}

TTrLanguage* CTrFactory::FindLanguage(const String& name) {
  SyncLanguageIndex();
  auto found = languageIndex_.find(View(name));
  return found == languageIndex_.end() ? nullptr : found->second;
}

TTrLanguage* CTrFactory::GetLanguage(const String& name) {
  TTrLanguage* language = FindLanguage(name);
  if (language != nullptr) return language;
  TTrLanguage& added = emplace_back();
  added.name = name;
  added.caption = name;
  languageIndex_.emplace(View(added.name), &added);
  languageIndexedCount_ = size();
  return &added;
}
