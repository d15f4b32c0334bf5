#ifndef XMLTR_TABLE_TR_FACTORY_H_
#define XMLTR_TABLE_TR_FACTORY_H_

#include <cstdint>
#include <list>
#include <set>
#include <utility>

#include "files/string_helpers.h"

// One language column of the table. Read `translations` freely; change it
// only through SetTranslation.
struct TTrLanguage {
  using Pair = std::pair<String, String>;  // (sentence, translation)

  // The sentence's pair, or null.
  Pair* FindTranslation(const String& sentence);
  // Replaces the translation of a sentence that has a pair (keeping its
  // place), else appends a pair.
  void SetTranslation(const String& sentence, const String& translation);

  String name;
  std::list<Pair> translations;  // In insertion order; one pair per sentence.
  String caption;
  // Non-ASCII characters of the translations, each as its UTF-8 bytes packed
  // big-endian (D0 9F gives 0xD09F).
  std::set<uint32_t> charset;
};

// The translation table: languages in column order, sentences in insertion
// order, everything found by exact byte comparison. One per process, reached
// through Instance() and never destroyed while the program runs.
class CTrFactory : public std::list<TTrLanguage> {
 public:
  CTrFactory(const CTrFactory&) = delete;
  CTrFactory& operator=(const CTrFactory&) = delete;
  virtual ~CTrFactory();

  static CTrFactory* Instance();

  // Drops every language, keeps the sentences, and reads the table file's
  // text. False when the text has no valid header and caption row.
  bool Load(const String& text);
  bool Parse(const String& text);
  // Writes the table to `path` in the table file format. True when the file
  // now holds it.
  bool Save(const String& path);

  // The sentence's element, and true when this call appended it.
  std::pair<std::list<String>::iterator, bool> AddSentence(const String& sentence);
  TTrLanguage* FindLanguage(const String& name);
  // The language of that name, appended (caption = name) when absent.
  TTrLanguage* GetLanguage(const String& name);

  std::list<String> sentences;
  TTrLanguage* defaultLanguage = nullptr;

 private:
  CTrFactory();
};

#endif  // XMLTR_TABLE_TR_FACTORY_H_
