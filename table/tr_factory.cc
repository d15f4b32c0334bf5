#include "table/tr_factory.h"

#include <atomic>
#include <iterator>
#include <mutex>
#include <string>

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
  SetTranslation(sentence, translation, translations.HashOf(sentence));
}

void TTrLanguage::SetTranslation(const String& sentence, const String& translation, uint64_t hash) {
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

String TableWarningText(const TTableWarning& warning, const char* file) {
  switch (warning.kind) {
    case TTableWarning::kDuplicated:
      return "Duplicated item: \"" + warning.sentence + "\"";
    case TTableWarning::kUnbalanced:
      return String(file) + ":" + std::to_string(warning.line) +
             ": brackets out of balance; the row is read on its own";
    case TTableWarning::kIgnoredCells:
      return String(file) + ":" + std::to_string(warning.line) +
             ": more cells than languages; the cells past the last column are ignored";
    case TTableWarning::kQuotedName:
      return String(file) + ":" + std::to_string(warning.line) + ": language name " +
             warning.sentence + " in quotes; the quotes are part of the name";
    case TTableWarning::kTranslationsNotKept:
      return "Can't keep the translations of \"" + warning.sentence + "\" in " + file;
    case TTableWarning::kSentenceNotKept:
      return "Can't keep \"" + warning.sentence + "\" in " + file;
  }
  return String();
}

bool CTrFactory::Load(const String& text, std::vector<TTableWarning>* warnings,
                      const char* onlyLanguage, const std::function<bool()>& stopRequested) {
  DropLanguages();
  return Parse(text, warnings, onlyLanguage, TParts::kAll, stopRequested);
}

bool CTrFactory::LoadSentences(const String& text, std::vector<TTableWarning>* warnings,
                               const std::function<bool()>& stopRequested) {
  DropLanguages();
  return Parse(text, warnings, nullptr, TParts::kSentences, stopRequested);
}

bool CTrFactory::ReadTranslations(const String& text, const std::function<bool()>& stopRequested) {
  return Parse(text, nullptr, nullptr, TParts::kTranslations, stopRequested);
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
  return AddSentence(std::string_view(sentence), SentenceHash(sentence));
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
