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

TTrLanguage::Pair* TTrLanguage::FindTranslation(const String& sentence) {
  return translations.Find(sentence);
}

void TTrLanguage::SetTranslation(const String& sentence, const String& translation) {
  const uint64_t hash = translations.HashOf(sentence);
  Pair* found = translations.Find(sentence, hash);
  if (found != nullptr) {
    found->second = translation;
    return;
  }
  translations.AppendNew(Pair(sentence, translation), hash);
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
}

std::pair<std::list<String>::const_iterator, bool> CTrFactory::AddSentence(const String& sentence) {
  const uint64_t hash = sentences.HashOf(sentence);
  auto found = sentences.Position(sentence, hash);
  if (found != sentences.end()) return {found, false};
  return {sentences.AppendNew(sentence, hash), true};
}

std::pair<std::list<String>::const_iterator, bool> CTrFactory::AddSentence(
    std::string_view sentence, uint64_t hash) {
  auto found = sentences.Position(sentence, hash);
  if (found != sentences.end()) return {found, false};
  return {sentences.AppendNew(String(std::string(sentence)), hash), true};
}

TTrLanguage* CTrFactory::FindLanguage(const String& name) {
  const auto* found = languageIndex_.Find(name);
  return found == nullptr ? nullptr : &**found;
}

TTrLanguage* CTrFactory::GetLanguage(const String& name) {
  TTrLanguage* language = FindLanguage(name);
  if (language != nullptr) return language;
  TTrLanguage& added = emplace_back();
  added.name = name;
  added.caption = name;
  languageIndex_.Add(std::prev(end()), languageIndex_.HashOf(name));
  return &added;
}
